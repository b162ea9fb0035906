// hostgauge.dll loaded the way a JVM loads it, called with a JNI environment of the tests' own.
// Standin.*: with the stand-in pdh.dll (WINEDLLOVERRIDES=pdh=n). Wine.*: with wine's own.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fake_jni.h"

namespace {

using fakejni::Jvm;
using Calls = std::vector<std::string>;

// On x86 these types must carry the right calling convention, because the callee removes the
// arguments and a mismatch would unbalance the stack.
typedef jfloat(JNICALL* CpuEntry)(JNIEnv*, jobject);
typedef jlong(JNICALL* MemEntry)(JNIEnv*, jobject);
typedef void(WINAPI* ScriptFn)(int);
typedef const char*(WINAPI* LogFn)();

// A failed load leaves the module and both entries null, so Library::SetUp can check each one
// before a test calls through it.
struct Dll {
    HMODULE module = nullptr;
    CpuEntry cpu = nullptr;
    MemEntry mem = nullptr;
};

// The names a JVM resolves: stdcall-decorated on x86, plain on x64.
#ifdef _WIN64
#define JNI_NAME(method) "Java_Vellaroska_GestoreNative_" method
#else
// The 8 is the argument size in bytes: the environment and object pointers, 4 each on x86.
#define JNI_NAME(method) "_Java_Vellaroska_GestoreNative_" method "@8"
#endif

// Loaded from the test's own folder, as a JVM loads it.
const Dll& dll() {
    // The static runs its initializer on the first call only, so all tests share one loaded
    // module, which is never freed here.
    static Dll d = [] {
        Dll r;
        r.module = LoadLibraryA("hostgauge.dll");
        if (r.module != nullptr) {
            r.cpu = reinterpret_cast<CpuEntry>(GetProcAddress(r.module, JNI_NAME("getCpuNative")));
            r.mem = reinterpret_cast<MemEntry>(GetProcAddress(r.module, JNI_NAME("getMemNative")));
        }
        return r;
    }();
    return d;
}

// Only the difference of two results means anything, since the counter's starting point is
// arbitrary.
double seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

class Library : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NE(dll().module, nullptr) << "LoadLibrary failed: " << GetLastError();
        ASSERT_NE(dll().cpu, nullptr);
        ASSERT_NE(dll().mem, nullptr);
    }
    // The clock brackets the native call alone, so elapsed includes the probe's pauses but not the
    // setup of the Jvm.
    float cpuReading(Jvm& jvm, double* elapsed) {
        const double t0 = seconds();
        const float r = dll().cpu(jvm.env(), jvm.object());
        *elapsed = seconds() - t0;
        return r;
    }
};

class Standin : public Library {
   protected:
    void SetUp() override {
        // This must come first: loading hostgauge.dll is what brings its import pdh.dll into the
        // process, where GetModuleHandleA can then find it without loading anything.
        Library::SetUp();
        HMODULE pdh = GetModuleHandleA("pdh.dll");
        ASSERT_NE(pdh, nullptr);
        script_ = reinterpret_cast<ScriptFn>(GetProcAddress(pdh, "standinScript"));
        log_ = reinterpret_cast<LogFn>(GetProcAddress(pdh, "standinLog"));
        ASSERT_NE(script_, nullptr) << "wine's own pdh.dll is loaded, not the stand-in";
    }
    // One reading under the script; JNI calls must come only once the query is closed.
    float reading(int script, Jvm& jvm, double* elapsed) {
        // Choosing a script also clears the log and the pass count, so each reading starts at pass
        // one and the log covers that reading alone.
        script_(script);
        jvm.beforeCall = [this] {
            const std::string log = log_();
            // The size is tested first because size() - 6 is unsigned and would wrap on a shorter
            // log. The six characters are "close" and its newline.
            EXPECT_TRUE(log.size() >= 6 && log.compare(log.size() - 6, 6, "close\n") == 0)
                << "a JNI call before the probe returned; pdh calls so far:\n"
                << log;
        };
        return cpuReading(jvm, elapsed);
    }
    std::string log() const { return log_(); }
    ScriptFn script_ = nullptr;
    LogFn log_ = nullptr;
};

