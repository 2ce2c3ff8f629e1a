#include "game/battle/LobbyRules.h"

#include <cctype>
#include <climits>

#include "game/locale/SafeFormat.h"

namespace lobby {

int ParseAvatar(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int WinPercent(int played, int won) {
    if (played < 1) return 0;
    const long long percent = static_cast<long long>(won) * 100 / played;
    return percent > INT_MAX ? INT_MAX : percent < INT_MIN ? INT_MIN : static_cast<int>(percent);
}

long long Draws(int played, int won, int lost) {
    return static_cast<long long>(played) - won - lost;
}

std::string StripNameSpaces(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') out += c;
    return out;
}

std::string PlayerLeftText(const std::string& format, const std::string& name) {
    std::string shown;
    shown.reserve(name.size());
    for (char c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) shown += c;
    }
    return FormatStr(format, shown, kPlayerLeftBuffer - 1);
}

}  // namespace lobby
