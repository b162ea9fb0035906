// Windows probes: processor 0's time from the Performance Data Helper, physical memory from the
// kernel. No C runtime: the DLL imports KERNEL32.dll and pdh.dll alone.
#include <windows.h>
// pdh.h needs the Windows types first.
#include <pdh.h>

#include "probe.h"

// Loading and unloading run nothing of the library.
extern "C" BOOL WINAPI hostgaugeEntry(HINSTANCE, DWORD, LPVOID) { return TRUE; }

namespace {

// The English name resolves on every display language; the localized one only on English systems.
const char kProcessorTime[45] = "\\Processor(0)\\% Processor Time";
constexpr int kPasses = 3;
constexpr DWORD kPauseMs = 200;

}  // namespace

// At least 600 ms. A rate counter needs two samples: the first pass forms no value, the third
// pass's value (over the last interval) is returned; 0.0 when no pass formed one.
extern "C" float getCpuState(void) {
    PDH_FMT_COUNTERVALUE value = {};
    PDH_HQUERY query = nullptr;
    PDH_HCOUNTER counter = nullptr;
    // No status is examined: a step that fails leaves its handle empty, and the platform then
    // rejects the steps that receive it.
    PdhOpenQuery(nullptr, 0, &query);
    PdhAddEnglishCounterA(query, kProcessorTime, 0, &counter);
    for (int pass = 0; pass < kPasses; ++pass) {
        PdhCollectQueryData(query);
        PdhGetFormattedCounterValue(counter, PDH_FMT_DOUBLE, nullptr, &value);
        Sleep(kPauseMs);
    }
    PdhCloseQuery(query);
    return static_cast<float>(value.doubleValue);
}

// Bytes of physical memory. The extended status is exact beyond 4 GiB, where the plain one
// saturates or wraps.
extern "C" MemCounter getMemState(MemCounter* total, MemCounter* used, MemCounter* free) {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    *total = static_cast<MemCounter>(status.ullTotalPhys);
    *free = static_cast<MemCounter>(status.ullAvailPhys);
    *used = static_cast<MemCounter>(status.ullTotalPhys - status.ullAvailPhys);
    return *free;
}
