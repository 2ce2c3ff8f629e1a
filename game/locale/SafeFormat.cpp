#include "game/locale/SafeFormat.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/locale/LocalizedString.h"

namespace {

constexpr int kMaxNumberDigits = 3;

bool IsIntConversion(char c) { return std::strchr("diuoxX", c) != nullptr && c != '\0'; }

// Reads up to kMaxNumberDigits digits; false when there are more.
bool SkipNumber(const char*& p) {
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > kMaxNumberDigits) return false;
        ++p;
    }
    return true;
}

template <typename... Args>
std::string Format(const char* fmt, Args... args) {
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n < 0) return fmt;
    std::vector<char> out(static_cast<size_t>(n) + 1);
    std::snprintf(out.data(), out.size(), fmt, args...);
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return std::string(out.data(), static_cast<size_t>(n));
}

std::string Finish(std::string text, size_t maxBytes) {
    return maxBytes > 0 ? CutUtf8(text, maxBytes) : text;
}

}  // namespace

bool FormatMatches(const char* fmt, const char* expected) {
    if (fmt == nullptr) return false;
    if (expected == nullptr) expected = "";
    size_t used = 0;
    const size_t available = std::strlen(expected);
    for (const char* p = fmt; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
        if (!SkipNumber(p)) return false;
        if (*p == '.') {
            ++p;
            if (!SkipNumber(p)) return false;
        }
        char conversion = *p;
        if (conversion == '\0' || used >= available) return false;
        char wanted = expected[used++];
        if (wanted == 'd') {
            if (!IsIntConversion(conversion)) return false;
        } else if (wanted == 's') {
            if (conversion != 's') return false;
        } else {
            return false;
        }
    }
    return true;
}

std::string FormatInt(const std::string& fmt, int value, size_t maxBytes) {
    if (!FormatMatches(fmt.c_str(), "d")) return Finish(fmt, maxBytes);
    return Finish(Format(fmt.c_str(), value), maxBytes);
}

std::string FormatInt2(const std::string& fmt, int first, int second, size_t maxBytes) {
    if (!FormatMatches(fmt.c_str(), "dd")) return Finish(fmt, maxBytes);
    return Finish(Format(fmt.c_str(), first, second), maxBytes);
}

std::string FormatStr(const std::string& fmt, const std::string& text, size_t maxBytes) {
    if (!FormatMatches(fmt.c_str(), "s")) return Finish(fmt, maxBytes);
    return Finish(Format(fmt.c_str(), text.c_str()), maxBytes);
}

std::string LocalizedInt(const char* key, int value, size_t maxBytes) {
    return FormatInt(LocalizedText(key), value, maxBytes);
}

std::string LocalizedInt2(const char* key, int first, int second, size_t maxBytes) {
    return FormatInt2(LocalizedText(key), first, second, maxBytes);
}

std::string LocalizedStr(const char* key, const std::string& text, size_t maxBytes) {
    return FormatStr(LocalizedText(key), text, maxBytes);
}

std::string CutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}
