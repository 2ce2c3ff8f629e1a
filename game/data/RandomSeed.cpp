#include "game/data/RandomSeed.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {
std::optional<unsigned int> g_seedOverride;
unsigned int g_seedsDrawn = 0;
std::atomic<std::uint64_t> g_clockSeeds{0};

// A finaliser that spreads every input bit over the whole word (splitmix64).
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

void SetRandomSeedOverride(std::optional<unsigned int> seed) {
    g_seedOverride = seed;
    g_seedsDrawn = 0;
}

std::optional<unsigned int> GetRandomSeedOverride() { return g_seedOverride; }

unsigned int NextRandomSeed() {
    // A fixed seed still gives every board of the run its own sequence (a replay is a new
    // board), while the run as a whole stays reproducible.
    if (g_seedOverride) return *g_seedOverride + g_seedsDrawn++;
    // Two boards may be dealt within one tick of even a fine clock (a retry right after the
    // deal); the count of seeds drawn tells them apart.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const std::uint64_t drawn = g_clockSeeds.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t mixed = Mix(nanoseconds ^ Mix(drawn));
    return static_cast<unsigned int>(mixed ^ (mixed >> 32));
}
