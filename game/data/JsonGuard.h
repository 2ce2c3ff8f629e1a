#pragma once
// A cheap look at a received JSON text before it is handed to the parser.
// - Nesting: the parser keeps one frame per open array or object, and a peer's text of a
//   million "[" must not be able to make it build that. Brackets inside strings do not
//   count; the string rules (a quote opens and closes, a backslash takes the next byte along)
//   are the JSON lexer's, so for every text the parser would read this counts the same
//   nesting it would see.
// - NUL bytes: no JSON text holds one (inside a string it is a control character, outside
//   one it is no token), but nlohmann's lexer takes NUL as the end of the input and would
//   accept "{...}\0anything" as the object alone.
#include <cstddef>

namespace jsonguard {

// Deeper than any text the game writes (the board text, the deepest, nests 2).
inline constexpr int kMaxDepth = 64;

// False for a text nested deeper than maxDepth or holding a NUL byte.
inline bool Admissible(const char* text, std::size_t length, int maxDepth = kMaxDepth) {
    if (!text) return true;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\0') return false;
        if (inString) {
            if (c == '\\') {
                if (++i < length && text[i] == '\0') return false;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}':
                // An unbalanced close is the parser's error to report; it cannot deepen anything.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace jsonguard
