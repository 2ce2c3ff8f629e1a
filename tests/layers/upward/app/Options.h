#pragma once
#include "game/shell/Screen.h"
