// Base64 and URL encoding, RFC 3339 times and the claims of a session token.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "JsonFields.h"
#include "nakama/detail/Parse.h"

namespace Nakama::detail {

using namespace fields;

namespace {

// Indexed by a six-bit value, 0 to 63; b64Value() is the way back.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes both alphabets: '-' reads like '+' and '_' like '/'. The padding sign '=' gives -1 like
// any foreign character, so decodeBase64() has to strip it first.
int b64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2;
    // Division rounds toward zero, so negative years are shifted first to get the floor: year -1
    // gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March, with March as month 0. For 1970-01-01 the year is 1969, the
    // era 4, yoe 369 and the month 10, which makes doy (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01 doe is 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly n decimal digits, with no sign or space allowed. Text that ends too early gives
// false; after a failure on a character, out may hold a partial number.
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

// A board message is base64 both ways many times a battle: twelve bits at a time, through a
// table of the 4096 character pairs, and on reading a table per position whose values carry
// the bits already in place (a character that is none sets a bit no valid one does).
const auto& b64Pairs() {
    // Pair i stands at offset 2 * i, so pair 1 is "AB". The static is built on first use, which
    // C++ makes safe across threads.
    static const auto pairs = [] {
        std::array<char, 8192> p{};
        for (std::size_t i = 0; i < 4096; ++i) {
            p[2 * i] = kB64[i >> 6];
            p[2 * i + 1] = kB64[i & 63];
        }
        return p;
    }();
    return pairs;
}

void appendBase64(std::string& out, const std::string& in) {
    // Only whole groups of three bytes go through the loop: for 5 bytes full is 3, and the other 2
    // are written after it.
    const std::size_t full = in.size() / 3 * 3;
    const std::size_t at = out.size();
    // Sized once, padding included: 5 bytes need 8 characters. The pointer is taken after the
    // resize because growing may move the text.
    out.resize(at + (in.size() + 2) / 3 * 4);
    char* o = &out[at];
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const char* pairs = b64Pairs().data();
    for (std::size_t i = 0; i < full; i += 3) {
        // "Man" is 0x4D616E: the upper twelve bits, 0x4D6, look up "TW" and the lower, 0x16E, look
        // up "Fu".
        const std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
        std::memcpy(o, pairs + 2 * (v >> 12), 2);
        std::memcpy(o + 2, pairs + 2 * (v & 0xFFF), 2);
        o += 4;
    }
    const std::size_t rest = in.size() - full;
    if (rest == 0) return;
    // Missing bytes count as zero bits. One byte left gives two characters and "==", two give
    // three characters and "=".
    const std::uint32_t v = (std::uint32_t(p[full]) << 16) | (rest == 2 ? std::uint32_t(p[full + 1]) << 8 : 0u);
    *o++ = kB64[(v >> 18) & 63];
    *o++ = kB64[(v >> 12) & 63];
    *o++ = rest == 2 ? kB64[(v >> 6) & 63] : '=';
    *o = '=';
}

std::string encodeBase64(const std::string& in) {
    std::string out;
    appendBase64(out, in);
    return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    // The value of each character (both alphabets) shifted to its place among four, or
    // kNone for one that is no base64 character.
    constexpr std::uint32_t kNone = 1u << 24;
    // kNone lies above the 24 data bits, so four values can be joined with OR and one test finds a
    // bad character in any place.
    static const auto values = [] {
        std::array<std::array<std::uint32_t, 256>, 4> v{};
        for (int c = 0; c < 256; ++c) {
            const int x = b64Value(static_cast<unsigned char>(c));
            for (int k = 0; k < 4; ++k)
                v[std::size_t(k)][std::size_t(c)] = x < 0 ? kNone : std::uint32_t(x) << (18 - 6 * k);
        }
        return v;
    }();
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == '=') --n;
    // More than two '=' are refused, and so is a remainder of one character, whose six bits can't
    // make a byte.
    if (text.size() - n > 2 || n % 4 == 1) return std::nullopt;
    // The exact size, computed without padding: 6 characters give 4 bytes, 7 give 5.
    std::string out(n * 3 / 4, '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint32_t v = values[0][p[i]] | values[1][p[i + 1]] | values[2][p[i + 2]] | values[3][p[i + 3]];
        if (v & kNone) return std::nullopt;
        *o++ = static_cast<char>(v >> 16);
        *o++ = static_cast<char>((v >> 8) & 0xFF);
        *o++ = static_cast<char>(v & 0xFF);
    }
    // Two or three characters left: one or two bytes; the bits past them are dropped.
    if (i < n) {
        std::uint32_t v = 0;
        // "TWE" joins to 0x4D6100 and yields the two bytes "Ma"; a rest of two characters yields
        // only the first byte.
        for (std::size_t k = i; k < n; ++k) v |= values[k - i][p[k]];
        if (v & kNone) return std::nullopt;
        *o++ = static_cast<char>(v >> 16);
        if (n - i == 3) *o++ = static_cast<char>((v >> 8) & 0xFF);
    }
    return out;
}

// Keeps the unreserved characters and writes every other byte as %XX, so a UTF-8 "é" becomes
// "%C3%A9". The bytes are unsigned, as isalnum() and the index c >> 4 require.
std::string urlEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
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

std::optional<NTimestamp> parseRfc3339(const std::string& s) {
    int y, mo, d, h, mi, se;
    // The length test stands before the fixed positions are read, so indexes up to 18 exist.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) ||
        s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    // Second 60 is let through for leap seconds and simply counts into the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    std::size_t pos = 19;
    int millis = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        // The weight of each digit falls from 100 to 10, 1 and then 0: ".5" gives 500 ms, and
        // ".1239" gives 123 because later digits add nothing.
        int scale = 100;
        std::size_t start = pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
            millis += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A dot must be followed by at least one digit.
        if (pos == start) return std::nullopt;
    }
    std::int64_t offsetMin = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh, om;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om))
            return std::nullopt;
        // Minutes east of UTC, subtracted below: 13:00+02:00 gives 120 and so 11:00 UTC.
        offsetMin = (s[pos] == '-' ? -1 : 1) * (oh * 60 + om);
        pos += 6;
    } else {
        // A time without a zone is refused instead of being taken as UTC.
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    std::int64_t secs = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                        h * 3600 + mi * 60 + se - offsetMin * 60;
    // "1970-01-01T00:01:00.5Z" gives 60 * 1000 + 500 = 60500.
    return secs * 1000 + millis;
}

std::optional<JwtClaims> parseJwtClaims(const std::string& token) {
    auto first = token.find('.');
    if (first == std::string::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    if (second == std::string::npos) return std::nullopt;
    // The claims are the text between the first two dots; the parts around it are not decoded.
    auto payload = decodeBase64(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    json j = parseJson(*payload);
    if (!j.is_object()) return std::nullopt;
    JwtClaims c;
    c.userId = str(j, "uid");
    c.username = str(j, "usn");
    const json* exp = member(j, "exp");
    if (exp && exp->is_number()) {
        // Read as a double so that whole and fractional seconds both work. The range is tested
        // before the cast, since converting a double that doesn't fit is undefined. An absent or
        // rejected value leaves expireTime at 0.
        double e = exp->get<double>();
        if (e > 0 && e < 1e13) c.expireTime = static_cast<NTimestamp>(e) * 1000;
    }
    c.vars = stringMap(j, "vrs");
    return c;
}

}  // namespace Nakama::detail
