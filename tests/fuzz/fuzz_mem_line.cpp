// The memory-listing handler over arbitrary lines: only a "Total:" line stores, figures are stored
// in order, and each is what strtol, which saturates to the range of long, reads from the same
// place.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const MemCounter sentinel = 123456789;
    MemCounter counters[3] = {sentinel, sentinel, sentinel};
    hostgauge::MemScan scan{&counters[0], &counters[1], &counters[2]};
    hostgauge::memLineHandler(line.c_str(), &scan);
    const bool totals = strncmp(line.c_str(), "Total:", 6) == 0;
    const char* cursor = line.c_str() + (totals ? 6 : 0);
    bool stopped = !totals;
    for (MemCounter c : counters) {
        char* end = nullptr;
        const long model = stopped ? 0 : strtol(cursor, &end, 10);
        if (!stopped && end == cursor) stopped = true;
        // Once a figure is left, so are the rest; each stored one is the model's.
        if (stopped ? c != sentinel : c != model) __builtin_trap();
        if (!stopped) cursor = end;
    }
    return 0;
}
