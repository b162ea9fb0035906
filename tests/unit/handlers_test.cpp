// The two line handlers against fixture lines.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "parsers.h"

namespace {

using hostgauge::CpuScan;
using hostgauge::MemScan;

// Feeds the lines, in order, to cpuLineHandler through one CpuScan that starts at 0, and returns
// the sum left in it. With an empty list the handler is never called and the result is the initial
// 0.0f.
float sumOf(const std::vector<std::string>& lines) {
    // The scan carries a "C" locale object of its own, separate from the process-wide locale that
    // setlocale changes. Each call allocates a new one, so each call has to free it.
    CpuScan scan{0.0f, newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))};
    for (const std::string& line : lines) hostgauge::cpuLineHandler(line.c_str(), &scan);
    // Freed only after the last handler call, because the scan holds the handle until then. The
    // sum is a plain float and outlives it.
    freelocale(scan.c_locale);
    return scan.sum;
}

// Returns the float's bit pattern, so that two sums can be compared exactly. 0.0f and -0.0f are
// equal under ==, yet differ here: 0x00000000 against 0x80000000.
uint32_t bits(float f) {
    uint32_t b;
    // Copying the bytes is well defined, where reading the float through a uint32_t pointer would
    // break the aliasing rules.
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// One row: the lines in the order they are fed, and the sum expected to the last bit.
struct CpuCase {
    const char* name;
    std::vector<std::string> lines;
    float expected;
};

TEST(CpuLineHandler, SumsTheLeadingNumbers) {
    const std::vector<std::string> tenths(10, "  0.1");
    std::vector<std::string> titledTenths = {"%CPU"};
    // The heading goes first, then ten times 0.1. Adding in 32-bit floats ends at 1.00000012, the
    // next float above 1; adding in double and rounding once at the end would give exactly 1, so
    // this row tells the two apart.
    titledTenths.insert(titledTenths.end(), tenths.begin(), tenths.end());
    const CpuCase cases[] = {
        {"title only", {"%CPU"}, 0.0f},
        {"nothing", {}, 0.0f},
        {"three processes with leading blanks", {"%CPU", "  0.0", " 12.5", "  3.0"}, 15.5f},
        // Rounded to a 32-bit float after every addition: just above 1, not 1.
        {"ten tenths", titledTenths, std::nextafter(1.0f, 2.0f)},
        {"more than 100 is kept", {"%CPU", " 99.5", " 80.25", "  60.5"}, 240.25f},
        {"a line without a number adds nothing", {"%CPU", "  1.5", "", "   ", "x 7"}, 1.5f},
        {"text after the number is ignored", {"%CPU", "12.5 abc", "2.5%"}, 15.0f},
        {"whole numbers", {"%CPU", "3", "4"}, 7.0f},
        {"a point first", {"%CPU", " .5", "+.25"}, 0.75f},
        // A share below nothing, which no ps prints, adds nothing: alone it would read as the
        // failure value.
        {"negative figures", {"%CPU", "  2.5", " -1.0", "-.25", "-0.0"}, 2.5f},
        {"a negative figure alone", {"%CPU", " -1.0"}, 0.0f},
        // Words and notations that strtof takes but no listing prints, and figures past a
        // float's range: no figure, adding nothing.
        {"not a number, infinities", {"%CPU", "1", "nan", " -nan", "inf", "-infinity", "NAN(1)"}, 1.0f},
        {"hexadecimal", {"%CPU", "1", "0x10", " 0X1p4"}, 1.0f},
        {"past a float's range", {"%CPU", "1", "1e39", "-1e39"}, 1.0f},
    };
    for (const CpuCase& c : cases) {
        // The streamed message is evaluated only on failure, so the second sumOf call costs
        // nothing when a row passes.
        EXPECT_EQ(bits(sumOf(c.lines)), bits(c.expected)) << c.name << ": " << sumOf(c.lines);
    }
}

TEST(CpuLineHandler, ReadsDecimalPointsWhateverTheHostLocale) {
    // German writes a decimal comma, so a reader that followed this locale would stop at the point
    // in " 12.5" and take 12, making the sum 15 instead of 15.5. ASSERT ends the test here if the
    // locale cannot be set, as the check would then prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing (scripts/setup test generates it)";
    const float sum = sumOf({"%CPU", "  0.0", " 12.5", "  3.0"});
    // The locale belongs to the whole process, so it is put back before the check, and later tests
    // run under "C" whatever the outcome.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(sum, 15.5f);
}

// Both limits follow the width of MemCounter, so the saturation rows hold for 32-bit and 64-bit
// counters alike.
constexpr MemCounter kMax = std::numeric_limits<MemCounter>::max();
constexpr MemCounter kMin = std::numeric_limits<MemCounter>::min();

// One row: lines given to a single scan, and the counters expected after the last of them.
// Expecting {7, 8, 9} means that nothing was stored.
struct MemCase {
    const char* name;
    std::vector<std::string> lines;
    MemCounter expected[3];  // total, used, free; the counters start at 7, 8, 9
};

TEST(MemLineHandler, StoresTheTotalsLine) {
    // Storing is all or nothing: "Total: 300 120" must leave 7, 8, 9 and not 300, 120, 9. Text
    // straight after a figure spoils the line only if another figure has to follow: "12abc 5 6"
    // stores nothing, while a final "1e99" counts as 1, its digits ending at the e.
    const MemCase cases[] = {
        {"the totals line", {"Total:      300      120      180"}, {300, 120, 180}},
        {"trailing blank", {"Total: 300 120 180 "}, {300, 120, 180}},
        {"no blank after the colon", {"Total:300 120 180"}, {300, 120, 180}},
        {"whole listing",
         {"               total        used        free      shared  buff/cache   available",
          "Mem:        24680652      447256    20773196       13920     3779080    24233396",
          "Swap:              0           0           0",
          "Total:      24680652      447256    20773196"},
         {24680652, 447256, 20773196}},
        {"leading blank stores nothing", {" Total: 1 2 3"}, {7, 8, 9}},
        {"small t stores nothing", {"total: 1 2 3"}, {7, 8, 9}},
        {"no colon stores nothing", {"Total 1 2 3", "Total; 4 5 6"}, {7, 8, 9}},
        {"carriage returns and tabs are blanks", {"Total:\r300\t120\r\n180"}, {300, 120, 180}},
        {"German heading stores nothing", {"Gesamt: 1 2 3"}, {7, 8, 9}},
        {"no totals line", {"Mem: 1 2 3", "Swap: 4 5 6"}, {7, 8, 9}},
        // A line that breaks off before its third figure is no totals line.
        {"two numbers store nothing", {"Total: 300 120"}, {7, 8, 9}},
        {"a mismatch stores nothing", {"Total: 12abc 5 6"}, {7, 8, 9}},
        {"a thousands separator stores nothing", {"Total: 1,234 5 6"}, {7, 8, 9}},
        {"a figure cut off by the line's end stores nothing", {"Total: " + std::string(200, '9')}, {7, 8, 9}},
        {"a broken line after a whole one keeps the whole one", {"Total: 1 2 3", "Total: 4 5"}, {1, 2, 3}},
        {"a lone sign is no number", {"Total: - 5 6"}, {7, 8, 9}},
        {"the later totals line wins", {"Total: 1 2 3", "Total: 300 120 180"}, {300, 120, 180}},
        {"signs", {"Total: +300 -120 -0"}, {300, -120, 0}},
        {"the edges of the range",
         {sizeof(MemCounter) == 8 ? "Total: 9223372036854775807 -9223372036854775808 0"
                                  : "Total: 2147483647 -2147483648 0"},
         {kMax, kMin, 0}},
        {"saturated, never wrapped",
         {sizeof(MemCounter) == 8 ? "Total: 9223372036854775808 -9223372036854775809 1e99"
                                  : "Total: 2147483648 -2147483649 1e99"},
         {kMax, kMin, 1}},
        {"one inside the edges",
         {sizeof(MemCounter) == 8 ? "Total: 9223372036854775806 -9223372036854775807 0"
                                  : "Total: 2147483646 -2147483647 0"},
         {kMax - 1, kMin + 1, 0}},
        {"dozens of digits",
         {"Total: 99999999999999999999999999999999 -99999999999999999999999 7"},
         {kMax, kMin, 7}},
        // Past 2^31: whole where long has 64 bits, saturated where it has 32.
        {"figures past 2^31",
         {"Total: 2147483648 99999999999 -1"},
         {sizeof(MemCounter) == 8 ? static_cast<MemCounter>(2147483648LL) : kMax,
          sizeof(MemCounter) == 8 ? static_cast<MemCounter>(99999999999LL) : kMax, -1}},
    };
    for (const MemCase& c : cases) {
        // Fresh for each row, so nothing carries over. The three starting values differ, which
        // makes an untouched or swapped counter visible.
        MemCounter total = 7, used = 8, free = 9;
        // The scan holds pointers, so the handler's results land directly in these locals, which
        // must outlive the loop below.
        MemScan scan{&total, &used, &free};
        // The same scan serves every line of the row, so a later totals line can overwrite an
        // earlier one: 1, 2, 3 becomes 300, 120, 180.
        for (const std::string& line : c.lines) hostgauge::memLineHandler(line.c_str(), &scan);
        // EXPECT goes on after a mismatch, so a failing row reports all three counters and shows a
        // line that was only partly stored.
        EXPECT_EQ(total, c.expected[0]) << c.name;
        EXPECT_EQ(used, c.expected[1]) << c.name;
        EXPECT_EQ(free, c.expected[2]) << c.name;
    }
}

}  // namespace
