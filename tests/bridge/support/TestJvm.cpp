/*
 * Starts the process's one Java VM before the first test, binds the game's exported natives to the
 * Java test class if the class path has it, and hands the VM to the engine's helper. The VM, its
 * environment and the class sit in file globals that JvmEnvironment fills, so the accessors and
 * JavaSide's calls are useful only once its SetUp has run. JavaSide talks to Java through the
 * starting thread's environment, except for the exception check, which asks the engine's helper.
 * What the VM prints passes through a hook that counts JNI complaints.
 */
#include "TestJvm.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/JniHelper.h"

#ifndef TINTFEUD_BRIDGE_CLASS_PATH
#error "the build gives the class path of the test's Java VM"
#endif

// The test VM lives until the process ends (a process cannot start a second one), so what
// it allocated for itself is still held at exit. Leak checking (sanitizer builds) leaves the
// VM's own allocations out and still reports ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\nleak:libjava.so\n"; }

namespace {

JavaVM* g_vm = nullptr;
// A JNIEnv belongs to one thread, so the JavaSide calls that use it must be made from the thread
// that started the VM.
JNIEnv* g_env = nullptr;
// Held as a global reference for the life of the VM; it stays null when the class path lacks the
// class.
jclass g_objCalls = nullptr;
// Atomic because the VM may print from any of its threads.
std::atomic<int> g_warnings{0};

// Everything the VM prints comes through here; its JNI checks' complaints are counted so
// that a test fails when the bridge misuses JNI, even where the VM carries on.
__attribute__((format(printf, 2, 0)))
jint JNICALL vmPrint(FILE* stream, const char* format, va_list args) {
    // A longer message is cut to 4095 characters for the search only; the full text is still
    // printed below.
    char line[4096];
    // Formatting uses up a va_list, so the search works on a copy and args stays fresh for the
    // final vfprintf.
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    if (std::strstr(line, "WARNING in native method") || std::strstr(line, "FATAL ERROR in native method")) {
        ++g_warnings;
    }
    return std::vfprintf(stream, format, args);
}

// The JNI short name a VM looks for: "Java_", the class with '/' as '_', '_', the method
// (the names used here need no escapes beyond '_' -> "_1").
std::string jniName(const std::string& cls, const std::string& method) {
    // For example, "com/Vexmoor/ObjCalls" and "onCreate" give Java_com_Vexmoor_ObjCalls_onCreate.
    // An underscore in a name turns into "_1", so it cannot be confused with a separator.
    auto mangle = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '/') out += '_';
            else if (c == '_') out += "_1";
            else out += c;
        }
        return out;
    };
    return "Java_" + mangle(cls) + "_" + mangle(method);
}

// The VM only finds natives in libraries it loaded itself, so the game's exports are
// registered by the names it would have looked for. A missing export fails the start.
void registerGameNatives(JNIEnv* env, jclass cls) {
    struct Native {
        const char* name;
        const char* signature;
    };
    // Each signature must match the native method declared in the Java class, or RegisterNatives
    // fails and the process aborts.
    const Native natives[] = {
        {"onCreate", "(Ljava/lang/String;Z)V"},
        {"GetUnityAdsID", "()Ljava/lang/String;"},
        {"GetAdmobAppID", "()Ljava/lang/String;"},
        {"GetAdmobFS", "()Ljava/lang/String;"},
        {"GetAdmobReward", "()Ljava/lang/String;"},
        {"GetAdmobID", "()Ljava/lang/String;"},
        {"GetRewardVideoEnabled", "()Z"},
        {"GetInterstitialEnabled", "()Z"},
    };
    std::vector<JNINativeMethod> methods;
    for (const Native& n : natives) {
        const std::string symbol = jniName("com/Vexmoor/ObjCalls", n.name);
        // This searches the dynamic symbols of the executable and its loaded libraries, so the
        // natives must be exported, not merely linked in.
        void* fn = dlsym(RTLD_DEFAULT, symbol.c_str());
        if (!fn) {
            std::fprintf(stderr, "the game does not export %s\n", symbol.c_str());
            std::abort();
        }
        // The JNI struct takes plain char pointers, hence the casts; they point at string
        // literals, which outlive the registration.
        methods.push_back({const_cast<char*>(n.name), const_cast<char*>(n.signature), fn});
    }
    if (env->RegisterNatives(cls, methods.data(), static_cast<jint>(methods.size())) != JNI_OK) {
        env->ExceptionDescribe();
        std::abort();
    }
}

