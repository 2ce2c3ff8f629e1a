#pragma once
// Checked printf-style formatting of texts that come from the string tables.
//
// Several table texts are formats the screens fill in ("levellabel" with one integer,
// "bestmove" with two, "player_exit" with one name). A table is data, not code: a text
// whose conversions do not fit the arguments the screen passes (a "%s" where an integer is
// passed, a "%n", more conversions than arguments, '*' widths, positional or length
// modifiers) must not reach printf. Such a text is shown as it stands, unformatted, so the
// player still reads the words and nothing is read that was not passed.
//
// Accepted in a text: "%%"; flags "-+ #0"; a width and a precision of at most three digits;
// for an integer argument the conversions d i u o x X; for a text argument s. A text may
// use fewer conversions than there are arguments (the rest are ignored), never more.
#include <cstddef>
#include <string>

// True when the conversions of fmt, in order, are a prefix of expected, a string of kinds
// with 'd' for an int argument and 's' for a text argument (e.g. "d", "dd", "s", "").
bool FormatMatches(const char* fmt, const char* expected);

// Format fmt with the given arguments when FormatMatches allows it; otherwise fmt itself.
// With maxBytes > 0 the result is cut to at most that many bytes, at a UTF-8 character
// boundary.
std::string FormatInt(const std::string& fmt, int value, size_t maxBytes = 0);
std::string FormatInt2(const std::string& fmt, int first, int second, size_t maxBytes = 0);
std::string FormatStr(const std::string& fmt, const std::string& text, size_t maxBytes = 0);

// The same with the text of a string-table key in the selected language (the key itself
// when it is missing, as LocalizedString::GetString gives it).
std::string LocalizedInt(const char* key, int value, size_t maxBytes = 0);
std::string LocalizedInt2(const char* key, int first, int second, size_t maxBytes = 0);
std::string LocalizedStr(const char* key, const std::string& text, size_t maxBytes = 0);

// Cuts text to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t maxBytes);
