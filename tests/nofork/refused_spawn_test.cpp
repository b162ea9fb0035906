// The probes where a sandbox refuses posix_spawn's way of making a process but allows a plain
// fork (run through the nofork launcher's --vfork-eperm and --clone3-eperm, with the sample
// listings mounted): the readings are right and nothing is said. No threads: under
// --clone3-eperm none could start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "probe.h"
#include "host_state.h"

namespace {

TEST(RefusedSpawn, ThePlainForkTakesTheReadings) {
    const auto before = testhost::openDescriptors();
    for (int round = 0; round < 3; ++round) {
        float cpu = -2;
        MemCounter total = 0, used = 0, free = 0, result = 0;
        const std::string out = testhost::capturingStdout([&] {
            cpu = getCpuState();
            result = getMemState(&total, &used, &free);
        });
        EXPECT_EQ(out, "") << "no message: a child was made";
        EXPECT_EQ(cpu, 15.5f);
        EXPECT_EQ(total, 300);
        EXPECT_EQ(used, 120);
        EXPECT_EQ(free, 180);
        EXPECT_EQ(result, 180);
    }
    EXPECT_EQ(testhost::openDescriptors(), before);
    EXPECT_EQ(testhost::childProcesses(), "");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
