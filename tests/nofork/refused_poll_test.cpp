// The capture where a sandbox refuses poll and ppoll (run through the nofork launcher's
// --poll-eperm): a wait that cannot be made counts as the deadline passing, never as a blocking
// read past it, and the wait for the child naps rather than spins.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"
#include "host_state.h"

namespace {

using Lines = std::vector<std::string>;
void collect(const char* line, void* lines) { static_cast<Lines*>(lines)->push_back(line); }

bool shell(const char* script, Lines* lines) {
    const char* const argv[] = {"sh", "-c", script, nullptr};
    return hostgauge::captureToolOutput("/bin/sh", argv, 104, collect, lines) ==
           hostgauge::Captured::listing;
}

double cpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(RefusedPoll, TheDeadlineStillEndsAProgramThatHangs) {
    setenv("HOSTGAUGE_TIMEOUT", "1", 1);
    Lines lines;
    const long long start = hostgauge::nowMillis();
    EXPECT_FALSE(shell("echo 1; exec sleep 30", &lines));
    const long long took = hostgauge::nowMillis() - start;
    unsetenv("HOSTGAUGE_TIMEOUT");
    // The deadline and the kill's grace at most, not the program's 30 s.
    EXPECT_LT(took, 10000) << "a refused poll waited for the program";
    EXPECT_EQ(testhost::childProcesses(), "");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// Waiting for a child that ends in a second, with a deadline: on a pidfd that cannot be polled
// it naps, as where there is no pidfd.
TEST(RefusedPoll, TheWaitForTheChildNaps) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sleep", "sleep", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    const double before = cpuSeconds();
    EXPECT_TRUE(hostgauge::endsWithin(child, hostgauge::nowMillis() + 5000, false));
    const double used = cpuSeconds() - before;
    EXPECT_LT(used, 0.3) << "seconds of processor time while the child slept a second";
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
