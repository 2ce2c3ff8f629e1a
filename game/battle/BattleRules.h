#pragma once
// The decisions of an online battle that both instances must reach alike, or that the robot
// makes alone: who hosts, who moves first, who won, and the robot's colour. No engine types.
#include <string>

#include "game/puzzle/FloodRules.h"

namespace battle {

// Bytewise (as unsigned bytes) over the shorter length; when that part is equal the longer
// id is greater, so a proper prefix is smaller ("abcd" > "abc"). Equal ids are not greater.
bool UserIdGreater(const std::string& a, const std::string& b);

// Both sides apply this to the same two (number, id) pairs, so exactly one of two different
// players hosts: the greater election number, and on equal numbers the greater user id. The
// robot announces -1, below every rand() draw, so it never hosts against a person.
bool HostsBattle(int ownNumber, const std::string& ownId, int otherNumber, const std::string& otherId);

// Player index to move first: the joiner (1) when the host starts with the larger territory,
// otherwise the host (0), equal territories included.
int FirstPlayer(int hostTerritory, int joinerTerritory);

// The "win" of the result message: 1 when the joiner's territory is at least the host's
// (a tie counts for the joiner), else 0.
int ResultWin(int hostTerritory, int joinerTerritory);

// The robot's move for side 1, whose corner is (width - 1, height - 1): among the colours
// that are neither corner's current colour, the one that leaves side 1 the largest territory
// right after repainting, and among equals the lowest colour number. The board is not
// changed. 0 for a size outside 1..kMaxSide.
int GreedyColour(const flood::Cells& cells, int width, int height);

}  // namespace battle
