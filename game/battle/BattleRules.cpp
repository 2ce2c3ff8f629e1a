#include "game/battle/BattleRules.h"

#include <algorithm>
#include <cstring>

namespace battle {

bool UserIdGreater(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x > y;
    }
    return a.size() > b.size();
}

bool HostsBattle(int ownNumber, const std::string& ownId, int otherNumber, const std::string& otherId) {
    if (ownNumber != otherNumber) return ownNumber > otherNumber;
    return UserIdGreater(ownId, otherId);
}

int FirstPlayer(int hostTerritory, int joinerTerritory) { return hostTerritory > joinerTerritory ? 1 : 0; }

int ResultWin(int hostTerritory, int joinerTerritory) { return joinerTerritory >= hostTerritory ? 1 : 0; }

int GreedyColour(const flood::Cells& cells, int width, int height) {
    if (width < 1 || width > flood::kMaxSide || height < 1 || height > flood::kMaxSide) return 0;
    const int x = width - 1;
    const int y = height - 1;
    const int hostColour = cells[0][0];
    const int ownColour = cells[y][x];

    // The plain rule ("best starts at colour 0, replaced only by a strictly greater score,
    // a disallowed colour scores 0") picks the lowest allowed colour with the top score,
    // since every allowed colour scores at least 1. Starting from the first allowed colour
    // gives that same colour and cannot land on a corner colour when colour 0 is one.
    int best = -1;
    int bestScore = 0;
    flood::Cells trial;
    flood::Marks visited;
    for (int colour = 0; colour < flood::kColourCount; ++colour) {
        if (colour == hostColour || colour == ownColour) continue;
        std::memcpy(trial, cells, sizeof trial);
        flood::UpdateColor(trial, width, height, x, y, colour, ownColour);
        const int score = flood::CalcColor(trial, visited, width, height, x, y);
        if (best < 0 || score > bestScore) {
            best = colour;
            bestScore = score;
        }
    }
    // Six colours and two corners leave at least four allowed; kept for a caller's grid of
    // arbitrary numbers all the same.
    return best < 0 ? 0 : best;
}

}  // namespace battle
