/*
 * Reads typed members out of parsed JSON and writes JSON text. The typed readers reach their value
 * through member(), so a parent that is not an object, an absent member and one of another type
 * end in the same empty value. Text of integers goes on to int64OfText() and text of times to
 * parseRfc3339(). The functions keep no state between calls.
 */
#include "JsonFields.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "nakama/detail/Parse.h"

namespace Nakama::detail::fields {

std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json parseJson(const std::string& text) { return json::parse(text, nullptr, false); }

void appendJsonString(std::string& out, const std::string& text) {
    // Printable ASCII other than the quote and the backslash needs no escape and is valid
    // UTF-8; anything else goes through the general writer.
    for (const char c : text) {
        // A byte of 0x80 or above is negative where char is signed and large where it is not, so
        // one of the two range tests catches it either way.
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
            out += dumpJson(json(text));
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

// The result points into `j` and is valid only while `j` lives unchanged.
const json* member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

std::string str(const json& j, const char* key) {
    const json* m = member(j, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

bool flag(const json& j, const char* key) {
    const json* m = member(j, key);
    return m && m->is_boolean() && m->get<bool>();
}

std::int64_t int64Of(const json* m) {
    if (!m) return 0;
    if (m->is_number_integer()) return m->get<std::int64_t>();
    if (m->is_number_unsigned()) return static_cast<std::int64_t>(m->get<std::uint64_t>());
    if (m->is_string()) return int64OfText(m->get_ref<const std::string&>());
    return 0;
}

std::int64_t int64OfText(std::string_view s) {
    // The longest int64, -9223372036854775808, has 20 characters.
    if (s.empty() || s.size() > 20) return 0;
    std::size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size()) return 0;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return 0;
    // strtoll needs a terminated string, which a string_view does not promise.
    const std::string digits(s);
    errno = 0;
    long long v = std::strtoll(digits.c_str(), nullptr, 10);
    return errno ? 0 : static_cast<std::int64_t>(v);
}
std::int64_t int64(const json& j, const char* key) { return int64Of(member(j, key)); }
int int32(const json& j, const char* key) {
    std::int64_t v = int64(j, key);
    // 3000000000 gives 0 here instead of wrapping to a negative int.
    return (v < INT32_MIN || v > INT32_MAX) ? 0 : static_cast<int>(v);
}

NTimestamp timeOf(const json& j, const char* key) {
    auto t = parseRfc3339(str(j, key));
    return t ? *t : 0;
}

NStringMap stringMap(const json& j, const char* key) {
    NStringMap out;
    const json* m = member(j, key);
    if (!m || !m->is_object()) return out;
    for (auto it = m->begin(); it != m->end(); ++it)
        if (it->is_string()) out[it.key()] = it->get<std::string>();
    return out;
}

NStringDoubleMap doubleMap(const json& j, const char* key) {
    NStringDoubleMap out;
    const json* m = member(j, key);
    if (!m || !m->is_object()) return out;
    for (auto it = m->begin(); it != m->end(); ++it)
        if (it->is_number()) out[it.key()] = it->get<double>();
    return out;
}

}  // namespace Nakama::detail::fields
