// A host that defines functions the library defines or calls, as any executable or globally
// loaded library may. Run with the sample listings mounted (15.5; 300, 120, 180).
//  - its own getCpuState and getMemState: the library's entry points and esegui must still reach
//    the library's probes;
//  - its own posix_spawn, passing the call on: every child must be asked for with
//    POSIX_SPAWN_USEVFORK (an implementation that honours it would otherwise copy the whole JVM
//    for a spawn with file actions, as glibc before 2.24 did), and the readings stay the same.
#include <dlfcn.h>
#include <spawn.h>
#include <stdio.h>

#include <atomic>
#include <string>

#include "fake_jni.h"
#include "host_state.h"
#include "probe.h"

extern "C" {

__attribute__((visibility("default"))) float getCpuState(void) { return 42.0f; }

__attribute__((visibility("default"))) MemCounter getMemState(MemCounter* total, MemCounter* used,
                                                              MemCounter* free) {
    *total = *used = *free = 42;
    return 42;
}

void esegui(void);
JNIEXPORT jfloat JNICALL Java_Vellaroska_GestoreNative_getCpuNative(JNIEnv*, jobject);
JNIEXPORT jlong JNICALL Java_Vellaroska_GestoreNative_getMemNative(JNIEnv*, jobject);

}  // extern "C"

namespace {
std::atomic<int> spawns{0};
std::atomic<int> withoutVfork{0};
}  // namespace

typedef int (*PosixSpawn)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                          const posix_spawnattr_t*, char* const[], char* const[]);

extern "C" __attribute__((visibility("default"))) int posix_spawn(
    pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
    const posix_spawnattr_t* attributes, char* const argv[], char* const env[]) {
    short flags = 0;
    if (attributes == nullptr || posix_spawnattr_getflags(attributes, &flags) != 0 ||
        (flags & POSIX_SPAWN_USEVFORK) == 0) {
        ++withoutVfork;
    }
    ++spawns;
    static const PosixSpawn next = reinterpret_cast<PosixSpawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    return next(pid, path, actions, attributes, argv, env);
}

int main() {
    int failures = 0;
    auto expect = [&](bool right, const std::string& what) {
        if (!right) {
            printf("FAIL: %s\n", what.c_str());
            ++failures;
        }
    };

    fakejni::Jvm cpuJvm(fakejni::allFields());
    const float cpu = Java_Vellaroska_GestoreNative_getCpuNative(cpuJvm.env(), cpuJvm.object());
    expect(cpu == 15.5f, "getCpuNative gave " + std::to_string(cpu) + ", not the listing's 15.5");
    fakejni::Jvm memJvm(fakejni::allFields());
    const jlong free = Java_Vellaroska_GestoreNative_getMemNative(memJvm.env(), memJvm.object());
    expect(free == 180 && memJvm.field("memTot")->longValue == 300 &&
               memJvm.field("memUsed")->longValue == 120,
           "getMemNative gave " + std::to_string(static_cast<long long>(free)) +
               ", not the listing's 180");

    const std::string text = testhost::capturingStdout([] { esegui(); });
    expect(text ==
               "invoco getCpuState()\n"
               "Percentuale di utilizzo del processore 15.500000\n"
               "Letto : 300 120 180 \n",
           "esegui printed:\n" + text);

    expect(spawns == 4, "the library spawned through posix_spawn " + std::to_string(spawns) +
                            " times, expected 4");
    expect(withoutVfork == 0,
           std::to_string(withoutVfork) + " spawns without POSIX_SPAWN_USEVFORK");
    if (failures == 0) printf("interposing host: the library's own probes ran, every spawn asked for vfork\n");
    return failures == 0 ? 0 : 1;
}
