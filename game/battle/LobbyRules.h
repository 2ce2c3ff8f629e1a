#pragma once
// The lobby's small decisions on plain values: what the statistics labels show, how a typed
// name and a matched player's avatar property are read, and the player-left text.
#include <cstddef>
#include <string>

namespace lobby {

// The player-left text is formatted into a buffer of this size, terminator included.
inline constexpr std::size_t kPlayerLeftBuffer = 1024;

// A decimal number read the way the C library's atoi reads it (leading white space, an
// optional sign, digits up to the first other byte; 0 when there are none), except that a
// value beyond the range of int is clamped to INT_MIN or INT_MAX instead of being undefined.
// A null text reads 0.
int ParseAvatar(const char* text);

// won * 100 / played with the fraction dropped; 0 when fewer than one battle was played.
int WinPercent(int played, int won);
// Battles that were neither won nor lost (the display shows it only when at least 1).
long long Draws(int played, int won, int lost);

// A typed name without any space, tab, line feed, vertical tab, form feed or carriage
// return, wherever they stand; every other byte stays.
std::string StripNameSpaces(const std::string& name);

// The "player_exit" format with the leaving player's name, at most kPlayerLeftBuffer - 1
// bytes and cut at a UTF-8 character boundary. Control bytes of the name are left out (a
// name is one line on the dialog). A format that does not take one text is shown as it is.
std::string PlayerLeftText(const std::string& format, const std::string& name);

}  // namespace lobby
