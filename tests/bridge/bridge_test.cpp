// The JNI entry points with scripted probes and the tests' own JNI environment.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "probe.h"

extern "C" {
// Called here as plain C functions with the env and object of a `fakejni::Jvm`, so no real JVM has
// to run.
JNIEXPORT jfloat JNICALL Java_Vellaroska_GestoreNative_getCpuNative(JNIEnv*, jobject);
JNIEXPORT jlong JNICALL Java_Vellaroska_GestoreNative_getMemNative(JNIEnv*, jobject);
}

namespace {

// What the scripted probes deliver, and what they saw.
struct Script {
    float cpu = 0;
    // When false, the probe leaves the counters as it found them, and the totals that reach Java
    // are then the caller's own presets.
    bool writeCounters = true;
    MemCounter counters[3] = {0, 0, 0};  // written to total, used, free
    MemCounter result = 0;
    // Starts at a value the check for 0 rejects, so that check cannot pass on counters no probe
    // has looked at.
    MemCounter seen[3] = {-9, -9, -9};  // the counters as the probe found them
    std::vector<std::string>* calls = nullptr;
} script;

}  // namespace

extern "C" float getCpuState(void) {
    if (script.calls != nullptr) script.calls->push_back("probe");
    return script.cpu;
}

extern "C" MemCounter getMemState(MemCounter* total, MemCounter* used, MemCounter* free) {
    if (script.calls != nullptr) script.calls->push_back("probe");
    // Read before the writes below, which would otherwise hide what the caller had preset.
    script.seen[0] = *total;
    script.seen[1] = *used;
    script.seen[2] = *free;
    if (script.writeCounters) {
        *total = script.counters[0];
        *used = script.counters[1];
        *free = script.counters[2];
    }
    // Independent of `counters[2]`, so a case can make the two differ and show which one the
    // caller uses.
    return script.result;
}

