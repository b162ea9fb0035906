// The ways the library makes a child when posix_spawn will not: a posix_spawn of this test's own
// stands in for glibc's (the library's objects are linked into this program) and fails as older
// glibc, valgrind and sandboxes make it fail.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "host_state.h"

extern char** environ;

namespace {

enum class Fail { never, ebadfOnce, ebadfAlways, epermAlways };
Fail failing = Fail::never;
int calls = 0;
int pipesWithoutCloexec = 0;
std::set<int> hostsOwn;  // descriptors the test was started with, whatever they are

// Counts the pipes that a child started now would inherit: only the capture's, and those must be
// close-on-exec, or a child that another thread starts meanwhile would hold the write end.
void countInheritablePipes() {
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
        struct stat st;
        if (hostsOwn.count(fd) != 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
        if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) ++pipesWithoutCloexec;
    }
}

}  // namespace

typedef int (*PosixSpawn)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                          const posix_spawnattr_t*, char* const[], char* const[]);

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[],
                           char* const env[]) {
    ++calls;
    countInheritablePipes();
    if (failing == Fail::ebadfAlways || (failing == Fail::ebadfOnce && calls == 1)) return EBADF;
    if (failing == Fail::epermAlways) return EPERM;
    static const PosixSpawn next = reinterpret_cast<PosixSpawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    return next(pid, path, actions, attributes, argv, env);
}

namespace {

using Lines = std::vector<std::string>;
void collect(const char* line, void* lines) { static_cast<Lines*>(lines)->push_back(line); }

class SpawnFallbacks : public ::testing::Test {
   protected:
    void SetUp() override {
        failing = Fail::never;
        calls = 0;
        pipesWithoutCloexec = 0;
        fds_ = testhost::openDescriptors();
        hostsOwn = fds_;
    }
    void TearDown() override {
        failing = Fail::never;
        EXPECT_EQ(testhost::openDescriptors(), fds_) << "a descriptor was left open";
        EXPECT_EQ(testhost::childProcesses(), "") << "a child was left behind";
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
    }
    std::set<int> fds_;
};

// What the child says of itself: its descriptors, whether it leads a process group of its own,
// and the locale it was given.
const char* const kSelfReport =
    "ls /proc/self/fd | tr '\\n' ' '; echo; "
    "[ \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$ ] && echo own-group; echo \"LC_ALL=$LC_ALL\"";

Lines captureReport(bool* ok) {
    const char* const argv[] = {"sh", "-c", kSelfReport, nullptr};
    Lines lines;
    *ok = hostgauge::captureToolOutput("/bin/sh", argv, 104, collect, &lines);
    return lines;
}

TEST_F(SpawnFallbacks, ARefusedSpawnIsMadeByAPlainForkTheSameWay) {
    for (Fail f : {Fail::epermAlways, Fail::ebadfAlways, Fail::never}) {
        failing = f;
        bool ok = false;
        const Lines lines = captureReport(&ok);
        EXPECT_TRUE(ok);
        // 0 to 2, and the descriptor ls opens for the listing.
        EXPECT_EQ(lines, (Lines{"0 1 2 3 ", "own-group", "LC_ALL=C"})) << static_cast<int>(f);
    }
    EXPECT_EQ(pipesWithoutCloexec, 0) << "the capture's pipe is not close-on-exec";
}

// Where there is no close-from action: a descriptor listed but closed by another thread before
// the spawn fails it once (glibc before 2.34); the listing and the spawn are tried again.
TEST_F(SpawnFallbacks, ADescriptorClosedMeanwhileIsListedAgain) {
    failing = Fail::ebadfOnce;
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const char* const argv[] = {"sh", "-c", "echo spawned", nullptr};
    pid_t pid = -1;
    const int err = hostgauge::spawnWith(&pid, "/bin/sh", argv, environ, ends[1], STDOUT_FILENO,
                                         false, nullptr);
    close(ends[1]);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(calls, 2) << "tried again once";
    hostgauge::FdSource source{ends[0]};
    char line[hostgauge::kMaxLineCapacity];
    Lines lines;
    hostgauge::forEachLine(source, line, sizeof line, collect, &lines);
    close(ends[0]);
    if (err == 0) waitpid(pid, nullptr, 0);
    EXPECT_EQ(lines, (Lines{"spawned"}));
}

// Descriptors past the limit (valgrind keeps its own there) cannot be named by a close action:
// they are left out of the list, and the spawn goes on.
TEST_F(SpawnFallbacks, DescriptorsPastTheLimitDoNotStopTheList) {
    const int high = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 900);
    ASSERT_GE(high, 900);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    posix_spawn_file_actions_t actions;
    ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
    EXPECT_EQ(hostgauge::addCloseForEachOpenDescriptor(&actions), 0);
    posix_spawn_file_actions_destroy(&actions);
    setrlimit(RLIMIT_NOFILE, &saved);
    close(high);
}

}  // namespace
