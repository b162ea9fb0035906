// The two line handlers: the leading number of each process listing line, the totals line of the
// memory listing; numbers read in the C locale, saturated, never wrapped.
#include "parsers.h"

#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace hostgauge {

namespace {

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%ld" conversion in the C locale, saturated to the range of the platform's long.
bool scanCounter(const char** cursor, MemCounter* out) {
    typedef std::make_unsigned<MemCounter>::type Magnitude;
    const char* p = *cursor;
    while (isCSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (*p < '0' || *p > '9') return false;
    const Magnitude max = static_cast<Magnitude>(std::numeric_limits<MemCounter>::max());
    const Magnitude limit = negative ? max + 1 : max;
    Magnitude value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const Magnitude digit = static_cast<Magnitude>(*p - '0');
        value = value <= (limit - digit) / 10 ? value * 10 + digit : limit;
    }
    // Two's complement: the magnitude of the smallest long wraps onto it exactly.
    *out = static_cast<MemCounter>(negative ? Magnitude{0} - value : value);
    *cursor = p;
    return true;
}

// Whether the line's leading number is written in decimals, as the listing prints its figures:
// strtof also takes "nan", "inf" and hexadecimal, which no listing prints.
bool startsWithDecimal(const char* p) {
    while (isCSpace(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '.') ++p;
    return *p >= '0' && *p <= '9' && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'));
}

}  // namespace

void cpuLineHandler(const char* line, void* cpuScan) {
    CpuScan* scan = static_cast<CpuScan*>(cpuScan);
    if (!startsWithDecimal(line)) return;  // no number: adds nothing
    char* end = nullptr;
    const float value = strtof_l(line, &end, scan->c_locale);
    // Past a float's range (inf) is no figure either, nor a share below nothing, which no
    // listing prints: it would add to the sum, or stand for the failure value alone.
    if (end == line || !std::isfinite(value) || value < 0.0f) return;
    scan->sum = scan->sum + value;
}

void memLineHandler(const char* line, void* memScan) {
    if (strncmp(line, "Total:", 6) != 0) return;
    MemScan* scan = static_cast<MemScan*>(memScan);
    // All three figures or none: a line that breaks off is no totals line, and the counters keep
    // what they held.
    MemCounter values[3];
    const char* cursor = line + 6;
    for (MemCounter& value : values) {
        if (!scanCounter(&cursor, &value)) return;
    }
    *scan->total = values[0];
    *scan->used = values[1];
    *scan->free = values[2];
}

}  // namespace hostgauge
