// The Linux probes: each reading runs its listing program once and sums or picks its figures.
#include <locale.h>

#include <cmath>

#include "capture.h"
#include "parsers.h"
#include "probe.h"

using namespace hostgauge;

extern "C" float getCpuState(void) {
    static const char* const argv[] = {"ps", "-A", "-o", "pcpu", nullptr};
    // The C locale object is static in glibc: no allocation, cannot fail.
    CpuScan scan{0.0f, newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))};
    if (scan.c_locale == static_cast<locale_t>(0)) return -1.0f;
    const Captured got =
        captureToolOutput("/bin/ps", argv, kCpuLineCapacity, cpuLineHandler, &scan);
    freelocale(scan.c_locale);
    switch (got) {
        case Captured::listing:
            // Finite figures whose sum overflows: no reading either.
            return std::isfinite(scan.sum) ? scan.sum : -1.0f;
        case Captured::cannotStart:
            return 0.0f;
        case Captured::failed:
            break;
    }
    return -1.0f;
}

extern "C" MemCounter getMemState(MemCounter* total, MemCounter* used, MemCounter* free) {
    static const char* const argv[] = {"free", "-t", nullptr};
    // Scanned into copies: a listing cut off by the deadline leaves the caller's as they were.
    MemCounter figures[3] = {*total, *used, *free};
    MemScan scan{&figures[0], &figures[1], &figures[2]};
    switch (captureToolOutput("/usr/bin/free", argv, kMemLineCapacity, memLineHandler, &scan)) {
        case Captured::listing:
            break;
        case Captured::cannotStart:
            return *free;  // no listing: the counters stay as they were
        case Captured::failed:
            return -1;
    }
    *total = figures[0];
    *used = figures[1];
    *free = figures[2];
    return *free;
}
