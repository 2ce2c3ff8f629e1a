#pragma once
// Lenient readers of the members of the server's JSON answers, shared by the REST and the
// realtime parsers. A member that is missing or of another type reads as empty, zero or false:
// the server leaves out members at their default values.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "nakama/NTypes.h"

namespace Nakama::detail::fields {

using nlohmann::json;

// Strings from callers or servers may hold invalid UTF-8; replace rather than throw.
std::string dumpJson(const json& j);
// A discarded value (not an exception) for text that is not JSON.
json parseJson(const std::string& text);
// Appends a string as the general writer above writes it (quoted, escaped, invalid UTF-8
// replaced); the common plain text is copied as it is.
void appendJsonString(std::string& out, const std::string& text);

const json* member(const json& j, const char* key);
std::string str(const json& j, const char* key);
bool flag(const json& j, const char* key);
// int64 fields arrive as JSON strings, int32 as numbers; either is accepted for both.
std::int64_t int64Of(const json* m);
// The text of an int64 field: an optional minus and digits that fit, else 0.
std::int64_t int64OfText(std::string_view text);
std::int64_t int64(const json& j, const char* key);
int int32(const json& j, const char* key);
// An RFC 3339 time member in ms since the epoch; 0 when absent or unreadable.
NTimestamp timeOf(const json& j, const char* key);
NStringMap stringMap(const json& j, const char* key);
NStringDoubleMap doubleMap(const json& j, const char* key);

}  // namespace Nakama::detail::fields
