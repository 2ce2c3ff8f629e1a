#pragma once
// Seeds for the C library generator, which every random choice of the game uses. The game
// reseeds after the logo and whenever a board is made; a desktop run or a test may fix the
// seed instead of the clock to make boards reproducible.
#include <optional>

// A fixed seed instead of the clock for every reseeding from now on; nullopt goes back to
// the clock.
void SetRandomSeedOverride(std::optional<unsigned int> seed);
std::optional<unsigned int> GetRandomSeedOverride();
// The seed for the next reseeding: the clock in nanoseconds mixed with the number of seeds
// drawn so far (so two within one tick of the clock differ too), or with an override, the
// override plus the number of seeds drawn since it was set.
unsigned int NextRandomSeed();
