#include "engine/JniHelper.h"

#include <atomic>
#include <map>
#include <mutex>
#include <tuple>

#include "jni/JniInternal.h"

namespace engine {

namespace jni_detail {

// Understands int, boolean and String, plus void as a result: "(ILjava/lang/String;)V" gives Int
// and String with the result Void. Other types, such as in "(J)V", fail. After false, out may hold
// the parameters read so far.
bool parseSignature(const std::string& signature, MethodSignature& out) {
    static const std::string kString = "Ljava/lang/String;";
    out = MethodSignature{};
    if (signature.empty() || signature[0] != '(') return false;
    size_t i = 1;
    // Reads one type at i and moves i past it only on success.
    auto readType = [&](bool allowVoid, JavaType& type) {
        if (i >= signature.size()) return false;
        switch (signature[i]) {
            case 'I': type = JavaType::Int; ++i; return true;
            case 'Z': type = JavaType::Boolean; ++i; return true;
            case 'V':
                if (!allowVoid) return false;
                type = JavaType::Void;
                ++i;
                return true;
            case 'L':
                // Compares the full name with its semicolon, so any other class is refused.
                if (signature.compare(i, kString.size(), kString) != 0) return false;
                type = JavaType::String;
                i += kString.size();
                return true;
            default: return false;
        }
    };
    while (i < signature.size() && signature[i] != ')') {
        JavaType t;
        if (!readType(false, t)) return false;
        out.params.push_back(t);
    }
    // The text ended before the closing bracket.
    if (i >= signature.size()) return false;
    ++i;  // ')'
    if (!readType(true, out.result)) return false;
    // Anything after the result type makes the signature invalid, as in "(I)VV".
    return i == signature.size();
}

}  // namespace jni_detail

namespace {

using jni_detail::JavaType;
using jni_detail::MethodSignature;

// Kept as a void pointer, so it needs no JNI types in builds without them.
std::atomic<void*> g_javaVm{nullptr};

using StandInKey = std::tuple<std::string, std::string, std::string>;

// The mutex guards the table. The map is ordered with the class name first, so the entries of one
// class lie together, which callStandIn relies on.
struct StandIns {
    std::mutex mutex;
    std::map<StandInKey, JniHelper::StandIn> table;
};

StandIns& standIns() {
    static StandIns instance;
    return instance;
}

// Count, order and kind must all agree: "(IZ)V" takes an int and then a bool, and a bool in place
// of the int is refused.
bool argsMatch(const MethodSignature& sig, const std::vector<JniArg>& args) {
    if (sig.params.size() != args.size()) return false;
    for (size_t k = 0; k < args.size(); ++k) {
        switch (sig.params[k]) {
            case JavaType::Int:
                if (!args[k].isInt()) return false;
                break;
            case JavaType::Boolean:
                if (!args[k].isBool()) return false;
                break;
            case JavaType::String:
                if (!args[k].isString()) return false;
                break;
            case JavaType::Void: return false;
        }
    }
    return true;
}

// An empty value, std::monostate, is what a void method has to answer.
bool valueMatches(JavaType type, const JniValue& v) {
    switch (type) {
        case JavaType::Void: return std::holds_alternative<std::monostate>(v);
        case JavaType::Int: return std::holds_alternative<int>(v);
        case JavaType::Boolean: return std::holds_alternative<bool>(v);
        case JavaType::String: return std::holds_alternative<std::string>(v);
    }
    return false;
}

// Finds the function under the lock and runs a copy of it outside. The result is written only on
// Ok.
JniStatus callStandIn(const std::string& className, const std::string& methodName,
                      const std::string& signature, const MethodSignature& parsed,
                      const std::vector<JniArg>& args, JniValue* result) {
    JniHelper::StandIn fn;
    {
        StandIns& s = standIns();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.table.empty()) return JniStatus::NoBackend;
        auto it = s.table.find(StandInKey{className, methodName, signature});
        if (it == s.table.end()) {
            // Tell a missing class from a missing method, as a JVM would.
            auto first = s.table.lower_bound(StandInKey{className, "", ""});
            // A key with empty method and signature sorts before the real entries of its class, so
            // the search lands on the first of them. If it lands on another class or the end, this
            // class has none.
            if (first == s.table.end() || std::get<0>(first->first) != className) {
                return JniStatus::ClassNotFound;
            }
            return JniStatus::MethodNotFound;
        }
        fn = it->second;  // called outside the lock so a stand-in may call back in
    }
    JniValue answer = fn(args);
    if (!valueMatches(parsed.result, answer)) return JniStatus::BadSignature;
    if (result) *result = std::move(answer);
    return JniStatus::Ok;
}

// Runs a call whose result must be of the given kind.
JniStatus callExpecting(JavaType expected, const std::string& className,
                        const std::string& methodName, const std::string& signature,
                        const std::vector<JniArg>& args, JniValue* result) {
    // Checked before the call, so a wrapper used with the wrong result type fails without running
    // the method.
    MethodSignature parsed;
    if (!jni_detail::parseSignature(signature, parsed) || parsed.result != expected) {
        return JniStatus::BadSignature;
    }
    return JniHelper::call(className, methodName, signature, args, result);
}

}  // namespace

