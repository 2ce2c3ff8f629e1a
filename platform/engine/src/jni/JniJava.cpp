// The JNI back end. It uses only the VM's function tables, so the engine never links
// libjvm: on a phone the library is loaded by the VM, and a test links it itself.
#ifdef TINTFEUD_HAVE_JNI

#include <climits>
#include <mutex>
#include <unordered_map>

#include "engine/JniHelper.h"
#include "jni/JniInternal.h"

namespace engine {

namespace {

// Detaches, at thread exit, a thread that this helper attached; threads the VM owns are
// left alone. An attached thread that dies without detaching would keep the VM from
// shutting down.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm && vm == JniHelper::getJavaVM()) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;

// Global references to classes already found. Besides saving the lookups, this lets a
// thread attached from native code use a class that a thread with the application's class
// loader found first.
struct ClassCache {
    std::mutex mutex;
    std::unordered_map<std::string, jclass> classes;
};

ClassCache& classCache() {
    static ClassCache cache;
    return cache;
}

jclass findClass(JNIEnv* env, const std::string& name) {
    ClassCache& cache = classCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.classes.find(name);
        if (it != cache.classes.end()) return it->second;
    }
    jclass local = env->FindClass(name.c_str());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    if (!local) return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!global) {
        env->ExceptionClear();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto inserted = cache.classes.emplace(name, global);
    if (!inserted.second) {
        env->DeleteGlobalRef(global);  // another thread was quicker
        return inserted.first->second;
    }
    return global;
}

struct LocalFrame {
    JNIEnv* env;
    ~LocalFrame() { env->PopLocalFrame(nullptr); }
};

}  // namespace

namespace jni_detail {

void forgetJavaClasses() {
    // The references belong to the previous VM, which may be gone; they cannot be deleted
    // through it safely, so they are only dropped.
    ClassCache& cache = classCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.classes.clear();
}

JniStatus callJava(const std::string& className, const std::string& methodName,
                   const std::string& signature, const MethodSignature& parsed,
                   const std::vector<JniArg>& args, JniValue* result) {
    JNIEnv* env = JniHelper::getEnv();
    if (!env) return JniStatus::Failed;
    // An exception pending from elsewhere is not ours to clear, and no JNI call may be
    // made over it.
    if (env->ExceptionCheck()) return JniStatus::Failed;
    // Every local reference made below goes with the frame; an attached native thread has
    // no Java frame that would free them.
    if (env->PushLocalFrame(static_cast<jint>(args.size()) + 4) != 0) {
        env->ExceptionClear();
        return JniStatus::Failed;
    }
    LocalFrame frame{env};

    jclass cls = findClass(env, className);
    if (!cls) return JniStatus::ClassNotFound;
    jmethodID method = env->GetStaticMethodID(cls, methodName.c_str(), signature.c_str());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return JniStatus::MethodNotFound;
    }
    if (!method) return JniStatus::MethodNotFound;

    std::vector<jvalue> values(args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        switch (parsed.params[k]) {
            case JavaType::Int: values[k].i = args[k].asInt(); break;
            case JavaType::Boolean: values[k].z = args[k].asBool() ? JNI_TRUE : JNI_FALSE; break;
            case JavaType::String: {
                jstring s = JniHelper::newJavaString(env, args[k].asString());
                if (!s) return JniStatus::Failed;
                values[k].l = s;
                break;
            }
            case JavaType::Void: return JniStatus::BadSignature;
        }
    }
    const jvalue* argv = values.empty() ? nullptr : values.data();

    JniValue answer;
    jobject object = nullptr;
    switch (parsed.result) {
        case JavaType::Void: env->CallStaticVoidMethodA(cls, method, argv); break;
        case JavaType::Int: answer = static_cast<int>(env->CallStaticIntMethodA(cls, method, argv)); break;
        case JavaType::Boolean:
            answer = env->CallStaticBooleanMethodA(cls, method, argv) != JNI_FALSE;
            break;
        case JavaType::String: object = env->CallStaticObjectMethodA(cls, method, argv); break;
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return JniStatus::JavaException;
    }
    if (parsed.result == JavaType::String) {
        if (!object) return JniStatus::NullResult;
        answer = JniHelper::jstringToString(env, static_cast<jstring>(object));
    }
    if (result) *result = std::move(answer);
    return JniStatus::Ok;
}

}  // namespace jni_detail

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = getJavaVM();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) return nullptr;
#ifdef __ANDROID__
    rc = vm->AttachCurrentThread(&env, nullptr);
#else
    rc = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
    if (rc != JNI_OK) return nullptr;
    t_attachment.vm = vm;
    return env;
}

jstring JniHelper::newJavaString(JNIEnv* env, const std::string& utf8) {
    if (!env) return nullptr;
    const std::u16string text = utf8ToUtf16(utf8);
    if (text.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is a UTF-16 unit");
    jstring s = env->NewString(reinterpret_cast<const jchar*>(text.data()),
                               static_cast<jsize>(text.size()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return s;
}

std::string JniHelper::jstringToString(JNIEnv* env, jstring str) {
    if (!env || !str) return "";
    const jsize length = env->GetStringLength(str);
    std::u16string text(static_cast<size_t>(length), u'\0');
    if (length > 0) env->GetStringRegion(str, 0, length, reinterpret_cast<jchar*>(&text[0]));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "";
    }
    return utf16ToUtf8(text);
}

}  // namespace engine

#endif  // TINTFEUD_HAVE_JNI
