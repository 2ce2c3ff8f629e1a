#pragma once
// `tintfeud --solve FILE`: the fewest moves for the board text in FILE, printed as
//   moves N (optimal)        or  moves N (best found)
//   c1 c2 ... cN             the colours to take in turn from the top-left corner
// Exit status 0; 2 with a message on `err` when FILE cannot be read or is not a board text.
#include <iosfwd>
#include <string>

int runSolveCommand(const std::string& path, std::ostream& out, std::ostream& err);
