#pragma once
#include <functional>

namespace engine {
class Application;
}

// The game's own application object, a new one per call. The shell, at the top of the game,
// provides it: the entry below only holds what it makes.
engine::Application* CreateGameApplication();

// The process-wide holder of the game's application object. The native entry fills it;
// the object lives until the process exits, when the holder deletes it.
class ApplicationHolder {
public:
    using Factory = std::function<engine::Application*()>;

    // What the native entry creates; the default makes the game's application object.
    // An empty factory restores the default.
    static void SetFactory(Factory factory);
    // Deletes the object held, if any, then creates and keeps a new one.
    static engine::Application* Recreate();
    static engine::Application* Get();
    static void Clear();
};

// The platform-neutral part of JNI_OnLoad: one debug line to the system log, a new
// application object in its holder, and the network library initialised with the Java VM
// (once per process, however often the library is loaded).
void NativeEntryLoad(void* javaVm);

// Where the native entry's line goes; by default the system log (Android's log on a phone,
// syslog at debug level elsewhere). An empty function restores the default.
void SetNativeEntryLogSink(std::function<void(const char* line)> sink);
