#pragma once
// The fewest moves that flood a single-player board from the top-left corner, with the
// moves of flood::UpdateColor. No engine types: it runs on any thread, alone.
//
// The search works on the region graph (same-colour connected cells contracted into one
// node) and is a best-first search whose bound never overestimates the moves still needed,
// so the first solution it closes is the shortest. A greedy and a beam pass run first: their
// solution is the answer when the search runs out of time, nodes or is cancelled, marked as
// not proven.
#include <atomic>
#include <vector>

#include "game/puzzle/FloodRules.h"

namespace solver {

struct Options {
    double seconds = 2.0;                  // wall-clock budget of the whole solve
    long long maxNodes = 1'000'000;        // states the exact search keeps (about 80 bytes each at most)
    const std::atomic<bool>* cancel = nullptr;  // when set and true, stop with the best so far
};

struct Result {
    std::vector<int> moves;  // colour numbers, applied in turn to the region of (0, 0)
    bool optimal = false;    // true when no shorter sequence exists
    long long nodes = 0;     // states the searches generated
};

// A board whose width or height lies outside 1..kMaxSide, or that holds a cell outside 0..5
// beyond the start region, can never be flooded: no moves and not optimal. A board already
// flooded needs no moves and that is optimal.
Result Solve(const flood::Cells& cells, int width, int height, const Options& options = {});

// The search's bound for the board as it stands: never more than the fewest moves that flood
// it (0 when flooded, -1 when it cannot be flooded).
int LowerBound(const flood::Cells& cells, int width, int height);

}  // namespace solver
