// Answers of the game server's REST API: sessions, errors, storage objects and acks, and the
// pieces inside them (JWT claims, times, base64). None may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nakama/detail/Parse.h"

using namespace Nakama;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;

    detail::SessionAnswer session;
    if (detail::parseSessionAnswer(text, session, why) && !detail::parseJwtClaims(session.token)) std::abort();

    NError e = detail::parseRestError(size ? 200 + data[0] * 2 : 500, text);
    if (e.message.empty()) std::abort();

    NStorageObjectList objects;
    detail::parseStorageObjects(text, objects, why);
    NStorageObjectAcks acks;
    detail::parseStorageAcks(text, acks, why);

    detail::parseJwtClaims(text);
    detail::parseRfc3339(text);

    // Whatever decodes must encode back to the same bytes.
    if (auto bytes = detail::decodeBase64(text)) {
        auto again = detail::decodeBase64(detail::encodeBase64(*bytes));
        if (!again || *again != *bytes) std::abort();
    }
    if (detail::decodeBase64(detail::encodeBase64(text)) != text) std::abort();
    return 0;
}
