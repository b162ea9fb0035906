// The line reader and the two line handlers of the Linux probes. Internal: the tests and the
// fuzzers link them directly.
#ifndef HOSTGAUGE_LINUX_PARSERS_H
#define HOSTGAUGE_LINUX_PARSERS_H

#include <locale.h>
#include <stddef.h>
#include <sys/types.h>

#include "probe.h"

namespace hostgauge {

// Receives one line, zero-terminated, without its line feed.
typedef void (*LineHandler)(const char* line, void* context);

// The line buffers of the probes, the terminating zero included: a line of the process listing
// arrives whole up to 15 characters (a %CPU figure is a handful), one of the memory listing up to
// 103 (its Total line with three 20-digit figures fits). What is longer is cut there.
constexpr size_t kCpuLineCapacity = 16;
constexpr size_t kMemLineCapacity = 104;
// The longest line buffer a capture offers.
constexpr size_t kMaxLineCapacity = 128;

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
