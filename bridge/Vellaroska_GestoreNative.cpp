// JNI entry points of Vellaroska.GestoreNative. The probe runs first; the object is touched only
// once the reading is complete. Nothing is cached: classes can be redefined or unloaded between
// calls, and every lookup is cheap next to the reading itself.
#include <jni.h>

#include "probe.h"

namespace {

// False when the field is missing; the lookup's NoSuchFieldError is then pending for the caller.
bool storeLong(JNIEnv* env, jobject self, jclass cls, const char* name, MemCounter value) {
    jfieldID id = env->GetFieldID(cls, name, "J");
    if (id == nullptr) return false;
    env->SetLongField(self, id, static_cast<jlong>(value));  // sign-extends: -1 stays -1
    return true;
}

}  // namespace

extern "C" JNIEXPORT jfloat JNICALL Java_Vellaroska_GestoreNative_getCpuNative(JNIEnv* env,
                                                                               jobject self) {
    const jfloat reading = getCpuState();
    jclass cls = env->GetObjectClass(self);
    jfieldID id = env->GetFieldID(cls, "cpu", "F");
    if (id == nullptr) return reading;
    env->SetFloatField(self, id, reading);
    return reading;
}

extern "C" JNIEXPORT jlong JNICALL Java_Vellaroska_GestoreNative_getMemNative(JNIEnv* env,
                                                                              jobject self) {
    MemCounter total = 0;
    MemCounter used = 0;
    MemCounter free = 0;
    free = getMemState(&total, &used, &free);
    jclass cls = env->GetObjectClass(self);
    if (storeLong(env, self, cls, "memTot", total) && storeLong(env, self, cls, "memUsed", used)) {
        storeLong(env, self, cls, "memFree", free);
    }
    return static_cast<jlong>(free);
}
