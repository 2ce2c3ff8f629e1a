/*
 * Runs the start-up steps when the native library is loaded and owns the resulting application
 * object. NativeEntryLoad logs, stores the Java VM, has the holder build the application and then
 * initialises the network library. The log sink and the factory are replaceable globals, so both
 * must be set before the load to affect it.
 */
#include "game/bridge/NativeEntry.h"

#include <memory>
#include <mutex>
#include <utility>

#include "engine/Application.h"
#include "engine/JniHelper.h"
#include "nakama/Nakama.h"

#ifdef __ANDROID__
#include <android/log.h>
#else
#include <syslog.h>
#endif

namespace {

constexpr const char* kLogTag = "Tintfeud";
constexpr const char* kLoadLine = "native library loaded";

ApplicationHolder::Factory g_factory;
std::unique_ptr<engine::Application> g_application;
std::function<void(const char*)> g_logSink;
std::once_flag g_nakamaOnce;

void writeSystemLog(const char* line) {
    if (g_logSink) {
        g_logSink(line);
        return;
    }
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, kLogTag, "%s", line);
#else
    openlog(kLogTag, LOG_PID, LOG_USER);
    syslog(LOG_DEBUG, "%s", line);
    closelog();
#endif
}

}  // namespace

void ApplicationHolder::SetFactory(Factory factory) { g_factory = std::move(factory); }

engine::Application* ApplicationHolder::Recreate() {
    // The engine allows one application object at a time, so the old one goes first.
    g_application.reset();
    // The factory runs before this reset stores its result, so without the separate reset above
    // two applications would exist at once. While the factory runs, Get returns null.
    g_application.reset(g_factory ? g_factory() : CreateGameApplication());
    return g_application.get();
}

engine::Application* ApplicationHolder::Get() { return g_application.get(); }

void ApplicationHolder::Clear() { g_application.reset(); }

void NativeEntryLoad(void* javaVm) {
    writeSystemLog(kLoadLine);
    // Set before the application is built, so its constructor can already reach Java. A repeated
    // load replaces the application, but the once flag keeps the network library on the first VM.
    engine::JniHelper::setJavaVM(javaVm);
    ApplicationHolder::Recreate();
    std::call_once(g_nakamaOnce, [javaVm] { Nakama::init(javaVm); });
}

void SetNativeEntryLogSink(std::function<void(const char*)> sink) { g_logSink = std::move(sink); }

#ifdef TINTFEUD_HAVE_JNI
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    NativeEntryLoad(vm);
    return JNI_VERSION_1_6;
}
#endif
