// Plain rules that use SDL and the engine.
#include <SDL2/SDL.h>
#include <vector>
#include "engine/Node.h"
#include "game/puzzle/Rules.h"
