// What the native entry makes by default: the game's application object.
#include "game/bridge/NativeEntry.h"
#include "game/shell/AppDelegate.h"

engine::Application* CreateGameApplication() { return new AppDelegate(); }
