#include "game/puzzle/BackgroundSolve.h"

#include <cstring>
#include <type_traits>

namespace solver {

BackgroundSolve::BackgroundSolve(const flood::Cells& cells, int width, int height, const Options& options)
    : width_(width), height_(height), options_(options) {
    static_assert(std::is_trivially_copyable_v<flood::Cells>);
    std::memcpy(cells_, cells, sizeof cells_);
    options_.cancel = &cancel_;
    // Started last: the worker reads the members set above.
    worker_ = std::thread([this] { Run(); });
}

BackgroundSolve::~BackgroundSolve() { Stop(); }

void BackgroundSolve::Run() {
    result_ = Solve(cells_, width_, height_, options_);
    finished_.store(true, std::memory_order_release);
}

std::optional<Result> BackgroundSolve::Answer() const {
    if (!Finished()) return std::nullopt;
    return result_;
}

std::optional<int> BackgroundSolve::ProvenFewest() const {
    if (!Finished() || !result_.optimal) return std::nullopt;
    return static_cast<int>(result_.moves.size());
}

void BackgroundSolve::Stop() {
    cancel_.store(true, std::memory_order_relaxed);
    if (worker_.joinable()) worker_.join();
}

}  // namespace solver
