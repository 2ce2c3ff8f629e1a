// Cost of the robot's colour choice on battle boards of 9, 13 and 20 cells a side, beside a
// floor: a plain breadth-first evaluation of the same six colours on the same grids, one
// breadth-first walk per colour that counts the territory the repaint would leave, without
// copying or repainting the grid.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/BattleRules.h"
#include "game/puzzle/FloodRules.h"

namespace {

constexpr int kBoards = 64;

struct Grid {
    flood::Cells cells;
};

// Side 1's territory if it took colour: cells reached from its corner through its own
// colour, plus, from any of those or from an already taken cell, cells of the new colour.
// Cells of the old colour entered only through the old colour are exactly the old territory.
int BfsTerritoryAfter(const flood::Cells& cells, int w, int h, int colour) {
    flood::Marks seen;
    for (int y = 0; y < h; ++y) std::memset(seen[y], 0, static_cast<size_t>(w));
    short queue[flood::kMaxSide * flood::kMaxSide];
    int head = 0, tail = 0;
    const int sx = w - 1, sy = h - 1;
    const int old = cells[sy][sx];
    seen[sy][sx] = 1;
    queue[tail++] = static_cast<short>(sy * flood::kMaxSide + sx);
    while (head < tail) {
        const int x = queue[head] % flood::kMaxSide, y = queue[head] / flood::kMaxSide;
        ++head;
        const bool fromOld = cells[y][x] == old;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int i = 0; i < 4; ++i) {
            if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h || seen[ny[i]][nx[i]]) continue;
            const int c = cells[ny[i]][nx[i]];
            if (c != colour && !(fromOld && c == old)) continue;
            seen[ny[i]][nx[i]] = 1;
            queue[tail++] = static_cast<short>(ny[i] * flood::kMaxSide + nx[i]);
        }
    }
    return tail;
}

int BfsGreedy(const flood::Cells& cells, int w, int h) {
    int best = -1, bestScore = 0;
    for (int c = 0; c < flood::kColourCount; ++c) {
        if (c == cells[0][0] || c == cells[h - 1][w - 1]) continue;
        const int score = BfsTerritoryAfter(cells, w, h, c);
        if (best < 0 || score > bestScore) best = c, bestScore = score;
    }
    return best;
}

// Fresh battle boards, the same for both sides of the comparison; the two must agree.
const std::vector<Grid>& Boards(int side) {
    static std::vector<Grid> boards[flood::kMaxSide + 1];
    std::vector<Grid>& set = boards[side];
    if (set.empty()) {
        std::srand(static_cast<unsigned>(1000 + side));
        set.resize(kBoards);
        for (Grid& g : set) {
            flood::DrawBattleBoard(g.cells, side, side);
            if (battle::GreedyColour(g.cells, side, side) != BfsGreedy(g.cells, side, side)) std::abort();
        }
    }
    return set;
}

void BM_GreedyColour(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<Grid>& boards = Boards(side);
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(battle::GreedyColour(boards[n].cells, side, side));
        n = (n + 1) % boards.size();
    }
}
BENCHMARK(BM_GreedyColour)->Arg(9)->Arg(13)->Arg(20);

void BM_BfsGreedyFloor(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<Grid>& boards = Boards(side);
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BfsGreedy(boards[n].cells, side, side));
        n = (n + 1) % boards.size();
    }
}
BENCHMARK(BM_BfsGreedyFloor)->Arg(9)->Arg(13)->Arg(20);

}  // namespace
