#pragma once
// Where a label's text breaks into lines (not part of the API): at line feeds, and within a
// wrap width at spaces, between any two characters of scripts written without spaces, never
// before closing or after opening punctuation; a word wider than the line is cut between
// characters. Measuring is left to the caller, so the rules need no font library.
#include <functional>
#include <string>
#include <vector>

namespace engine::linebreak {

// Width of a piece of text as it would be drawn.
using TextWidth = std::function<int(const std::string&)>;

// The lines of a text; a wrap width of 0 or less breaks at line feeds only. Trailing spaces of
// a wrapped line and a "\r" before a line feed are dropped.
std::vector<std::string> wrapText(const std::string& text, float wrapWidth, const TextWidth& width);

}  // namespace engine::linebreak
