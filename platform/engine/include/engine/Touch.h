#pragma once
// The former name of engine/Input.h, kept while work begun before the rename lands.
#include "engine/Input.h"
