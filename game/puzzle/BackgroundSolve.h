#pragma once
// One solve of a board on a worker thread of its own, so that a screen can start it when the
// board is dealt and ask for the answer later without ever waiting for it. No engine types.
//
// The worker copies the board, so the caller may play on its own cells at once. Destroying
// the object (or Stop) asks the search to end and joins the thread; the search looks at the
// request every few states, so that takes milliseconds at most.
#include <atomic>
#include <optional>
#include <thread>

#include "game/puzzle/FloodRules.h"
#include "game/puzzle/Solver.h"

namespace solver {

class BackgroundSolve {
public:
    // Starts the worker on a copy of the board; options.cancel is replaced by the object's own.
    BackgroundSolve(const flood::Cells& cells, int width, int height, const Options& options);
    ~BackgroundSolve();
    BackgroundSolve(const BackgroundSolve&) = delete;
    BackgroundSolve& operator=(const BackgroundSolve&) = delete;

    // True once the worker has its answer (proven or not). Never waits.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // The answer once finished, otherwise nothing. Never waits.
    std::optional<Result> Answer() const;
    // The fewest moves when they are known and proven by now, otherwise nothing.
    std::optional<int> ProvenFewest() const;

    // Ends the search early and joins the worker; the answer is then what the search had.
    void Stop();

private:
    void Run();

    flood::Cells cells_;
    int width_;
    int height_;
    Options options_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    Result result_;  // written by the worker only, before finished_ is set
    std::thread worker_;
};

}  // namespace solver