namespace {

using fakejni::Jvm;
using Calls = std::vector<std::string>;

// Every JNI call must come after the probe has returned.
void watchOrder(Jvm& jvm, Calls& probeCalls) {
    probeCalls.clear();
    script.calls = &probeCalls;
    // The whole list is compared at each JNI call, so a second run of the probe fails as well as a
    // late one.
    jvm.beforeCall = [&probeCalls] {
        EXPECT_EQ(probeCalls, Calls{"probe"}) << "a JNI call before the probe returned";
    };
}

TEST(Bridge, ProcessorReadingIsStoredAndReturnedUnchanged) {
    // The last value is 1 plus the smallest float step, which differs from 1 only in its lowest
    // bit: any rounding on the way would show.
    for (float reading : {0.1f, 15.5f, -1.0f, 0.0f, 1234.5678f, std::nextafter(1.0f, 2.0f)}) {
        Jvm jvm(fakejni::allFields());
        Calls probe;
        watchOrder(jvm, probe);
        script.cpu = reading;
        const float returned = Java_Vellaroska_GestoreNative_getCpuNative(jvm.env(), jvm.object());
        // Bit patterns are compared because == on floats cannot tell 0.0 from -0.0. The fake
        // records the same form: 15.5 appears as "SetFloatField cpu 1098383360".
        EXPECT_EQ(Jvm::bits(returned), Jvm::bits(reading));
        EXPECT_EQ(jvm.calls(), (Calls{"GetObjectClass", "GetFieldID cpu F",
                                      "SetFloatField cpu " + std::to_string(Jvm::bits(reading))}));
        EXPECT_EQ(probe, Calls{"probe"});
    }
}

// The fake returns a null field ID here. A real JVM would have an error pending, so no store may
// follow the lookup, yet the reading is still returned.
TEST(Bridge, MissingCpuFieldEndsTheCallWithTheReading) {
    Jvm jvm(fakejni::without("cpu"));
    script.cpu = 42.25f;
    EXPECT_EQ(Java_Vellaroska_GestoreNative_getCpuNative(jvm.env(), jvm.object()), 42.25f);
    EXPECT_EQ(jvm.calls(), (Calls{"GetObjectClass", "GetFieldID cpu F"}));
}

struct MemCase {
    const char* name;
    bool write;
    MemCounter counters[3];
    MemCounter result;
    // The last figure is also the expected return value, and it follows `result`, not
    // `counters[2]`.
    long long stored[3];  // memTot, memUsed, memFree as Java receives them
};

TEST(Bridge, MemoryFiguresAreWidenedWithSign) {
    // Widening a 32-bit counter without its sign would turn -1 into 4294967295 and INT32_MIN into
    // 2147483648; the negative rows catch that.
    const MemCase cases[] = {
        {"plain figures", true, {300, 120, 180}, 180, {300, 120, 180}},
        {"free comes from the result, not the counter",
         true,
         {300, 120, 999},
         180,
         {300, 120, 180}},
        {"failure value -1 stays -1", false, {0, 0, 0}, -1, {0, 0, -1}},
        {"top bit set reads negative",
         true,
         {INT32_MIN, -1, INT32_MIN},
         INT32_MIN,
         {INT32_MIN, -1, INT32_MIN}},
        {"nothing written, result 0", false, {0, 0, 0}, 0, {0, 0, 0}},
        {"the extremes of the platform's counter arrive whole",
         true,
         {std::numeric_limits<MemCounter>::min(), std::numeric_limits<MemCounter>::max(), 0},
         std::numeric_limits<MemCounter>::min(),
         {std::numeric_limits<MemCounter>::min(), std::numeric_limits<MemCounter>::max(),
          std::numeric_limits<MemCounter>::min()}},
        {"largest 32-bit figures",
         true,
         {INT32_MAX, INT32_MAX, INT32_MAX},
         INT32_MAX,
         {INT32_MAX, INT32_MAX, INT32_MAX}},
    };
    for (const MemCase& c : cases) {
        Jvm jvm(fakejni::allFields());
        Calls probe;
        watchOrder(jvm, probe);
        script.writeCounters = c.write;
        for (int i = 0; i < 3; ++i) script.counters[i] = c.counters[i];
        script.result = c.result;
        const jlong returned = Java_Vellaroska_GestoreNative_getMemNative(jvm.env(), jvm.object());
        EXPECT_EQ(returned, c.stored[2]) << c.name;
        // The order matters too: each field is looked up and stored before the next lookup.
        EXPECT_EQ(
            jvm.calls(),
            (Calls{"GetObjectClass", "GetFieldID memTot J",
                   "SetLongField memTot " + std::to_string(c.stored[0]), "GetFieldID memUsed J",
                   "SetLongField memUsed " + std::to_string(c.stored[1]), "GetFieldID memFree J",
                   "SetLongField memFree " + std::to_string(c.stored[2])}))
            << c.name;
        // With `write` false these presets are what gets stored: the failure row expects 0, 0 and
        // -1.
        for (MemCounter seen : script.seen)
            EXPECT_EQ(seen, 0) << c.name << ": counters preset to 0";
    }
    // `script` is shared by all tests in this program, so the default is put back.
    script.writeCounters = true;
}

// Fields stored before the missing one keep their values: without memUsed, memTot has already
// received 300. The return value stays 180 in every case.
TEST(Bridge, MissingMemoryFieldEndsTheCallAtOnce) {
    script.writeCounters = true;
    script.counters[0] = 300;
    script.counters[1] = 120;
    script.counters[2] = 180;
    script.result = 180;
    struct Case {
        const char* missing;
        Calls calls;
    };
    const Case cases[] = {
        {"memTot", {"GetObjectClass", "GetFieldID memTot J"}},
        {"memUsed",
         {"GetObjectClass", "GetFieldID memTot J", "SetLongField memTot 300",
          "GetFieldID memUsed J"}},
        {"memFree",
         {"GetObjectClass", "GetFieldID memTot J", "SetLongField memTot 300",
          "GetFieldID memUsed J", "SetLongField memUsed 120", "GetFieldID memFree J"}},
    };
    for (const Case& c : cases) {
        Jvm jvm(fakejni::without(c.missing));
        EXPECT_EQ(Java_Vellaroska_GestoreNative_getMemNative(jvm.env(), jvm.object()), 180)
            << c.missing;
        EXPECT_EQ(jvm.calls(), c.calls) << c.missing;
    }
}

}  // namespace