// 0x200 is PDH_FMT_DOUBLE, and "no-type" records that the probe passes null for the type pointer.
// kQuery is built from this string, so it must stay defined first.
const std::string kPass = "collect\nformat 0x200 no-type\n";
const std::string kQuery = "open real-time 0\nadd-english \\Processor(0)\\% Processor Time 0\n" +
                           kPass + kPass + kPass + "close\n";

TEST_F(Standin, ThirdPassValueIsReturnedAndStored) {
    Jvm jvm(fakejni::allFields());
    double elapsed;
    const float r = reading(0, jvm, &elapsed);
    // The script fails pass one, gives 22.5 on pass two and 33.25 on pass three. 33.25 is exact in
    // binary, so comparing for equality is sound.
    EXPECT_EQ(r, 33.25f);
    EXPECT_EQ(log(), kQuery) << "one query, the English path, three passes";
    EXPECT_EQ(jvm.calls(), (Calls{"GetObjectClass", "GetFieldID cpu F",
                                  "SetFloatField cpu " + std::to_string(Jvm::bits(33.25f))}));
    // Three pauses of 200 ms make 0.6 s, the last one coming after the final pass.
    EXPECT_GE(elapsed, 0.6);
}

TEST_F(Standin, SecondPassValueWhenTheThirdWritesNothing) {
    Jvm jvm(fakejni::allFields());
    double elapsed;
    // Script 1 fails the third pass without touching the value. The probe reuses one structure for
    // all passes, so 22.5 from pass two survives.
    EXPECT_EQ(reading(1, jvm, &elapsed), 22.5f);
    EXPECT_EQ(log(), kQuery);
}

TEST_F(Standin, ZeroAfterThreePausesWhenTheCounterCannotBeAdded) {
    Jvm jvm(fakejni::allFields());
    double elapsed;
    // The counter handle stays null, so each format call is rejected before it writes, and the
    // zero-initialized value is returned.
    EXPECT_EQ(reading(2, jvm, &elapsed), 0.0f);
    EXPECT_EQ(log(), kQuery) << "every step still runs";
    EXPECT_GE(elapsed, 0.6);
}

TEST_F(Standin, CounterValueIsRoundedOnceToAFloat) {
    Jvm jvm(fakejni::allFields());
    double elapsed;
    const float r = reading(3, jvm, &elapsed);
    // 0.1 has no exact binary form, so the double must be narrowed to float. Comparing bits shows
    // that the returned and stored values are the same float.
    EXPECT_EQ(Jvm::bits(r), Jvm::bits(static_cast<float>(0.1)));
    EXPECT_EQ(Jvm::bits(jvm.field("cpu")->floatValue), Jvm::bits(r));
}

TEST_F(Standin, MissingCpuFieldEndsTheCall) {
    Jvm jvm(fakejni::without("cpu"));
    double elapsed;
    EXPECT_EQ(reading(0, jvm, &elapsed), 33.25f);
    // The failed lookup stops the call before SetFloatField, yet the reading is still returned.
    EXPECT_EQ(jvm.calls(), (Calls{"GetObjectClass", "GetFieldID cpu F"}));
}

// Open handles of this process. Wine's GetProcessHandleCount always answers 0, so the handle
// values are probed one by one instead (they are small multiples of 4 there).
DWORD handleCount() {
    DWORD n = 0;
    // Probes 4 to 65532, which is 16383 values; a handle above that range would not be counted.
    for (uintptr_t h = 4; h < (1u << 16); h += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++n;
    }
    return n;
}

