#pragma once
// A received text broken the ways a link or a peer breaks one, for the readers' tests: one byte
// replaced by one of `pieces`, a few bytes dropped, or a few repeated, by turns.
#include <random>
#include <string>

namespace testsupport {

inline std::string Damaged(std::string text, std::mt19937& random, int round, const std::string& pieces) {
    if (text.empty()) return text;
    const std::size_t at = random() % text.size();
    switch (round % 3) {
        case 0: text[at] = pieces[random() % pieces.size()]; break;
        case 1: text.erase(at, 1 + random() % 4); break;
        default: text.insert(at, text.substr(at, 1 + random() % 8)); break;
    }
    return text;
}

}  // namespace testsupport
