#pragma once
#include <jni.h>

#include <string>

// The one Java VM of a bridge test process, started before the first test with the class
// path the executable was built for, and given to the engine's JNI helper.
class TestJvm {
public:
    static JavaVM* vm();
    // The environment of the thread that started the VM.
    static JNIEnv* env();
    // The test class com.Vexmoor.ObjCalls, or nullptr when the class path lacks it.
    static jclass objCalls();
    // Complaints of the VM's JNI checks (-Xcheck:jni) so far.
    static int jniWarnings();
};

// Plain JNI access to the Java test class, independent of the helper under test: scripts
// its answers and reads what it recorded.
class JavaSide {
public:
    static void reset();
    static void setInt(const char* field, int value);
    static void setString(const char* field, const std::u16string& value);
    static void setNull(const char* field);
    static void throwFrom(const char* method);
    static std::string takeCalls();
    static std::string takeThreads();
    static int liveThreadCount();
    // Calls a static void or String method without arguments; the String is returned as
    // UTF-16 units. A Java exception fails the current test.
    static void callVoid(const char* method);
    static std::u16string callString(const char* method);
    static std::u16string decodeUtf8(const std::string& bytes);
    static std::string currentThreadName();
    // True (and cleared, failing the test) when an exception is pending on this thread.
    static bool exceptionPending();
};
