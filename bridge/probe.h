// The probe interface: each build links exactly one implementation (linux/ or windows/).
#ifndef HOSTGAUGE_PROBE_H
#define HOSTGAUGE_PROBE_H

#if defined(_WIN32)
#include <stdint.h>
// Windows reports bytes, and every current machine has more than 2 GiB.
typedef int64_t MemCounter;
#define HOSTGAUGE_PROBE_API
#else
// Part of the exported ABI of libhostgauge.so: the platform's long, 32 bits on the 32-bit targets
// and 64 bits on the 64-bit ones.
typedef long MemCounter;
#define HOSTGAUGE_PROBE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The processor load; -1.0 when the reading failed (Linux: no child process, or the listing
// program did not end within its deadline).
HOSTGAUGE_PROBE_API float getCpuState(void);

// Writes each figure it determines through its pointer and leaves the others as found; returns
// the free figure, or -1 with nothing written when the reading failed (as above).
HOSTGAUGE_PROBE_API MemCounter getMemState(MemCounter* total, MemCounter* used, MemCounter* free);

#ifdef __cplusplus
}
#endif

#endif
