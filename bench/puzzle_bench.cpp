// Cost of the flood rules and the board text on the largest board, with a plain
// breadth-first flood over the same grid as the floor to compare the column walk against.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/puzzle/BoardText.h"
#include "game/puzzle/FloodRules.h"

namespace {

// Also the row stride of a queued position: y * kSide + x is at most 399 here, which fits a short.
// Both breadth-first floods size their queues by it, so w and h must not exceed it.
constexpr int kSide = 20;

struct Board {
    flood::Cells cells;
    flood::Marks visited;
};

// One colour: every count and repaint covers all 400 cells (the deepest recursion).
void FillWhole(Board& b, int colour) {
    for (auto& row : b.cells)
        for (int& c : row) c = colour;
}

// A board in mid-game: random colours, then eight greedy moves from the top-left corner.
void FillPlayed(Board& b) {
    // The fixed seed deals the same board on every call in a run, so the two counting benchmarks
    // on a played board time the same region.
    std::srand(2024);
    flood::DrawBattleBoard(b.cells, kSide, kSide);
    for (int move = 0; move < 8; ++move) {
        const int old = b.cells[0][0];
        // Starts on a colour other than the current one, 5 wrapping round to 0; a count of -1 lets
        // the first colour tried replace it.
        int best = (old + 1) % 6, bestCount = -1;
        for (int c = 0; c < 6; ++c) {
            if (c == old) continue;
            Board trial = b;
            flood::UpdateColor(trial.cells, kSide, kSide, 0, 0, c, old);
            const int count = flood::CalcColor(trial.cells, trial.visited, kSide, kSide, 0, 0);
            // Strictly greater, so the lowest colour wins a tie.
            if (count > bestCount) best = c, bestCount = count;
        }
        flood::UpdateColor(b.cells, kSide, kSide, 0, 0, best, old);
    }
}

// The floor: breadth-first over a fixed ring of positions, no allocation either.
int BfsCount(const flood::Cells& cells, flood::Marks& seen, int w, int h, int sx, int sy) {
    // Marks left by the previous call would stop the flood at its start cell. memset counts bytes,
    // so w of them clear a row only while a mark is one byte wide.
    for (int y = 0; y < h; ++y) std::memset(seen[y], 0, static_cast<size_t>(w));
    short queue[kSide * kSide];
    int head = 0, tail = 0;
    const int colour = cells[sy][sx];
    seen[sy][sx] = 1;
    queue[tail++] = static_cast<short>(sy * kSide + sx);
    while (head < tail) {
        // Position 47 unpacks to x 7, y 2.
        const int x = queue[head] % kSide, y = queue[head] / kSide;
        ++head;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int i = 0; i < 4; ++i) {
            // The bounds test has to come before the lookups, as a neighbour may lie at -1 or at w
            // or h.
            if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h) continue;
            if (seen[ny[i]][nx[i]] || cells[ny[i]][nx[i]] != colour) continue;
            // Marking on entry rather than on removal lets a cell into the queue once at most, so
            // 400 slots are enough and the indexes need no wrapping.
            seen[ny[i]][nx[i]] = 1;
            queue[tail++] = static_cast<short>(ny[i] * kSide + nx[i]);
        }
    }
    // Each reached cell, the start included, took one slot, so the tail is the region's size.
    return tail;
}

void BfsRepaint(flood::Cells& cells, flood::Marks& seen, int w, int h, int sx, int sy, int colour) {
    const int old = cells[sy][sx];
    // With equal colours a repainted cell would still match old, be queued again and again, and
    // run past the queue's end.
    if (old == colour) return;
    short queue[kSide * kSide];
    int head = 0, tail = 0;
    cells[sy][sx] = colour;
    queue[tail++] = static_cast<short>(sy * kSide + sx);
    (void)seen;
    while (head < tail) {
        const int x = queue[head] % kSide, y = queue[head] / kSide;
        ++head;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int i = 0; i < 4; ++i) {
            if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h) continue;
            if (cells[ny[i]][nx[i]] != old) continue;
            // The new colour doubles as the visited mark: the cell no longer equals old.
            cells[ny[i]][nx[i]] = colour;
            queue[tail++] = static_cast<short>(ny[i] * kSide + nx[i]);
        }
    }
}

