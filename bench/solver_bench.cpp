// The solver on random six-colour boards as the game deals them (DrawLocalBoard after
// srand(seed), seeds 1..N), 9, 13, 14 and 18 cells a side, with its default budget of 2 s a
// board, beside the published mean optimal move counts for those sizes. One iteration solves
// every board of the size; the counters are per board:
//   moves      mean moves found           published  the published mean of the optimum
//   proven     share of boards proven optimal
//   ms         mean wall time             nodes      mean states generated
// and, over the proven boards alone, the mean moves and time (proven_moves, proven_ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "game/puzzle/FloodRules.h"
#include "game/puzzle/Solver.h"

namespace {

double PublishedMean(int side) {
    switch (side) {
        case 9: return 13.9;
        case 13: return 19.1;
        case 14: return 20.1;
        case 18: return 24.8;
        default: return 0;
    }
}

void Deal(unsigned seed, int side, flood::Cells& cells) {
    std::srand(seed);
    flood::DrawLocalBoard(cells, side, side, false);
}

void BM_SolveRandomBoards(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int boards = static_cast<int>(state.range(1));
    solver::Options options;
    options.seconds = static_cast<double>(state.range(2));
    double moves = 0, seconds = 0, nodes = 0, proven = 0, provenMoves = 0, provenSeconds = 0;
    for (auto _ : state) {
        moves = seconds = nodes = proven = provenMoves = provenSeconds = 0;
        for (int b = 0; b < boards; ++b) {
            flood::Cells cells;
            Deal(static_cast<unsigned>(b + 1), side, cells);
            const auto start = std::chrono::steady_clock::now();
            const solver::Result result = solver::Solve(cells, side, side, options);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(result.moves.data());
            moves += static_cast<double>(result.moves.size());
            seconds += took;
            nodes += static_cast<double>(result.nodes);
            if (result.optimal) {
                proven += 1;
                provenMoves += static_cast<double>(result.moves.size());
                provenSeconds += took;
            }
        }
    }
    state.counters["moves"] = moves / boards;
    state.counters["published"] = PublishedMean(side);
    state.counters["proven"] = proven / boards;
    state.counters["ms"] = 1000 * seconds / boards;
    state.counters["nodes"] = nodes / boards;
    state.counters["proven_moves"] = proven > 0 ? provenMoves / proven : 0;
    state.counters["proven_ms"] = proven > 0 ? 1000 * provenSeconds / proven : 0;
}
// side, boards, seconds per board
BENCHMARK(BM_SolveRandomBoards)
    ->ArgNames({"side", "boards", "budget_s"})
    ->Args({9, 24, 2})
    ->Args({13, 16, 2})
    ->Args({14, 16, 2})
    ->Args({18, 16, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The region graph and the bound of a board as dealt (the search computes the bound once per
// new state, on a graph it builds once).
void BM_LowerBound(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    flood::Cells cells[8];
    for (int b = 0; b < 8; ++b) Deal(static_cast<unsigned>(b + 1), side, cells[b]);
    int b = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver::LowerBound(cells[b], side, side));
        b = (b + 1) % 8;
    }
}
BENCHMARK(BM_LowerBound)->ArgName("side")->Arg(9)->Arg(14)->Arg(18)->Unit(benchmark::kMicrosecond);

}  // namespace
