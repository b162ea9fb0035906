// The probes in a process that can create no child (run through the nofork launcher).
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "host_state.h"
#include "esegui.h"

namespace {

// The other tests mean something only where fork fails, so this one proves the refusal directly,
// and that it spares threads.
TEST(NoProcess, TheLauncherRefusesChildrenButNotThreads) {
    errno = 0;
    const pid_t pid = fork();
    // If fork does succeed, the child must leave at once through _exit, or it would carry on
    // running the tests as a second copy.
    if (pid == 0) _exit(0);
    ASSERT_EQ(pid, -1) << "not running under the nofork launcher";
    EXPECT_TRUE(errno == EAGAIN || errno == EPERM || errno == ENOMEM) << errno;
    bool ran = false;
    std::thread([&] { ran = true; }).join();
    EXPECT_TRUE(ran);
}

TEST(NoProcess, ProbesReportFailureAndSaySo) {
    const auto before = testhost::openDescriptors();
    float cpu = 0;
    // Written out by the probe itself: a JVM writes System.out to descriptor 1 directly.
    EXPECT_EQ(testhost::capturingStdout([&] { cpu = getCpuState(); }, false),
              "Non riesco a fare la fork\n");
    EXPECT_EQ(cpu, -1.0f);

    // Distinct nonzero presets, so that a counter zeroed or swapped on the failure path would
    // show.
    MemCounter total = 11, used = 22, free = 33, result = 0;
    EXPECT_EQ(testhost::capturingStdout([&] { result = getMemState(&total, &used, &free); }),
              "Non riesco a fare la fork\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(total, 11) << "counters stay untouched";
    EXPECT_EQ(used, 22);
    EXPECT_EQ(free, 33);
    EXPECT_EQ(testhost::openDescriptors(), before);
}

// The failed reading is printed like any other, as -1.000000; the zeros are what the counters held
// beforehand, since a failed getMemState leaves them alone.
TEST(NoProcess, EseguiShowsBothFailures) {
    EXPECT_EQ(testhost::capturingStdout([] { esegui(); }),
              "invoco getCpuState()\n"
              "Non riesco a fare la fork\n"
              "Percentuale di utilizzo del processore -1.000000\n"
              "Non riesco a fare la fork\n"
              "Letto : 0 0 0 \n");
}

TEST(NoProcess, GetCpuState2ReturnsWhenItCannotCreateTheSelectionChild) {
    const auto before = testhost::openDescriptors();
    // Described outside the capture, before and after, so a descriptor 1 left pointing elsewhere
    // by the failed call would show.
    const std::string stdoutBefore = testhost::describe(STDOUT_FILENO);
    EXPECT_EQ(testhost::capturingStdout([] { getCpuState2(); }),
              "Faccio un procinfo -d  | grep -w idle\n"
              "Non riesco a fare la fork\n");
    EXPECT_EQ(testhost::openDescriptors(), before);
    EXPECT_EQ(testhost::describe(STDOUT_FILENO), stdoutBefore);
}

}  // namespace
