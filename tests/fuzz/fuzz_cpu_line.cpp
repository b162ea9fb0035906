// The process-listing handler over arbitrary lines: a line adds its leading number, when that is
// written in decimals (no hexadecimal, no "nan" or "inf"), finite and not below 0, or nothing.
#include <locale.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string line(reinterpret_cast<const char*>(data), size);
    hostgauge::CpuScan scan{1.0f, c};
    hostgauge::cpuLineHandler(line.c_str(), &scan);
    char* end = nullptr;
    const float value = strtof_l(line.c_str(), &end, c);
    const std::string taken(line.c_str(), static_cast<size_t>(end - line.c_str()));
    const bool decimal = taken.find_first_of("xXnNiI") == std::string::npos;
    const bool figure = end != line.c_str() && decimal && std::isfinite(value) && !(value < 0.0f);
    const float expected = figure ? 1.0f + value : 1.0f;
    if (!(scan.sum == expected || (std::isinf(scan.sum) && std::isinf(expected)))) __builtin_trap();
    return 0;
}
