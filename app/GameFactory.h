#pragma once
#include <memory>

#include "engine/Application.h"
#include "Options.h"

// The game's application object for this run; main hands it to the host.
std::unique_ptr<engine::Application> createGameApplication(const Options& options);