JniStatus JniHelper::call(const std::string& className, const std::string& methodName,
                          const std::string& signature, const std::vector<JniArg>& args,
                          JniValue* result) {
    MethodSignature parsed;
    if (!jni_detail::parseSignature(signature, parsed) || !argsMatch(parsed, args)) {
        return JniStatus::BadSignature;
    }
#ifdef TINTFEUD_HAVE_JNI
    if (g_javaVm.load()) {
        return jni_detail::callJava(className, methodName, signature, parsed, args, result);
    }
#endif
    return callStandIn(className, methodName, signature, parsed, args, result);
}

// False covers each kind of failure; use call to learn which one it was.
bool JniHelper::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                     const std::string& signature,
                                     std::initializer_list<JniArg> args) {
    return callExpecting(JavaType::Void, className, methodName, signature, args, nullptr) ==
           JniStatus::Ok;
}

// An empty optional means the call failed, so a returned 0 is a real answer. The other typed
// wrappers work the same way.
std::optional<int> JniHelper::callStaticIntMethod(const std::string& className,
                                                  const std::string& methodName,
                                                  const std::string& signature,
                                                  std::initializer_list<JniArg> args) {
    JniValue v;
    if (callExpecting(JavaType::Int, className, methodName, signature, args, &v) != JniStatus::Ok) {
        return std::nullopt;
    }
    return std::get<int>(v);
}

std::optional<bool> JniHelper::callStaticBooleanMethod(const std::string& className,
                                                       const std::string& methodName,
                                                       const std::string& signature,
                                                       std::initializer_list<JniArg> args) {
    JniValue v;
    if (callExpecting(JavaType::Boolean, className, methodName, signature, args, &v) !=
        JniStatus::Ok) {
        return std::nullopt;
    }
    return std::get<bool>(v);
}

std::optional<std::string> JniHelper::callStaticStringMethod(const std::string& className,
                                                             const std::string& methodName,
                                                             const std::string& signature,
                                                             std::initializer_list<JniArg> args) {
    JniValue v;
    if (callExpecting(JavaType::String, className, methodName, signature, args, &v) !=
        JniStatus::Ok) {
        return std::nullopt;
    }
    return std::get<std::string>(std::move(v));
}

// Replaces an entry with the same three names; an empty function removes it. Overloads differ in
// signature and are kept apart.
void JniHelper::registerStandIn(const std::string& className, const std::string& methodName,
                                const std::string& signature, StandIn fn) {
    StandIns& s = standIns();
    std::lock_guard<std::mutex> lock(s.mutex);
    StandInKey key{className, methodName, signature};
    if (fn) {
        s.table[key] = std::move(fn);
    } else {
        s.table.erase(key);
    }
}

void JniHelper::removeStandIns(const std::string& className) {
    StandIns& s = standIns();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.table.begin(); it != s.table.end();) {
        // erase returns the next entry, so the loop does not step from a removed one.
        it = std::get<0>(it->first) == className ? s.table.erase(it) : std::next(it);
    }
}

// Afterwards calls that reach the table report NoBackend until something is registered again.
void JniHelper::clearStandIns() {
    StandIns& s = standIns();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.table.clear();
}

void JniHelper::setJavaVM(void* vm) {
    void* old = g_javaVm.exchange(vm);
#ifdef TINTFEUD_HAVE_JNI
    if (old != vm) jni_detail::forgetJavaClasses();
#else
    (void)old;
#endif
}

#ifdef TINTFEUD_HAVE_JNI
JavaVM* JniHelper::getJavaVM() { return static_cast<JavaVM*>(g_javaVm.load()); }
#endif

}  // namespace engine
