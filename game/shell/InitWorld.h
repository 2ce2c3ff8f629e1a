#pragma once
// The first scene: the maker's logo fades in, holds for a moment, then the player's settings
// are loaded, the theme music starts and the main menu cross-fades in.
#include <optional>

#include "engine/Layer.h"
#include "engine/Scene.h"

class InitWorld : public engine::Layer {
public:
    // A new scene holding one new, initialised InitWorld (empty when it fails to initialise).
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(InitWorld)

    bool init() override;
    void LoadMenu();
    // The end of the logo's timeline; the sender (the logo) is ignored.
    void menuCallbackNext(engine::Ref* sender);
    void cleanup() override;

    // A fixed seed for the random generator instead of the clock (reproducible desktop runs).
    // Applies to every reseeding (after the logo, each board); nullopt goes back to the clock.
    static void SetRandomSeedOverride(std::optional<unsigned int> seed);
    static std::optional<unsigned int> GetRandomSeedOverride();
    // The seed for the next reseeding of the C library generator: the clock in seconds, or
    // with an override, the override plus the number of seeds drawn since it was set.
    static unsigned int NextRandomSeed();

    static constexpr int kBackgroundTag = 0;
    static constexpr int kLogoTag = 1;

protected:
    InitWorld() = default;
};
