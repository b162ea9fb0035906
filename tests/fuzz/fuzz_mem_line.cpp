// The memory-listing handler over arbitrary lines: only a "Total:" line with three figures stores,
// all three, each what strtol, which saturates to the range of long, reads from the same place;
// any other line stores nothing.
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
    bool whole = strncmp(line.c_str(), "Total:", 6) == 0;
    const char* cursor = line.c_str() + 6;
    long model[3] = {0, 0, 0};
    for (int i = 0; whole && i < 3; ++i) {
        char* end = nullptr;
        model[i] = strtol(cursor, &end, 10);
        whole = end != cursor;
        cursor = end;
    }
    for (int i = 0; i < 3; ++i) {
        if (whole ? counters[i] != model[i] : counters[i] != sentinel) __builtin_trap();
    }
    return 0;
}