// Its SetUp runs once inside RUN_ALL_TESTS, before the first test of any suite.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Must stay a named variable: the option below keeps only a pointer into it until the VM
        // has been created.
        std::string classPath = std::string("-Djava.class.path=") + TINTFEUD_BRIDGE_CLASS_PATH;
        // -Xcheck:jni makes the VM verify every JNI call the bridge makes.
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},
            // Many test processes run at once; each needs only a small VM.
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            {const_cast<char*>("-XX:TieredStopAtLevel=1"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&vmPrint)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof options / sizeof options[0];
        args.options = options;
        // An option the VM does not know makes the start fail instead of being dropped silently,
        // which matters for the JNI checks.
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);

        jclass local = g_env->FindClass("com/Vexmoor/ObjCalls");
        // A failed FindClass leaves an exception pending, and hardly any JNI call is allowed until
        // it is cleared. A missing class is a valid setup here, not a failure.
        if (g_env->ExceptionCheck()) g_env->ExceptionClear();
        if (local) {
            // The local reference is only good on this thread, so a global one is made before it
            // is dropped.
            g_objCalls = static_cast<jclass>(g_env->NewGlobalRef(local));
            g_env->DeleteLocalRef(local);
            registerGameNatives(g_env, g_objCalls);
        }
        // Done with or without the test class, so that the bridge can be tried in both setups.
        engine::JniHelper::setJavaVM(g_vm);
    }
};

// A failed lookup leaves an exception pending; it is cleared and turned into a test failure, and
// the caller gets null.
jmethodID staticMethod(const char* name, const char* signature) {
    jmethodID m = g_env->GetStaticMethodID(g_objCalls, name, signature);
    if (!m) {
        g_env->ExceptionClear();
        ADD_FAILURE() << "test class lacks " << name << signature;
    }
    return m;
}

std::u16string toUtf16(JNIEnv* env, jstring s) {
    // The marker lets a test tell a Java null from an empty string.
    if (!s) return u"<null>";
    // The length counts UTF-16 units, so a character outside the basic plane takes two.
    std::u16string out(static_cast<size_t>(env->GetStringLength(s)), u'\0');
    if (!out.empty()) {
        env->GetStringRegion(s, 0, static_cast<jsize>(out.size()), reinterpret_cast<jchar*>(&out[0]));
    }
    return out;
}

