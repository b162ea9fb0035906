// A JNI environment of the tests' own: the four operations the bridge may use, each recording its
// call, over an object whose fields are a small table. Every other entry of the function table is
// null, so any other operation crashes the test.
#ifndef HOSTGAUGE_TESTS_FAKE_JNI_H
#define HOSTGAUGE_TESTS_FAKE_JNI_H

#include <jni.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace fakejni {

struct Field {
    std::string name;
    std::string signature;
    bool stored = false;
    float floatValue = 0;
    int64_t longValue = 0;
};

class Jvm {
   public:
    // The object's class declares these fields (name, signature).
    explicit Jvm(std::vector<Field> fields) : fields_(std::move(fields)) {
        memset(&table_, 0, sizeof table_);
        table_.GetObjectClass = &getObjectClass;
        table_.GetFieldID = &getFieldID;
        table_.SetFloatField = &setFloatField;
        table_.SetLongField = &setLongField;
        env_.env.functions = &table_;
        env_.owner = this;
    }
    Jvm(const Jvm&) = delete;
    Jvm& operator=(const Jvm&) = delete;

    JNIEnv* env() { return &env_.env; }
    jobject object() { return reinterpret_cast<jobject>(&object_); }
    const std::vector<std::string>& calls() const { return calls_; }
    // Runs before every JNI call is recorded.
    std::function<void()> beforeCall;

    const Field* field(const std::string& name) const {
        for (const Field& f : fields_) {
            if (f.name == name) return &f;
        }
        return nullptr;
    }

    static uint32_t bits(float f) {
        uint32_t b;
        memcpy(&b, &f, sizeof b);
        return b;
    }

   private:
    struct Env {
        JNIEnv_ env;  // first: a JNIEnv* points at the whole Env
        Jvm* owner;
    };

    static Jvm& of(JNIEnv* env) { return *reinterpret_cast<Env*>(env)->owner; }

    void record(std::string call) {
        if (beforeCall) beforeCall();
        calls_.push_back(std::move(call));
    }

    static jclass JNICALL getObjectClass(JNIEnv* env, jobject obj) {
        Jvm& jvm = of(env);
        jvm.record(std::string("GetObjectClass") + (obj == jvm.object() ? "" : " of a stranger"));
        return reinterpret_cast<jclass>(&jvm.class_);
    }

    static jfieldID JNICALL getFieldID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
        Jvm& jvm = of(env);
        jvm.record(std::string("GetFieldID ") + name + " " + sig +
                   (cls == reinterpret_cast<jclass>(&jvm.class_) ? "" : " on a stranger"));
        for (Field& f : jvm.fields_) {
            if (f.name == name && f.signature == sig) return reinterpret_cast<jfieldID>(&f);
        }
        return nullptr;  // a real JVM would now have NoSuchFieldError pending
    }

    static void JNICALL setFloatField(JNIEnv* env, jobject, jfieldID id, jfloat value) {
        Field& f = *reinterpret_cast<Field*>(id);
        of(env).record("SetFloatField " + f.name + " " + std::to_string(bits(value)));
        f.stored = true;
        f.floatValue = value;
    }

    static void JNICALL setLongField(JNIEnv* env, jobject, jfieldID id, jlong value) {
        Field& f = *reinterpret_cast<Field*>(id);
        of(env).record("SetLongField " + f.name + " " +
                       std::to_string(static_cast<long long>(value)));
        f.stored = true;
        f.longValue = value;
    }

    JNINativeInterface_ table_;
    Env env_;
    int object_ = 0;
    int class_ = 0;
    std::vector<Field> fields_;
    std::vector<std::string> calls_;
};

inline std::vector<Field> allFields() {
    return {{"cpu", "F"}, {"memTot", "J"}, {"memUsed", "J"}, {"memFree", "J"}};
}

inline std::vector<Field> without(const std::string& name) {
    std::vector<Field> fields;
    for (const Field& f : allFields()) {
        if (f.name != name) fields.push_back(f);
    }
    return fields;
}

}  // namespace fakejni

#endif
