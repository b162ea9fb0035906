// The probes at their fixed paths, with fixture programs mounted over /bin/ps and /usr/bin/free.
// Runs inside a private mount namespace (tests/scripts/in-mount-namespace).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "host_state.h"
#include "mounted.h"
#include "probe.h"

namespace {

using testhost::Mounted;

struct CpuCase {
    const char* fixture;
    float expected;
};

const CpuCase kCpuCases[] = {
    {"ps-sample", 15.5f},
    {"ps-title-only", 0.0f},
    {"ps-tenths", std::nextafter(1.0f, 2.0f)},
    {"ps-many-processors", 240.25f},
    {"ps-overlong", 3.0f},
    {"ps-no-final-newline", 4.0f},
    {"empty", 0.0f},
    {"not-executable", 0.0f},
    // Output no listing program should print: no crash, and no line counted twice.
    {"ps-binary", 2.5f},
    {"ps-long-lines", 3.0f},
    {"ps-no-line-feed-at-all", 4.5f},
    {"ps-garbage-after-number", 15.5f},
    {"ps-many-digits", 123456789012345.0f},
};

struct MemCase {
    const char* fixture;
    MemCounter expected[3];  // total, used, free, from counters preset to 0
};

const MemCase kMemCases[] = {
    {"free-sample", {300, 120, 180}},
    {"free-no-total", {0, 0, 0}},
    {"free-two-totals", {4000, 1000, 3000}},
    {"free-two-numbers", {0, 0, 0}},  // a totals line that breaks off stores nothing
    {"empty", {0, 0, 0}},
    {"not-executable", {0, 0, 0}},
    {"free-binary", {0, 0, 0}},
    {"free-long-line", {100, 200, 300}},
    {"free-many-digits",
     {std::numeric_limits<MemCounter>::max(), std::numeric_limits<MemCounter>::min(), 123}},
    {"free-no-line-feed-at-all", {4, 5, 6}},
};

void expectReadings() {
    for (const CpuCase& c : kCpuCases) {
        Mounted ps(c.fixture, "/bin/ps");
        if (!ps.ok()) return;
        EXPECT_EQ(getCpuState(), c.expected) << c.fixture;
    }
    for (const MemCase& c : kMemCases) {
        Mounted free(c.fixture, "/usr/bin/free");
        if (!free.ok()) return;
        MemCounter total = 0, used = 0, freeMem = 0;
        EXPECT_EQ(getMemState(&total, &used, &freeMem), c.expected[2]) << c.fixture;
        EXPECT_EQ(total, c.expected[0]) << c.fixture;
        EXPECT_EQ(used, c.expected[1]) << c.fixture;
        EXPECT_EQ(freeMem, c.expected[2]) << c.fixture;
    }
}

TEST(FixedPaths, ReadingsFromTheListings) { expectReadings(); }

TEST(FixedPaths, SameReadingsUnderAGermanLocale) {
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
        << "the de_DE.UTF-8 locale is missing (scripts/setup test generates it)";
    expectReadings();
    std::setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

TEST(FixedPaths, UntouchedCountersWhenTheListingHasNoTotals) {
    Mounted free("free-no-total", "/usr/bin/free");
    MemCounter total = 11, used = 22, freeMem = 33;
    EXPECT_EQ(getMemState(&total, &used, &freeMem), 33);
    EXPECT_EQ(total, 11);
    EXPECT_EQ(used, 22);
}

// A listing program killed part way, or ending with a failure status after part or all of its
// listing: the probe's failure value, the caller's counters as they were.
TEST(FixedPaths, ListingsThatEndBadlyAreFailures) {
    for (const char* fixture : {"ps-killed", "ps-fails"}) {
        Mounted ps(fixture, "/bin/ps");
        if (!ps.ok()) return;
        EXPECT_EQ(getCpuState(), -1.0f) << fixture;
    }
    for (const char* fixture : {"free-killed", "free-fails"}) {
        Mounted free(fixture, "/usr/bin/free");
        if (!free.ok()) return;
        MemCounter total = 11, used = 22, freeMem = 33;
        EXPECT_EQ(getMemState(&total, &used, &freeMem), -1) << fixture;
        EXPECT_EQ(total, 11) << fixture;
        EXPECT_EQ(used, 22) << fixture;
        EXPECT_EQ(freeMem, 33) << fixture;
    }
}

// The stand-in program of the tests (tools/standin.c), which reports what it got as a reading.
const char* standin() {
    const char* path = getenv("HOSTGAUGE_STANDIN_PROGRAM");
    return path != nullptr ? path : "/nonexistent/standin";
}

TEST(FixedPaths, ListingProgramsInheritNoneOfTheHostsDescriptors) {
    // What a JVM holds without close-on-exec: its files and a listening socket, many of them.
    testhost::HostDescriptors held(200);
    ASSERT_TRUE(held.ok());

    setenv("HOSTGAUGE_STANDIN", "inherited", 1);
    {
        Mounted ps(standin(), "/bin/ps");
        Mounted free(standin(), "/usr/bin/free");
        EXPECT_EQ(getCpuState(), 0.5f) << "0.5 and the number of descriptors ps inherited";
        MemCounter total = 0, used = -1, freeMem = 0;
        EXPECT_EQ(getMemState(&total, &used, &freeMem), 7);
        EXPECT_EQ(total, 7);
        EXPECT_EQ(used, 0) << "the number of descriptors free inherited";
    }
    unsetenv("HOSTGAUGE_STANDIN");
}

// ps and free read the environment with getenv, which takes the first LC_ALL: the host's own
// must not be left beside LC_ALL=C.
TEST(FixedPaths, ListingProgramsSeeOneLcAllWhichIsC) {
    setenv("HOSTGAUGE_STANDIN", "environment", 1);
    Mounted ps(standin(), "/bin/ps");
    for (const char* hostLocale : {"de_DE.UTF-8", "C", ""}) {
        setenv("LC_ALL", hostLocale, 1);
        EXPECT_EQ(getCpuState(), 1.25f) << "one LC_ALL, LC_ALL=C; host has LC_ALL=" << hostLocale;
    }
    unsetenv("LC_ALL");
    EXPECT_EQ(getCpuState(), 1.25f) << "host without LC_ALL";
    unsetenv("HOSTGAUGE_STANDIN");
}

}  // namespace
