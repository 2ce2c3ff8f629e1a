/*
 * Picks the next name to log in with after the server refused one as taken. Start stores the first
 * name and clears the count. Next then tries four drawn names and three numbered forms of the
 * first one, and after those it returns an empty string until Start is called again.
 */
#include "game/battle/NameRetry.h"

#include <cstdlib>
#include <utility>

namespace {
constexpr int kTakenOnLogin = 6;     // ALREADY_EXISTS
constexpr int kRefusedOnRename = 3;  // INVALID_ARGUMENT, also for other bad names
constexpr std::size_t kMaxNameBytes = 128;
const char* const kInUse = "already in use";
}  // namespace

NameRetry::NameRetry(DrawName draw, Random random) : draw_(std::move(draw)), random_(std::move(random)) {}

void NameRetry::Start(const std::string& name) {
    first_ = name;
    last_ = name;
    tries_ = 0;
}

bool NameRetry::IsNameTaken(int code, const std::string& message) {
    if (code == kTakenOnLogin) return true;
    return code == kRefusedOnRename && message.find(kInUse) != std::string::npos;
}

std::string NameRetry::WithNumber(const std::string& name, int number) {
    const std::string digits = std::to_string(number < 0 ? -static_cast<long long>(number) : number);
    std::size_t keep = name.size();
    if (keep + digits.size() > kMaxNameBytes) {
        // A 127-byte name with the number 100 keeps at most 125 bytes; if byte 125 continues a
        // character, the cut moves back to that character's first byte.
        keep = kMaxNameBytes - digits.size();
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    return name.substr(0, keep) + digits;
}

std::string NameRetry::Next(int code, const std::string& message) {
    if (!IsNameTaken(code, message) || tries_ >= kGeneratedTries + kNumberedTries) return "";
    ++tries_;
    std::string name;
    if (tries_ <= kGeneratedTries && draw_) name = draw_();
    // An empty draw (no name list) or one already refused goes straight to a numbered name.
    if (name.empty() || name == last_ || name == first_) {
        const int r = random_ ? random_() : std::rand();
        const std::string base = first_.empty() ? name : first_;
        // The remainder is taken before the sign is dropped, so the number stays within 100 to 999
        // even for INT_MIN.
        name = WithNumber(base.empty() ? std::string("Player") : base, 100 + (r < 0 ? -(r % 900) : r % 900));
    }
    last_ = name;
    return name;
}
