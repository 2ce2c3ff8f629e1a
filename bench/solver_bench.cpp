// The solver on random six-colour boards as the game deals them (DrawLocalBoard after
// srand(seed), seeds 1..N), 9, 13, 14 and 18 cells a side, with its default budget of 2 s a
// board, beside the published mean optimal move counts for those sizes. One iteration solves
// every board of the size; the counters are per board:
//   moves      mean moves found           published  the published mean of the optimum
//   proven     share of boards proven optimal
//   ms         mean wall time             nodes      mean states generated
// and, over the proven boards alone, the mean moves and time (proven_moves, proven_ms).
// Also: the region graph's bound alone, and how long stopping a solve on its worker takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "game/puzzle/BackgroundSolve.h"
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

// What a board leaving the screen waits for: a solve on its worker thread, started on a board
// as dealt and running for `ms` milliseconds, is stopped and joined. The time is that of Stop()
// alone (the worker notices between two states of its search or beam); starting the worker is
// measured apart as "start_us".
void BM_StopBackgroundSolve(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int runMs = static_cast<int>(state.range(1));
    solver::Options options;
    options.seconds = 600;
    unsigned seed = 1;
    double startSeconds = 0, worstStop = 0;
    long long starts = 0;
    for (auto _ : state) {
        flood::Cells cells;
        Deal(seed++, side, cells);
        const auto before = std::chrono::steady_clock::now();
        solver::BackgroundSolve solve(cells, side, side, options);
        startSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        ++starts;
        std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
        const auto stopAt = std::chrono::steady_clock::now();
        solve.Stop();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAt).count();
        worstStop = std::max(worstStop, took);
        state.SetIterationTime(took);
    }
    state.counters["start_us"] = 1e6 * startSeconds / static_cast<double>(starts);
    state.counters["worst_stop_ms"] = 1e3 * worstStop;
}
// side, milliseconds the solve runs before it is stopped (0: still in its first passes)
BENCHMARK(BM_StopBackgroundSolve)
    ->ArgNames({"side", "run_ms"})
    ->Args({9, 0})
    ->Args({13, 0})
    ->Args({20, 0})
    ->Args({20, 3})
    ->Args({20, 30})
    ->Args({20, 300})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