TEST_F(Standin, ManyReadingsLeaveNoHandleBehind) {
    // The count must see a handle at all, or the comparison below would prove nothing.
    const DWORD base = handleCount();
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(handleCount(), base + 1) << "the handle count does not follow handles";
    CloseHandle(probe);

    // One memory call runs before the baseline, so anything opened once on first use is not
    // mistaken for a leak.
    Jvm warm(fakejni::allFields());
    dll().mem(warm.env(), warm.object());
    const DWORD before = handleCount();
    long wrong = 0;
    for (int i = 0; i < 200; ++i) {
        Jvm jvm(fakejni::allFields());
        const jlong free = dll().mem(jvm.env(), jvm.object());
        if (free <= 0 || jvm.field("memFree")->longValue != free) ++wrong;
    }
    // Each processor reading takes at least 0.6 s, so these ten add 6 s or more; memory readings
    // have no pause and can run 200 times.
    for (int i = 0; i < 10; ++i) {
        Jvm jvm(fakejni::allFields());
        double elapsed;
        if (reading(0, jvm, &elapsed) != 33.25f) ++wrong;
    }
    const DWORD after = handleCount();
    printf("200 memory and 10 processor readings: %ld wrong, handles %lu before, %lu after\n",
           wrong, static_cast<unsigned long>(before), static_cast<unsigned long>(after));
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(after, before);
}

// MemTotal of /proc/meminfo in bytes: wine reads the same kernel.
long long hostMemTotal() {
    FILE* f = fopen("Z:\\proc\\meminfo", "r");
    if (f == nullptr) return -1;
    char line[256];
    // If no line matches, the result is -1024, and if the file cannot be opened it is -1. Callers
    // must therefore test for a positive result, not for one error value.
    long long kib = -1;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (sscanf(line, "MemTotal: %lld kB", &kib) == 1) break;
    }
    fclose(f);
    return kib * 1024;
}

// Needs no script or log, so it uses the base checks unchanged and works with whichever pdh.dll is
// loaded.
class Wine : public Library {};

TEST_F(Wine, ProcessorReadingReturnsAPercentage) {
    Jvm jvm(fakejni::allFields());
    double elapsed;
    const float r = cpuReading(jvm, &elapsed);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 100.0f);
    EXPECT_EQ(Jvm::bits(jvm.field("cpu")->floatValue), Jvm::bits(r));
    EXPECT_GE(elapsed, 0.6);
}

TEST_F(Wine, MemoryIsBytesOfPhysicalMemory) {
    Jvm jvm(fakejni::allFields());
    const jlong free = dll().mem(jvm.env(), jvm.object());
    const long long total = jvm.field("memTot")->longValue;
    const long long expected = hostMemTotal();
    ASSERT_GT(expected, 0) << "cannot read /proc/meminfo";
    // Allows the two totals to differ by up to 1 MiB either way.
    EXPECT_LE(llabs(total - expected), 1 << 20) << total << " vs " << expected;
    EXPECT_EQ(jvm.field("memFree")->longValue, free);
    EXPECT_EQ(jvm.field("memUsed")->longValue, total - free);
    EXPECT_GT(free, 0);
    // Each field is looked up and stored before the next lookup, in the order total, used, free.
    EXPECT_EQ(jvm.calls(),
              (Calls{"GetObjectClass", "GetFieldID memTot J",
                     "SetLongField memTot " + std::to_string(total), "GetFieldID memUsed J",
                     "SetLongField memUsed " + std::to_string(total - free), "GetFieldID memFree J",
                     "SetLongField memFree " + std::to_string(free)}));
}

TEST_F(Wine, MissingMemoryFieldEndsTheCallWithEarlierFieldsStored) {
    Jvm jvm(fakejni::without("memUsed"));
    const jlong free = dll().mem(jvm.env(), jvm.object());
    EXPECT_GT(free, 0);
    // The four calls are the class lookup, the lookup and store of memTot, and the failed lookup
    // of memUsed. memFree comes later, so it is never reached, though its value is still returned.
    ASSERT_EQ(jvm.calls().size(), 4u);
    EXPECT_EQ(jvm.calls()[3], "GetFieldID memUsed J");
    EXPECT_TRUE(jvm.field("memTot")->stored);
    EXPECT_FALSE(jvm.field("memFree")->stored);
}

}  // namespace
