// The console diagnostics of libhostgauge.so, exported for a person at a terminal.
#ifndef HOSTGAUGE_LINUX_ESEGUI_H
#define HOSTGAUGE_LINUX_ESEGUI_H

#include "probe.h"

extern "C" {
HOSTGAUGE_PROBE_API void esegui(void);
HOSTGAUGE_PROBE_API void getCpuState2(void);
}

#endif
