// The memory-listing handler over arbitrary lines: only a "Total:" line stores, and every figure
// stored lies in the 32-bit signed range.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "esegui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const MemCounter sentinel = 123456789;
    MemCounter counters[3] = {sentinel, sentinel, sentinel};
    hostgauge::MemScan scan{&counters[0], &counters[1], &counters[2]};
    hostgauge::memLineHandler(line.c_str(), &scan);
    const bool totals = strncmp(line.c_str(), "Total:", 6) == 0;
    bool stopped = false;
    for (MemCounter c : counters) {
        if (!totals && c != sentinel) __builtin_trap();
        if (c < INT32_MIN || c > INT32_MAX) __builtin_trap();
        // Figures are stored in order: once one is left, so are the rest.
        if (stopped && c != sentinel) __builtin_trap();
        if (c == sentinel) stopped = true;
    }
    return 0;
}
