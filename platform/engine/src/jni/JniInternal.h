#pragma once
#include <string>
#include <vector>

#include "engine/JniHelper.h"

namespace engine::jni_detail {

enum class JavaType { Void, Int, Boolean, String };

struct MethodSignature {
    std::vector<JavaType> params;
    JavaType result = JavaType::Void;
};

// False for anything outside the small set of types the bridge passes.
bool parseSignature(const std::string& signature, MethodSignature& out);

#ifdef TINTFEUD_HAVE_JNI
JniStatus callJava(const std::string& className, const std::string& methodName,
                   const std::string& signature, const MethodSignature& parsed,
                   const std::vector<JniArg>& args, JniValue* result);
// Drops cached class references that belong to a VM no longer in use.
void forgetJavaClasses();
#endif

}  // namespace engine::jni_detail
