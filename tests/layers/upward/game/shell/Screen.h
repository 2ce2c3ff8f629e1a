#pragma once
// The game reaching up into the desktop host, once by its include path and once by climbing.
#include "Options.h"
#include "../../app/Options.h"
#include "engine/Node.h"
