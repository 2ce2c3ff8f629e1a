#include "data/RandomSeed.h"

#include <ctime>

namespace {
std::optional<unsigned int> g_seedOverride;
unsigned int g_seedsDrawn = 0;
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
    return static_cast<unsigned int>(std::time(nullptr));
}