// The recorded texts are ASCII apart from what a test put there on purpose.
std::string toAscii(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

JavaVM* TestJvm::vm() { return g_vm; }
JNIEnv* TestJvm::env() { return g_env; }
jclass TestJvm::objCalls() { return g_objCalls; }
int TestJvm::jniWarnings() { return g_warnings.load(); }

bool JavaSide::exceptionPending() {
    // Asks the helper for the calling thread's environment instead of using g_env, because a
    // pending exception belongs to a single thread. Without an environment there is nothing to
    // report.
    JNIEnv* env = engine::JniHelper::getEnv();
    if (!env || !env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

void JavaSide::reset() { callVoid("reset"); }

void JavaSide::setInt(const char* field, int value) {
    jfieldID f = g_env->GetStaticFieldID(g_objCalls, field, "I");
    // The assertion leaves only this function: the test is marked as failed, but its body goes on.
    ASSERT_NE(f, nullptr) << field;
    g_env->SetStaticIntField(g_objCalls, f, value);
}

void JavaSide::setString(const char* field, const std::u16string& value) {
    jfieldID f = g_env->GetStaticFieldID(g_objCalls, field, "Ljava/lang/String;");
    ASSERT_NE(f, nullptr) << field;
    // The length is passed along, so embedded zeros and unpaired surrogates reach Java unchanged.
    jstring s = g_env->NewString(reinterpret_cast<const jchar*>(value.data()),
                                 static_cast<jsize>(value.size()));
    g_env->SetStaticObjectField(g_objCalls, f, s);
    // From here on the static field keeps the string alive.
    g_env->DeleteLocalRef(s);
}

void JavaSide::setNull(const char* field) {
    jfieldID f = g_env->GetStaticFieldID(g_objCalls, field, "Ljava/lang/String;");
    ASSERT_NE(f, nullptr) << field;
    g_env->SetStaticObjectField(g_objCalls, f, nullptr);
}

void JavaSide::throwFrom(const char* method) {
    jmethodID m = staticMethod("throwFrom", "(Ljava/lang/String;)V");
    jstring name = g_env->NewStringUTF(method);
    g_env->CallStaticVoidMethod(g_objCalls, m, name);
    g_env->DeleteLocalRef(name);
    EXPECT_FALSE(exceptionPending());
}

std::string JavaSide::takeCalls() { return toAscii(callString("takeCalls")); }
std::string JavaSide::takeThreads() { return toAscii(callString("takeThreads")); }

int JavaSide::liveThreadCount() {
    jmethodID m = staticMethod("liveThreadCount", "()I");
    jint n = g_env->CallStaticIntMethod(g_objCalls, m);
    EXPECT_FALSE(exceptionPending());
    return n;
}

void JavaSide::callVoid(const char* method) {
    jmethodID m = staticMethod(method, "()V");
    if (!m) return;
    g_env->CallStaticVoidMethod(g_objCalls, m);
    // The check also clears the exception, so later JNI calls on this thread remain allowed.
    EXPECT_FALSE(exceptionPending()) << method;
}

std::u16string JavaSide::callString(const char* method) {
    jmethodID m = staticMethod(method, "()Ljava/lang/String;");
    if (!m) return u"";
    auto s = static_cast<jstring>(g_env->CallStaticObjectMethod(g_objCalls, m));
    // Must come before toUtf16, which makes further JNI calls and may not do so with an exception
    // pending.
    EXPECT_FALSE(exceptionPending()) << method;
    std::u16string out = toUtf16(g_env, s);
    // The starting thread does not return into Java, which would free local references, so each is
    // dropped by hand.
    g_env->DeleteLocalRef(s);
    return out;
}

// The bytes travel as a byte array and Java decodes them, because NewStringUTF expects JNI's
// modified UTF-8 and not the standard form.
std::u16string JavaSide::decodeUtf8(const std::string& bytes) {
    jmethodID m = staticMethod("decodeUtf8", "([B)Ljava/lang/String;");
    jbyteArray array = g_env->NewByteArray(static_cast<jsize>(bytes.size()));
    g_env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                              reinterpret_cast<const jbyte*>(bytes.data()));
    auto s = static_cast<jstring>(g_env->CallStaticObjectMethod(g_objCalls, m, array));
    EXPECT_FALSE(exceptionPending());
    std::u16string out = toUtf16(g_env, s);
    g_env->DeleteLocalRef(s);
    g_env->DeleteLocalRef(array);
    return out;
}

// Names the thread that g_env belongs to. It uses only java.lang.Thread, so it works without the
// test class as well.
std::string JavaSide::currentThreadName() {
    jclass threadClass = g_env->FindClass("java/lang/Thread");
    jmethodID current = g_env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
    jmethodID getName = g_env->GetMethodID(threadClass, "getName", "()Ljava/lang/String;");
    jobject thread = g_env->CallStaticObjectMethod(threadClass, current);
    EXPECT_FALSE(exceptionPending());
    auto name = static_cast<jstring>(g_env->CallObjectMethod(thread, getName));
    EXPECT_FALSE(exceptionPending());
    std::string out = toAscii(toUtf16(g_env, name));
    g_env->DeleteLocalRef(name);
    g_env->DeleteLocalRef(thread);
    g_env->DeleteLocalRef(threadClass);
    return out;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment);
    // GoogleTest owns the environment object registered above and deletes it, so it must not be
    // freed here.
    return RUN_ALL_TESTS();
}
