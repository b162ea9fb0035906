// A stand-in for pdh.dll, loaded in its place with WINEDLLOVERRIDES=pdh=n from the test's folder.
// Each test picks a script; every call is written to a log the test reads back.
#include <stdio.h>
#include <windows.h>

#include <string>

namespace {

enum Script { kNormal = 0, kThirdWritesNothing = 1, kAddFails = 2, kTenth = 3 };

int script = kNormal;
int passes = 0;
std::string callLog;
int queryHandle = 0;
int counterHandle = 0;

constexpr LONG kInvalidData = static_cast<LONG>(0xC0000BC6);
constexpr LONG kInvalidHandle = static_cast<LONG>(0xC0000BBC);
constexpr LONG kNoObject = static_cast<LONG>(0xC0000BB8);

struct Value {  // the layout of PDH_FMT_COUNTERVALUE
    DWORD CStatus;
    double doubleValue;
};

void log(const std::string& entry) { callLog += entry + "\n"; }

}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI standinScript(int chosen) {
    script = chosen;
    passes = 0;
    callLog.clear();
}

__declspec(dllexport) const char* WINAPI standinLog() { return callLog.c_str(); }

__declspec(dllexport) LONG WINAPI PdhOpenQueryA(const char* source, DWORD_PTR user, void** query) {
    log(std::string("open ") + (source == nullptr ? "real-time" : source) + " " +
        std::to_string(user));
    *query = &queryHandle;
    return 0;
}

__declspec(dllexport) LONG WINAPI
    PdhAddEnglishCounterA(void* query, const char* path, DWORD_PTR user, void** counter) {
    log(std::string("add-english ") + path + " " + std::to_string(user) +
        (query == &queryHandle ? "" : " on no query"));
    if (script == kAddFails) return kNoObject;
    *counter = &counterHandle;
    return 0;
}

// Localized names do not resolve on every system; the probe must not use this one.
__declspec(dllexport) LONG WINAPI PdhAddCounterA(void*, const char* path, DWORD_PTR, void**) {
    log(std::string("add-localized ") + path);
    return kNoObject;
}

__declspec(dllexport) LONG WINAPI PdhCollectQueryData(void* query) {
    log(query == &queryHandle ? "collect" : "collect on no query");
    return query == &queryHandle ? 0 : kInvalidHandle;
}

__declspec(dllexport) LONG WINAPI
    PdhGetFormattedCounterValue(void* counter, DWORD format, DWORD* type, Value* value) {
    char entry[64];
    snprintf(entry, sizeof entry, "format 0x%lx %s", static_cast<unsigned long>(format),
             type == nullptr ? "no-type" : "type");
    log(entry);
    if (counter != &counterHandle) return kInvalidHandle;
    ++passes;
    // A rate counter has no value after a single sample.
    if (passes == 1) {
        value->CStatus = static_cast<DWORD>(kInvalidData);
        return kInvalidData;
    }
    if (passes == 3 && script == kThirdWritesNothing) return kInvalidData;
    value->CStatus = 0;
    value->doubleValue = passes == 2 ? 22.5 : (script == kTenth ? 0.1 : 33.25);
    return 0;
}

__declspec(dllexport) LONG WINAPI PdhCloseQuery(void* query) {
    log(query == &queryHandle ? "close" : "close no query");
    return 0;
}
}
