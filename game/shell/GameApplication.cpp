// What the native entry makes by default: the game's application object.
#include "bridge/NativeEntry.h"
#include "shell/AppDelegate.h"

engine::Application* CreateGameApplication() { return new AppDelegate(); }
