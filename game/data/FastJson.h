#pragma once
// The quick reading of a received JSON text, for the messages of a battle (a board text many
// times a second). simdjson reads a text in one pass, without events or a document of ours,
// but it refuses a few texts the general parser takes (a byte order mark, integers beyond 64
// bits, a NUL byte where the general parser stops). Its readers therefore treat a refusal as
// "read it the general way", never as an answer: what is accepted, and what is read, stay the
// general parser's.
#include <cstddef>

#include <simdjson.h>

namespace fastjson {

// Nothing larger goes this way (a 20 x 20 board text is about 6 KB); the parser keeps room for
// the largest text it has read, and this bounds it.
inline constexpr std::size_t kMaxLength = 64 * 1024;

// This thread's parser read the text as JSON; `root` holds until its next text. False for a
// text it does not take, whatever the reason, and for texts nested deeper than the guard of
// JsonGuard.h lets through.
bool Parse(const char* text, std::size_t length, simdjson::dom::element& root);

// A JSON integer in lo..hi, or 0: how the game reads every integer member.
int IntegerIn(const simdjson::dom::element& value, long long lo, long long hi);

}  // namespace fastjson
