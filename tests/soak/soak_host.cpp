// Calls the probes from many threads at once, many times, with fixture listings mounted over
// /bin/ps and /usr/bin/free, and checks every reading and what the calls leave behind.
// Usage: soak_host THREADS CALLS [--signal-storm] [--ignore-sigchld] [--emulated]
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host_state.h"
#include "probe.h"

namespace {

std::atomic<long> signals{0};
void onAlarm(int) { signals.fetch_add(1, std::memory_order_relaxed); }

// Bytes the allocator has handed out and not had back, over all arenas.
long heapInUseKib() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

long residentKib() {
    FILE* f = fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    fclose(f);
    return kib;
}

// Where SIGCHLD is ignored and no child without an exit signal can be made (an emulator refuses
// one), the kernel takes every listing's status: each reading is then the failure value.
bool statusLost = false;

bool makesChildrenWithoutExitSignal() {
    const long child = syscall(SYS_clone, 0L, 0L, 0L, 0L, 0L);
    if (child == 0) _exit(0);
    return child > 0 && waitpid(static_cast<pid_t>(child), nullptr, __WALL) == child;
}

// One call of each probe per round; counts the readings that differ from the fixtures'.
long soak(int threads, int calls) {
    std::atomic<long> wrong{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = 0; i < calls; ++i) {
                if (getCpuState() != (statusLost ? -1.0f : 15.5f)) wrong.fetch_add(1);
                MemCounter total = 0, used = 0, free = 0;
                const MemCounter r = getMemState(&total, &used, &free);
                const bool right = statusLost ? r == -1 && total == 0 && used == 0 && free == 0
                                              : r == 180 && total == 300 && used == 120 &&
                                                    free == 180;
                if (!right) wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& t : pool) t.join();
    return wrong.load();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(
            stderr,
            "usage: soak_host THREADS CALLS [--signal-storm] [--ignore-sigchld] [--emulated]\n");
        return 2;
    }
    const int threads = atoi(argv[1]);
    const int calls = atoi(argv[2]);
    bool storm = false;
    bool emulated = false;  // resident memory is then the emulator's as much as ours
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--signal-storm") == 0) storm = true;
        if (strcmp(argv[i], "--emulated") == 0) emulated = true;
        if (strcmp(argv[i], "--ignore-sigchld") == 0) {
            signal(SIGCHLD, SIG_IGN);
            statusLost = !makesChildrenWithoutExitSignal();
        }
    }

    // A first round brings up what the process keeps anyway (thread arenas, loaded pages).
    long wrong = soak(threads, 2);
    const std::set<int> fdsBefore = testhost::openDescriptors();
    const std::string childrenBefore = testhost::childProcesses();
    const long rssBefore = residentKib();
    const long heapBefore = heapInUseKib();

    if (storm) {
        struct sigaction sa = {};
        sa.sa_handler = onAlarm;  // no SA_RESTART: reads and waits see EINTR
        sigaction(SIGALRM, &sa, nullptr);
        itimerval every = {{0, 200}, {0, 200}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    wrong += soak(threads, calls);
    if (storm) {
        itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
    }

    const long fdDelta =
        static_cast<long>(testhost::openDescriptors().size()) - static_cast<long>(fdsBefore.size());
    const bool fdsSame = testhost::openDescriptors() == fdsBefore;
    const std::string childrenAfter = testhost::childProcesses();
    const long rssDelta = residentKib() - rssBefore;
    const long heapDelta = heapInUseKib() - heapBefore;
    const long total = 2L * threads * (calls + 2);
    printf(
        "%d threads x %d rounds: %ld probe calls, %ld wrong readings, descriptors %+ld, "
        "children before [%s] after [%s], resident memory %+ld KiB, heap in use %+ld KiB",
        threads, calls, total, wrong, fdDelta, childrenBefore.c_str(), childrenAfter.c_str(),
        rssDelta, heapDelta);
    if (storm) printf(", %ld SIGALRM handled", signals.load());
    if (statusLost) printf(", every status lost to the kernel (failure values expected)");
    printf("\n");

    bool ok = wrong == 0 && fdsSame && childrenAfter == childrenBefore && childrenAfter.empty();
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTGAUGE_ASAN 1
#endif
#endif
#ifndef HOSTGAUGE_ASAN
    // Noise, not a leak: a leak per call would be far more. (AddressSanitizer keeps freed memory
    // in quarantine and judges leaks itself.)
    // Under an emulator only the heap counts: the emulator's translated code grows as it likes.
    ok = ok && (emulated || rssDelta < 4096) && heapDelta < 64;
#endif
    if (storm && signals.load() == 0) ok = false;
    printf(ok ? "soak: passed\n" : "soak: FAILED\n");
    return ok ? 0 : 1;
}
