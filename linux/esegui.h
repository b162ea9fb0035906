// Internals of the Linux probes: running a listing program and reading its lines. Not exported
// from libhostgauge.so; the tests link the objects directly.
#ifndef HOSTGAUGE_LINUX_ESEGUI_H
#define HOSTGAUGE_LINUX_ESEGUI_H

#include <errno.h>
#include <locale.h>
#include <spawn.h>
#include <stddef.h>
#include <sys/types.h>
#include <unistd.h>

#include "probe.h"

extern "C" {
// Console diagnostics for a person at a terminal.
HOSTGAUGE_PROBE_API void esegui(void);
HOSTGAUGE_PROBE_API void getCpuState2(void);
}

namespace hostgauge {

// Receives one line, zero-terminated, without its line feed.
typedef void (*LineHandler)(const char* line, void* context);

// The longest line buffer a capture offers; the probes ask for 16 and 104 bytes.
constexpr size_t kMaxLineCapacity = 128;

// Runs `path` (no search of PATH) with `argv` (argv[0] first, null-terminated) in a child whose
// standard output is a pipe, in the C locale, and hands each line of that output to `handler`,
// cut to `capacity` - 1 characters. Returns false, with no line handed over, when no child could
// be created; "Non riesco a fare la fork" has then been printed (unless the pipe itself failed).
// A program that cannot be started gives true and no line. Leaves no descriptor and no child.
bool captureToolOutput(const char* path, const char* const argv[], size_t capacity,
                       LineHandler handler, void* context);

// Adds a close action for each descriptor above standard error that is open now, as
// /proc/self/fd lists them: the child's descriptors where glibc has no close-from action (before
// 2.34, and musl). Only open ones: older glibc fails the spawn on a close action for a descriptor
// that is not open. Returns 0, or an error of the actions; with no /proc, adds none.
int addCloseForEachOpenDescriptor(posix_spawn_file_actions_t* actions);

// Reads a descriptor, retrying reads that a signal interrupted.
struct FdSource {
    int fd;
    ssize_t read(char* buf, size_t n) {
        for (;;) {
            ssize_t r = ::read(fd, buf, n);
            if (r >= 0 || errno != EINTR) return r;
        }
    }
};

// Splits what `source` yields into lines of at most capacity - 1 characters in `line`. The rest
// of an over-long line is dropped, never handed over as a line of its own; characters after the
// last line feed form a last line. Stops at the end of input or at a read error.
template <class Source>
void forEachLine(Source& source, char* line, size_t capacity, LineHandler handler, void* context) {
    char chunk[512];
    size_t len = 0;
    bool open = false;  // characters seen since the last line feed
    for (;;) {
        ssize_t n = source.read(chunk, sizeof chunk);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n') {
                line[len] = '\0';
                handler(line, context);
                len = 0;
                open = false;
            } else {
                open = true;
                if (len + 1 < capacity) line[len++] = c;
            }
        }
    }
    if (open) {
        line[len] = '\0';
        handler(line, context);
    }
}

// One reading of the process listing: the 32-bit float sum of each line's leading number.
struct CpuScan {
    float sum;
    locale_t c_locale;  // numbers are read in the C locale whatever the host's
};
void cpuLineHandler(const char* line, void* cpuScan);

// The caller's counters, which a "Total:" line of the memory listing overwrites.
struct MemScan {
    MemCounter* total;
    MemCounter* used;
    MemCounter* free;
};
void memLineHandler(const char* line, void* memScan);

}  // namespace hostgauge

#endif
