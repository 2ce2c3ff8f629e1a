#pragma once
// The board text that the two sides of a battle exchange: a JSON object with "TAG" "PUZZLE",
// "width", "height" and one object per used row ("0", "1", ...) mapping the decimal column
// number to the colour number.
#include <cstddef>
#include <string>

#include "game/puzzle/FloodRules.h"

namespace board {

// The text of the used cells in the fixed layout of the game's JSON writer.
std::string ExportBoard(const flood::Cells& cells, int width, int height);

enum class ReadResult {
    Read,         // width, height and the used cells were replaced
    NotAnObject,  // not JSON or not an object: width and height are 0, the cells untouched
    Refused,      // width or height outside 1..20: nothing was changed
};

// Reads a received board text. A missing member, or one that is not a JSON integer, reads as
// 0; a row that is missing or not an object reads as all 0. A cell value outside 0..5 is no
// colour and reads as 0 like any other non-colour value. A text whose width or height lies
// outside 1..20 cannot be held and is refused as a whole, so the board stays as it was.
ReadResult ImportBoard(const char* text, size_t length, flood::Cells& cells, int& width,
                       int& height);
ReadResult ImportBoard(const char* text, flood::Cells& cells, int& width, int& height);

}  // namespace board