void BM_CalcColor_WholeBoard(benchmark::State& state) {
    Board b;
    FillWhole(b, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(flood::CalcColor(b.cells, b.visited, kSide, kSide, 0, 0));
}
BENCHMARK(BM_CalcColor_WholeBoard);

void BM_BfsCount_WholeBoard(benchmark::State& state) {
    Board b;
    FillWhole(b, 2);
    for (auto _ : state) benchmark::DoNotOptimize(BfsCount(b.cells, b.visited, kSide, kSide, 0, 0));
}
BENCHMARK(BM_BfsCount_WholeBoard);

void BM_CalcColor_PlayedBoard(benchmark::State& state) {
    Board b;
    FillPlayed(b);
    state.counters["cells"] = flood::CalcColor(b.cells, b.visited, kSide, kSide, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(flood::CalcColor(b.cells, b.visited, kSide, kSide, 0, 0));
}
BENCHMARK(BM_CalcColor_PlayedBoard);

void BM_BfsCount_PlayedBoard(benchmark::State& state) {
    Board b;
    FillPlayed(b);
    for (auto _ : state) benchmark::DoNotOptimize(BfsCount(b.cells, b.visited, kSide, kSide, 0, 0));
}
BENCHMARK(BM_BfsCount_PlayedBoard);

void BM_UpdateColor_WholeBoard(benchmark::State& state) {
    Board b;
    FillWhole(b, 0);
    int colour = 0;
    for (auto _ : state) {
        // Switching between 0 and 1 gives every iteration a full repaint, and colour tells
        // UpdateColor what the cells hold now.
        const int next = colour ^ 1;
        flood::UpdateColor(b.cells, kSide, kSide, 0, 0, next, colour);
        colour = next;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateColor_WholeBoard);

void BM_BfsRepaint_WholeBoard(benchmark::State& state) {
    Board b;
    FillWhole(b, 0);
    int colour = 0;
    for (auto _ : state) {
        // Changed before the call, so the early return for an unchanged colour is not taken.
        colour ^= 1;
        BfsRepaint(b.cells, b.visited, kSide, kSide, 0, 0, colour);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BfsRepaint_WholeBoard);

// A repaint with a per-cell hook, as the boards tint their sprites.
void BM_UpdateColor_WholeBoardWithHook(benchmark::State& state) {
    Board b;
    FillWhole(b, 0);
    int colour = 0;
    long long seen = 0;
    // The hook captures nothing and reaches its total through the context pointer.
    auto hook = [](void* context, int x, int y, int c) { *static_cast<long long*>(context) += x + y + c; };
    for (auto _ : state) {
        const int next = colour ^ 1;
        flood::UpdateColor(b.cells, kSide, kSide, 0, 0, next, colour, hook, &seen);
        colour = next;
    }
    // Using the total keeps the hook's additions from being optimised away.
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_UpdateColor_WholeBoardWithHook);

void BM_IsSolved_OnePlayer(benchmark::State& state) {
    Board b;
    FillWhole(b, 3);
    for (auto _ : state) benchmark::DoNotOptimize(flood::IsSolved(b.cells, b.visited, kSide, kSide, 1));
}
BENCHMARK(BM_IsSolved_OnePlayer);

// FillPlayed grows only the top-left region, so the far corner keeps its dealt colour unless that
// flood reached it.
void BM_IsSolved_TwoPlayersPlayedBoard(benchmark::State& state) {
    Board b;
    FillPlayed(b);
    for (auto _ : state) benchmark::DoNotOptimize(flood::IsSolved(b.cells, b.visited, kSide, kSide, 2));
}
BENCHMARK(BM_IsSolved_TwoPlayersPlayedBoard);

void BM_Export(benchmark::State& state) {
    Board b;
    FillPlayed(b);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = board::ExportBoard(b.cells, kSide, kSide);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Export);

void BM_Import(benchmark::State& state) {
    Board b;
    FillPlayed(b);
    // The text is made once outside the loop, so only the import is timed.
    const std::string text = board::ExportBoard(b.cells, kSide, kSide);
    Board target;
    for (auto _ : state) {
        int w = 0, h = 0;
        benchmark::DoNotOptimize(board::ImportBoard(text.data(), text.size(), target.cells, w, h));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Import);

}  // namespace
