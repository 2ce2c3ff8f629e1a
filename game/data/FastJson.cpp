#include "game/data/FastJson.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "game/data/JsonGuard.h"

namespace fastjson {

namespace {

struct ThreadParser {
    simdjson::dom::parser parser{kMaxLength};
    // Unallocated it would take simdjson's own depth on its first text, so it is not used then.
    bool ready = parser.allocate(4096, jsonguard::kMaxDepth) == simdjson::SUCCESS;
    // The last text and what became of it. A board message is read three times in a row on
    // arrival (the lobby's look at its tag, the board's, then its cells): the same bytes are
    // parsed once, and the parser's document stays valid until it parses another text.
    std::string last;
    bool lastRead = false;
    simdjson::dom::element lastRoot;
};

}  // namespace

bool Parse(const char* text, std::size_t length, simdjson::dom::element& root) {
    thread_local ThreadParser fast;
    if (!text || !fast.ready || length > kMaxLength) return false;
    if (length != fast.last.size() || std::memcmp(text, fast.last.data(), length) != 0) {
        fast.last.assign(text, length);
        fast.lastRead = fast.parser.parse(text, length).get(fast.lastRoot) == simdjson::SUCCESS;
    }
    root = fast.lastRoot;
    return fast.lastRead;
}

int IntegerIn(const simdjson::dom::element& value, long long lo, long long hi) {
    // simdjson keeps only integers above the int64 range as unsigned: none is in lo..hi.
    std::int64_t v;
    if (value.is_int64() && value.get_int64().get(v) == simdjson::SUCCESS && v >= lo && v <= hi)
        return static_cast<int>(v);
    return 0;
}

}  // namespace fastjson
