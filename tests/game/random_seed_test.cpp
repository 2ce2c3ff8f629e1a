// Seeds of the C library generator: from the clock, every seed a new one however fast they
// are drawn; with a fixed seed, the same run of seeds again.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "game/data/RandomSeed.h"

namespace {

TEST(RandomSeed, ClockSeedsDrawnBackToBackAllDiffer) {
    SetRandomSeedOverride(std::nullopt);
    std::set<unsigned int> seeds;
    for (int i = 0; i < 1000; ++i) seeds.insert(NextRandomSeed());
    EXPECT_EQ(seeds.size(), 1000u);
}

TEST(RandomSeed, AFixedSeedGivesTheSameRunOfSeedsAgain) {
    auto run = [] {
        SetRandomSeedOverride(41u);
        std::vector<unsigned int> seeds;
        for (int i = 0; i < 5; ++i) seeds.push_back(NextRandomSeed());
        return seeds;
    };
    const std::vector<unsigned int> first = run();
    EXPECT_EQ(first, (std::vector<unsigned int>{41u, 42u, 43u, 44u, 45u}));
    EXPECT_EQ(run(), first);
    SetRandomSeedOverride(std::nullopt);
    EXPECT_EQ(GetRandomSeedOverride(), std::nullopt);
}

}  // namespace
