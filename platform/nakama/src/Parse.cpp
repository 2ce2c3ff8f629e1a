/*
 * Turns the server's REST answers, realtime messages and session tokens into the client's structs,
 * and builds realtime requests as JSON text. Incoming JSON goes through parseJson() and is read
 * with lenient helpers, so a missing or mistyped field mostly becomes an empty value, while a
 * wrong overall shape makes the bool parsers return false with a reason in `why`. Outgoing
 * requests are built as a body, wrapped by envelope() and written by dumpJson(). The helpers in
 * the unnamed namespace are separate from their namesakes in JsonFields.cpp, so a change to one
 * set does not reach the other.
 */
#include "nakama/detail/Parse.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

namespace Nakama::detail {

using nlohmann::json;

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Accepts the standard and the URL-safe alphabet alike, so decodeBase64() serves both match data
// and token segments. 'a' gives 26 and '0' gives 52; -1 marks a character outside both alphabets,
// '=' included.
int b64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Strings from callers or servers may hold invalid UTF-8; replace rather than throw.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Malformed text gives a discarded value instead of an exception. That value is not an object, so
// the is_object() tests of the parsers below catch it.
json parseJson(const std::string& text) { return json::parse(text, nullptr, false); }

// The result points into `j` and is valid only while `j` lives unchanged. A `j` that is not an
// object gives null, so callers may pass a value whose type they have not checked.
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

// int64 fields arrive as JSON strings, int32 as numbers; either is accepted for both.
std::int64_t int64Of(const json* m) {
    if (!m) return 0;
    if (m->is_number_integer()) return m->get<std::int64_t>();
    if (m->is_number_unsigned()) return static_cast<std::int64_t>(m->get<std::uint64_t>());
    if (m->is_string()) {
        const std::string& s = m->get_ref<const std::string&>();
        // The longest int64, -9223372036854775808, has 20 characters. A positive number of 20
        // digits passes this test but makes strtoll set errno, and so ends as 0 too.
        if (s.empty() || s.size() > 20) return 0;
        std::size_t i = (s[0] == '-') ? 1 : 0;
        if (i == s.size()) return 0;
        for (std::size_t k = i; k < s.size(); ++k)
            if (!std::isdigit(static_cast<unsigned char>(s[k]))) return 0;
        // strtoll reports overflow through errno and does not reset it on success, so an older
        // value must be cleared first.
        errno = 0;
        long long v = std::strtoll(s.c_str(), nullptr, 10);
        return errno ? 0 : static_cast<std::int64_t>(v);
    }
    return 0;
}
std::int64_t int64(const json& j, const char* key) { return int64Of(member(j, key)); }
// Reads through int64(), so a number sent as text is accepted as well. A value outside the 32-bit
// range becomes 0 and is not cut down to its low bits.
int int32(const json& j, const char* key) {
    std::int64_t v = int64(j, key);
    return (v < INT32_MIN || v > INT32_MAX) ? 0 : static_cast<int>(v);
}

// An absent member reads as an empty string, which parseRfc3339() refuses, so it ends as 0 just
// like an unreadable time.
NTimestamp timeOf(const json& j, const char* key) {
    auto t = parseRfc3339(str(j, key));
    return t ? *t : 0;
}

// Entries whose value is not a string are left out without spoiling the rest of the map.
NStringMap stringMap(const json& j, const char* key) {
    NStringMap out;
    const json* m = member(j, key);
    if (!m || !m->is_object()) return out;
    for (auto it = m->begin(); it != m->end(); ++it)
        if (it->is_string()) out[it.key()] = it->get<std::string>();
    return out;
}

// Integers are taken too and become doubles; numbers sent as text are left out, unlike in int64().
NStringDoubleMap doubleMap(const json& j, const char* key) {
    NStringDoubleMap out;
    const json* m = member(j, key);
    if (!m || !m->is_object()) return out;
    for (auto it = m->begin(); it != m->end(); ++it)
        if (it->is_number()) out[it.key()] = it->get<double>();
    return out;
}

// Also works on a value that is not an object: the fields then come out empty or false, since the
// readers go through member().
NUserPresence presenceOf(const json& j) {
    NUserPresence p;
    p.userId = str(j, "user_id");
    p.sessionId = str(j, "session_id");
    p.username = str(j, "username");
    p.persistence = flag(j, "persistence");
    p.status = str(j, "status");
    return p;
}

// Elements that are not objects are dropped, so the result can be shorter than the list sent. An
// absent list and an empty one look the same to the caller.
std::vector<NUserPresence> presences(const json& j, const char* key) {
    std::vector<NUserPresence> out;
    const json* m = member(j, key);
    if (!m || !m->is_array()) return out;
    for (const auto& p : *m)
        if (p.is_object()) out.push_back(presenceOf(p));
    return out;
}

NMatchmakerUser matchmakerUserOf(const json& j) {
    NMatchmakerUser u;
    if (const json* p = member(j, "presence")) u.presence = presenceOf(*p);
    u.stringProperties = stringMap(j, "string_properties");
    u.numericProperties = doubleMap(j, "numeric_properties");
    return u;
}

// Takes the message body, not the stream itself, which is looked up here; without it the default
// NStream is returned.
NStream streamOf(const json& j) {
    NStream s;
    if (const json* m = member(j, "stream")) {
        s.mode = int32(*m, "mode");
        s.subject = str(*m, "subject");
        s.subcontext = str(*m, "subcontext");
        s.label = str(*m, "label");
    }
    return s;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year. 1970-01-01 thus belongs to 1969.
    y -= m <= 2;
    // Groups of 400 years, each 146097 days long. Division truncates towards zero, so 399 is taken
    // off a negative year first: -1 must land in group -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within a year that starts in March: (153 * n + 2) / 5 is the number of days before month
    // n, which is 0 for March, 31 for April and 61 for May. January is n = 10 and gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the group is 4, the year in it 369 and the day 306, so doe is 135080. 4 *
    // 146097 + 135080 is 719468, and taking that off makes this date day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly n digits at pos and checks the length itself, so callers may ask for a place past
// the end. On false `out` may be untouched or hold part of the number.
bool digits(const std::string& s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

// Three bytes make four characters, and a short tail is padded with '='. The 24 bits of "Man"
// split into 19, 22, 5 and 46, which gives "TWFu".
std::string encodeBase64(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as a sum because in.size() - 2 would wrap around for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        std::uint32_t v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                          static_cast<unsigned char>(in[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (i + 1 == in.size()) {
        // One byte is left: its 8 bits fill the first character and the top two bits of the
        // second, so "M" gives "TQ==".
        std::uint32_t v = static_cast<unsigned char>(in[i]) << 16;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        std::uint32_t v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Padding may be left out, as it is in the segments of a JWT. Empty text decodes to an empty
// string, which callers must tell apart from nullopt.
std::optional<std::string> decodeBase64(const std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == '=') --n;
    // A single character over a multiple of four carries only 6 bits, less than a byte, so it
    // cannot be the end of encoded data.
    if (text.size() - n > 2 || n % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(n * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int v = b64Value(static_cast<unsigned char>(text[i]));
        if (v < 0) return std::nullopt;
        // Used bits run off the top of the accumulator, as only the lowest `bits` are still
        // pending. "TQ" gives 19 * 64 + 16 = 1232 after 12 bits, and 1232 >> 4 is 77, the letter
        // M.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::string urlEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be outside the range isalnum accepts and
    // would give a negative index into hex. A space becomes %20, and UTF-8 text is encoded byte by
    // byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The whole text must match: date, a T or a space, time, an optional fraction, and a zone, which
// is required. The result is in UTC milliseconds since 1970, so earlier times are negative.
std::optional<NTimestamp> parseRfc3339(const std::string& s) {
    int y, mo, d, h, mi, se;
    // digits() checks its own bounds but the separator tests do not, so the length test has to
    // stand before the first of them.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) ||
        s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    // A second of 60 lets a leap second through; the sum below then gives the first second of the
    // next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    std::size_t pos = 19;
    int millis = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int scale = 100;
        std::size_t start = pos;
        // The scale goes 100, 10, 1 and then 0, so further digits are passed over but add nothing:
        // .5 gives 500 and .123456 gives 123.
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
            millis += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    std::int64_t offsetMin = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh, om;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om))
            return std::nullopt;
        // The sign covers hours and minutes together, so -03:30 is -210. An offset says how far
        // local time is ahead of UTC and is therefore subtracted below: 02:00:00+02:00 is midnight
        // UTC.
        offsetMin = (s[pos] == '-' ? -1 : 1) * (oh * 60 + om);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // 1970-01-02T00:00:00.5Z is day 1, or 86400 seconds, and comes out as 86400500.
    std::int64_t secs = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                        h * 3600 + mi * 60 + se - offsetMin * 60;
    return secs * 1000 + millis;
}

// Decodes only the part between the first two dots; the header and the signature are not looked
// at. A missing claim is no failure and leaves its field empty or at its default.
std::optional<JwtClaims> parseJwtClaims(const std::string& token) {
    auto first = token.find('.');
    if (first == std::string::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    if (second == std::string::npos) return std::nullopt;
    auto payload = decodeBase64(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    json j = parseJson(*payload);
    if (!j.is_object()) return std::nullopt;
    JwtClaims c;
    c.userId = str(j, "uid");
    c.username = str(j, "usn");
    const json* exp = member(j, "exp");
    if (exp && exp->is_number()) {
        double e = exp->get<double>();
        // The claim is in seconds, the field in milliseconds. The upper bound keeps the product
        // below about 1e16, which fits 64 bits, and testing the double first avoids casting a
        // number too large for the integer type.
        if (e > 0 && e < 1e13) c.expireTime = static_cast<NTimestamp>(e) * 1000;
    }
    c.vars = stringMap(j, "vrs");
    return c;
}

// `out` is filled before the token is tested, so its contents count only when the result is true.
// An empty refresh token is accepted.
bool parseSessionAnswer(const std::string& body, SessionAnswer& out, std::string& why) {
    json j = parseJson(body);
    if (!j.is_object()) {
        why = "the answer is not a JSON object";
        return false;
    }
    out.token = str(j, "token");
    out.refreshToken = str(j, "refresh_token");
    out.created = flag(j, "created");
    if (out.token.empty() || !parseJwtClaims(out.token)) {
        why = "the answer holds no readable session token";
        return false;
    }
    return true;
}

NError parseRestError(int httpStatus, const std::string& body) {
    NError e;
    e.httpStatus = httpStatus;
    json j = parseJson(body);
    // Either member is enough to take the body for the server's own error. An empty or missing
    // message is replaced by the status, so callers have some text to show.
    if (j.is_object() && (member(j, "message") || member(j, "code"))) {
        e.code = int32(j, "code");
        e.message = str(j, "message");
        if (e.message.empty()) e.message = "HTTP " + std::to_string(httpStatus);
        return e;
    }
    // Not the server's error shape (a proxy page, for instance): derive the gRPC code.
    switch (httpStatus) {
        // In order, the gRPC codes for invalid argument, unauthenticated, permission denied, not
        // found, already exists, resource exhausted, unimplemented, unavailable and deadline
        // exceeded. In the default case a 502 gives 13, internal, and a 418 gives ErrorUnknown.
        case 400: e.code = 3; break;
        case 401: e.code = 16; break;
        case 403: e.code = 7; break;
        case 404: e.code = 5; break;
        case 409: e.code = 6; break;
        case 429: e.code = 8; break;
        case 501: e.code = 12; break;
        case 503: e.code = 14; break;
        case 504: e.code = 4; break;
        default: e.code = httpStatus >= 500 ? 13 : ErrorUnknown; break;
    }
    e.message = "HTTP " + std::to_string(httpStatus) + " from server";
    return e;
}

// `out` keeps its old contents when the body is not an object; otherwise it is emptied before the
// list is looked at.
bool parseStorageObjects(const std::string& body, NStorageObjectList& out, std::string& why) {
    json j = parseJson(body);
    if (!j.is_object()) {
        why = "the answer is not a JSON object";
        return false;
    }
    out.clear();
    const json* objects = member(j, "objects");
    // An absent list counts as an empty one, so this is success with no objects.
    if (!objects) return true;
    if (!objects->is_array()) {
        why = "\"objects\" is not a list";
        return false;
    }
    for (const auto& o : *objects) {
        if (!o.is_object()) continue;
        NStorageObject s;
        s.collection = str(o, "collection");
        s.key = str(o, "key");
        s.userId = str(o, "user_id");
        s.value = str(o, "value");
        s.version = str(o, "version");
        int r = int32(o, "permission_read"), w = int32(o, "permission_write");
        // A number outside 0 to 2 must not be cast into the enum; it reads as 0, the same as an
        // absent member. For writing, only 1 is kept.
        s.permissionRead = static_cast<NStoragePermissionRead>(r >= 0 && r <= 2 ? r : 0);
        s.permissionWrite = static_cast<NStoragePermissionWrite>(w == 1 ? 1 : 0);
        s.createTime = timeOf(o, "create_time");
        s.updateTime = timeOf(o, "update_time");
        out.push_back(std::move(s));
    }
    return true;
}

bool parseStorageAcks(const std::string& body, NStorageObjectAcks& out, std::string& why) {
    json j = parseJson(body);
    if (!j.is_object()) {
        why = "the answer is not a JSON object";
        return false;
    }
    out.clear();
    const json* acks = member(j, "acks");
    if (!acks) return true;
    if (!acks->is_array()) {
        why = "\"acks\" is not a list";
        return false;
    }
    for (const auto& a : *acks) {
        if (!a.is_object()) continue;
        // The braces fill the ack by position, so this order, with the version ahead of the user
        // id, has to follow the field order of the struct.
        out.push_back({str(a, "collection"), str(a, "key"), str(a, "version"), str(a, "user_id")});
    }
    return true;
}

// A message is an object with an optional cid and at most one other member, whose name picks the
// kind. On false `out` may be unchanged or partly filled, so callers must test the result before
// using it.
bool parseRtMessage(const std::string& text, RtMessage& out, std::string& why) {
    json j = parseJson(text);
    if (!j.is_object()) {
        why = "the realtime message is not a JSON object";
        return false;
    }
    // The branches below set only the fields of their own kind, so a reused `out` would otherwise
    // keep data of an earlier message.
    out = RtMessage();
    if (const json* cid = member(j, "cid")) {
        if (!cid->is_string()) {
            why = "the realtime message has a cid that is not a string";
            return false;
        }
        out.cid = cid->get<std::string>();
    }
    const json* body = nullptr;
    const char* name = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "cid") continue;
        if (body) {
            why = "the realtime message has more than one member";
            return false;
        }
        // Both pointers lead into `j`, which therefore has to stay unchanged until the branches
        // are done.
        body = &*it;
        name = it.key().c_str();
    }
    if (!body) {
        // {"cid":"5"} ends here: no payload, but the cid is kept so that the caller can match it
        // to a request.
        out.kind = RtMessage::Kind::Empty;
        return true;
    }
    const std::string kind = name;
    using K = RtMessage::Kind;
    // A new kind needs its name here as well as a branch below; without the entry it is reported
    // as Unknown before the branches are reached.
    static const char* const kKnown[] = {"error", "pong", "matchmaker_ticket", "matchmaker_matched", "match",
                                         "match_data", "match_presence_event", "channel_message",
                                         "channel_presence_event", "notifications", "status_presence_event",
                                         "stream_presence_event", "stream_data"};
    bool known = false;
    for (const char* k : kKnown) known = known || kind == k;
    // A member of a newer server is ignored whatever its shape.
    if (!known) {
        out.kind = K::Unknown;
        return true;
    }
    if (!body->is_object()) {
        why = std::string("the realtime member \"") + name + "\" is not an object";
        return false;
    }
    const json& b = *body;
    if (kind == "error") {
        out.kind = K::Error;
        out.error.code = static_cast<NRtErrorCode>(int32(b, "code"));
        out.error.message = str(b, "message");
        out.error.context = stringMap(b, "context");
    } else if (kind == "pong") {
        out.kind = K::Pong;
    } else if (kind == "matchmaker_ticket") {
        out.kind = K::MatchmakerTicket;
        out.ticket.ticket = str(b, "ticket");
    } else if (kind == "matchmaker_matched") {
        out.kind = K::MatchmakerMatched;
        auto m = std::make_shared<NMatchmakerMatched>();
        m->ticket = str(b, "ticket");
        m->matchId = str(b, "match_id");
        m->token = str(b, "token");
        // Entries that are not objects are skipped, and an absent list leaves `users` empty;
        // neither fails the message.
        if (const json* users = member(b, "users"); users && users->is_array())
            for (const auto& u : *users)
                if (u.is_object()) m->users.push_back(matchmakerUserOf(u));
        if (const json* self = member(b, "self"); self && self->is_object()) m->self = matchmakerUserOf(*self);
        out.matched = std::move(m);
    } else if (kind == "match") {
        out.kind = K::Match;
        out.match.matchId = str(b, "match_id");
        out.match.authoritative = flag(b, "authoritative");
        out.match.label = str(b, "label");
        out.match.size = int32(b, "size");
        out.match.presences = presences(b, "presences");
        if (const json* self = member(b, "self"); self && self->is_object()) out.match.self = presenceOf(*self);
    } else if (kind == "match_data") {
        out.kind = K::MatchData;
        out.matchData.matchId = str(b, "match_id");
        if (const json* p = member(b, "presence"); p && p->is_object()) out.matchData.presence = presenceOf(*p);
        out.matchData.opCode = int64(b, "op_code");
        // Missing data reads as an empty string and decodes to an empty payload, so only text that
        // cannot be decoded fails the message.
        auto data = decodeBase64(str(b, "data"));
        if (!data) {
            why = "match data that is not base64";
            return false;
        }
        out.matchData.data = std::move(*data);
        out.matchData.reliable = flag(b, "reliable");
    } else if (kind == "match_presence_event") {
        out.kind = K::MatchPresence;
        out.matchPresence.matchId = str(b, "match_id");
        out.matchPresence.joins = presences(b, "joins");
        out.matchPresence.leaves = presences(b, "leaves");
    } else if (kind == "channel_message") {
        out.kind = K::ChannelMessage;
        NChannelMessage& c = out.channelMessage;
        c.channelId = str(b, "channel_id");
        c.messageId = str(b, "message_id");
        c.code = int32(b, "code");
        c.senderId = str(b, "sender_id");
        c.username = str(b, "username");
        c.content = str(b, "content");
        c.createTime = timeOf(b, "create_time");
        c.updateTime = timeOf(b, "update_time");
        c.persistent = flag(b, "persistent");
        c.roomName = str(b, "room_name");
        c.groupId = str(b, "group_id");
        c.userIdOne = str(b, "user_id_one");
        c.userIdTwo = str(b, "user_id_two");
    } else if (kind == "channel_presence_event") {
        out.kind = K::ChannelPresence;
        NChannelPresenceEvent& c = out.channelPresence;
        c.channelId = str(b, "channel_id");
        c.joins = presences(b, "joins");
        c.leaves = presences(b, "leaves");
        c.roomName = str(b, "room_name");
        c.groupId = str(b, "group_id");
        c.userIdOne = str(b, "user_id_one");
        c.userIdTwo = str(b, "user_id_two");
    } else if (kind == "notifications") {
        out.kind = K::Notifications;
        // The list has the same name as the message member that holds it, so the lookup is made in
        // the body, not in the outer object.
        if (const json* list = member(b, "notifications"); list && list->is_array()) {
            for (const auto& n : *list) {
                if (!n.is_object()) continue;
                NNotification x;
                x.id = str(n, "id");
                x.subject = str(n, "subject");
                x.content = str(n, "content");
                x.code = int32(n, "code");
                x.senderId = str(n, "sender_id");
                x.createTime = timeOf(n, "create_time");
                x.persistent = flag(n, "persistent");
                out.notifications.notifications.push_back(std::move(x));
            }
        }
        out.notifications.cacheableCursor = str(b, "cacheable_cursor");
    } else if (kind == "status_presence_event") {
        out.kind = K::StatusPresence;
        out.statusPresence.joins = presences(b, "joins");
        out.statusPresence.leaves = presences(b, "leaves");
    } else if (kind == "stream_presence_event") {
        out.kind = K::StreamPresence;
        out.streamPresence.stream = streamOf(b);
        out.streamPresence.joins = presences(b, "joins");
        out.streamPresence.leaves = presences(b, "leaves");
    } else if (kind == "stream_data") {
        out.kind = K::StreamData;
        out.streamData.stream = streamOf(b);
        if (const json* s = member(b, "sender"); s && s->is_object()) out.streamData.sender = presenceOf(*s);
        // Kept as the text that was sent, unlike the data of a match_data message, which is
        // decoded from base64.
        out.streamData.data = str(b, "data");
        out.streamData.reliable = flag(b, "reliable");
    } else {
        out.kind = K::Unknown;
    }
    return true;
}

namespace {
// Puts the body under the one member that names the request, the same shape parseRtMessage()
// reads. An empty cid is left out altogether.
json envelope(const std::string& cid, const char* member, json body) {
    json j = json::object();
    if (!cid.empty()) j["cid"] = cid;
    j[member] = std::move(body);
    return j;
}
}  // namespace

std::string rtMatchmakerAdd(const std::string& cid, int minCount, int maxCount, const std::string& query,
                            const NStringMap& stringProperties, const NStringDoubleMap& numericProperties) {
    json b = {{"min_count", minCount}, {"max_count", maxCount}, {"query", query}};
    // Empty maps are left out of the request instead of being sent as empty objects.
    if (!stringProperties.empty()) b["string_properties"] = stringProperties;
    if (!numericProperties.empty()) b["numeric_properties"] = numericProperties;
    return dumpJson(envelope(cid, "matchmaker_add", std::move(b)));
}

std::string rtMatchmakerRemove(const std::string& cid, const std::string& ticket) {
    // The double braces matter: the JSON library turns a list of name and value pairs into an
    // object, while a single pair of braces would give an array of two strings.
    return dumpJson(envelope(cid, "matchmaker_remove", {{"ticket", ticket}}));
}

std::string rtMatchJoinToken(const std::string& cid, const std::string& token) {
    return dumpJson(envelope(cid, "match_join", {{"token", token}}));
}

std::string rtMatchJoinId(const std::string& cid, const std::string& matchId, const NStringMap& metadata) {
    json b = {{"match_id", matchId}};
    if (!metadata.empty()) b["metadata"] = metadata;
    return dumpJson(envelope(cid, "match_join", std::move(b)));
}

std::string rtMatchCreate(const std::string& cid) {
    // The empty object is spelled out because a default json value would be written as null.
    return dumpJson(envelope(cid, "match_create", json::object()));
}

std::string rtMatchLeave(const std::string& cid, const std::string& matchId) {
    return dumpJson(envelope(cid, "match_leave", {{"match_id", matchId}}));
}

// Takes no cid and passes an empty one to envelope(), so a reply could not be matched to this
// message by cid.
std::string rtMatchDataSend(const std::string& matchId, std::int64_t opCode, const std::string& data,
                            const std::vector<NUserPresence>& presences, bool reliable) {
    // The op code travels as decimal text, which keeps all 64 bits even where JSON numbers are
    // read as doubles, and the data as base64, since it may hold bytes that are not valid UTF-8.
    json b = {{"match_id", matchId}, {"op_code", std::to_string(opCode)}, {"data", encodeBase64(data)}};
    if (reliable) b["reliable"] = true;
    // With no presences given the member is absent, not an empty list.
    if (!presences.empty()) {
        json list = json::array();
        for (const auto& p : presences) {
            // Only what identifies the receiver is sent; persistence and status are not copied.
            json pj = {{"user_id", p.userId}, {"session_id", p.sessionId}};
            if (!p.username.empty()) pj["username"] = p.username;
            list.push_back(std::move(pj));
        }
        b["presences"] = std::move(list);
    }
    return dumpJson(envelope("", "match_data_send", std::move(b)));
}

std::string rtPing(const std::string& cid) { return dumpJson(envelope(cid, "ping", json::object())); }

}  // namespace Nakama::detail
