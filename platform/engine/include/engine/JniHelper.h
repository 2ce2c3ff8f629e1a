#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#ifdef TINTFEUD_HAVE_JNI
#include <jni.h>
#endif

namespace engine {

// One argument of a static Java call: a Java int, boolean or String (made from UTF-8).
// A class rather than a bare variant so that a string literal never turns into a boolean.
class JniArg {
public:
    JniArg(int v) : value_(v) {}
    JniArg(bool v) : value_(v) {}
    JniArg(const char* v) : value_(std::string(v ? v : "")) {}
    JniArg(std::string v) : value_(std::move(v)) {}

    bool isInt() const { return std::holds_alternative<int>(value_); }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    int asInt() const { return std::get<int>(value_); }
    bool asBool() const { return std::get<bool>(value_); }
    const std::string& asString() const { return std::get<std::string>(value_); }

private:
    std::variant<int, bool, std::string> value_;
};

// What a stand-in answers: nothing (a void method), an int, a boolean or a text.
using JniValue = std::variant<std::monostate, int, bool, std::string>;

// How a call ended. Everything but Ok means the caller should use its own default.
enum class JniStatus {
    Ok,
    NoBackend,         // neither a Java VM nor a stand-in registry entry to call
    ClassNotFound,
    MethodNotFound,    // no such static method with that exact signature
    BadSignature,      // the signature is malformed, uses unsupported types or
                       // disagrees with the arguments or the kind of call
    JavaException,     // the method threw; the exception has been cleared
    NullResult,        // a String method returned null
    Failed,            // the VM refused (attach, out of memory, pending exception)
};

// Calls static methods of Java classes by class name ("com/example/Foo"), method name and
// JNI signature ("(IZLjava/lang/String;)V"). Parameters may be I, Z and
// Ljava/lang/String;; results V, I, Z and Ljava/lang/String;.
//
// Two back ends, chosen per call: when a Java VM has been given (the library was loaded by
// a JVM, or a test started one), calls go through JNI; otherwise they go to the native
// stand-ins the host registered under the same class, name and signature. Code above this
// layer therefore runs the same logic on a phone and on the desktop.
//
// Texts cross the boundary through UTF-16 (NewString / GetStringChars), not through
// NewStringUTF, whose "modified UTF-8" cannot carry characters outside the Basic
// Multilingual Plane; malformed UTF-8 becomes U+FFFD rather than undefined behaviour.
//
// Calls into Java may come from any thread; a thread that is not attached to the VM is
// attached on first use and detached again when it ends.
class JniHelper {
public:
    using StandIn = std::function<JniValue(const std::vector<JniArg>& args)>;

    static JniStatus call(const std::string& className, const std::string& methodName,
                          const std::string& signature, const std::vector<JniArg>& args,
                          JniValue* result);

    // Convenience forms: false / nullopt whenever call() does not return Ok.
    static bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                     const std::string& signature,
                                     std::initializer_list<JniArg> args = {});
    static std::optional<int> callStaticIntMethod(const std::string& className,
                                                  const std::string& methodName,
                                                  const std::string& signature,
                                                  std::initializer_list<JniArg> args = {});
    static std::optional<bool> callStaticBooleanMethod(const std::string& className,
                                                       const std::string& methodName,
                                                       const std::string& signature,
                                                       std::initializer_list<JniArg> args = {});
    // A Java null is no answer (nullopt), as distinct from an empty text.
    static std::optional<std::string> callStaticStringMethod(const std::string& className,
                                                             const std::string& methodName,
                                                             const std::string& signature,
                                                             std::initializer_list<JniArg> args = {});

    // Stand-ins, used while no Java VM is set. A stand-in's answer must match the
    // signature's result (monostate for V); otherwise the call reports BadSignature.
    static void registerStandIn(const std::string& className, const std::string& methodName,
                                const std::string& signature, StandIn fn);
    static void removeStandIns(const std::string& className);
    static void clearStandIns();

    // The Java VM (a JavaVM*), kept from JNI_OnLoad or set by a test that created one.
    // nullptr returns to the stand-ins.
    static void setJavaVM(void* vm);

    // Text conversion used on both sides of the boundary. Invalid input (malformed or
    // overlong UTF-8, encoded surrogates, unpaired UTF-16 surrogates) becomes U+FFFD.
    static std::u16string utf8ToUtf16(const std::string& utf8);
    static std::string utf16ToUtf8(const std::u16string& utf16);

#ifdef TINTFEUD_HAVE_JNI
    static JavaVM* getJavaVM();
    // The current thread's environment, attaching the thread when needed; nullptr without
    // a VM or when attaching fails.
    static JNIEnv* getEnv();
    // A new local Java string, or nullptr (with any exception cleared) on failure.
    static jstring newJavaString(JNIEnv* env, const std::string& utf8);
    // The UTF-8 text of a Java string; a null reference reads as "".
    static std::string jstringToString(JNIEnv* env, jstring str);
#endif
};

}  // namespace engine
