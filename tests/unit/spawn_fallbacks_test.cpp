// The ways the library makes a child when posix_spawn will not: a posix_spawn of this test's own
// stands in for glibc's (the library's objects are linked into this program) and fails as older
// glibc, valgrind and sandboxes make it fail.
#include <dlfcn.h>
#include <errno.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "spawn.h"
#include "host_state.h"

extern char** environ;

namespace {

// How this posix_spawn fails: never, with EBADF, or with spawnError.
enum class Fail { never, ebadfAlways, always };
Fail failing = Fail::never;
int spawnError = EPERM;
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
    if (failing == Fail::ebadfAlways) return EBADF;
    if (failing == Fail::always) return spawnError;
    static const PosixSpawn next = reinterpret_cast<PosixSpawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    return next(pid, path, actions, attributes, argv, env);
}

namespace {

// A child that is slow to get past fork, as one is where a big host's fork handlers take time.
bool slowForkChild = false;
void napInChild() {
    if (slowForkChild) usleep(50000);
}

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
    *ok = hostgauge::captureToolOutput("/bin/sh", argv, 104, collect, &lines) ==
          hostgauge::Captured::listing;
    return lines;
}

TEST_F(SpawnFallbacks, ARefusedSpawnIsMadeByAPlainForkTheSameWay) {
    for (Fail f : {Fail::always, Fail::ebadfAlways, Fail::never}) {
        failing = f;
        bool ok = false;
        const Lines lines = captureReport(&ok);
        EXPECT_TRUE(ok);
        // 0 to 2, and the descriptor ls opens for the listing.
        EXPECT_EQ(lines, (Lines{"0 1 2 3 ", "own-group", "LC_ALL=C"})) << static_cast<int>(f);
    }
    EXPECT_EQ(pipesWithoutCloexec, 0) << "the capture's pipe is not close-on-exec";
}

// posix_spawn gives one error for a child that could not be made and for an exec that failed.
// For each that can mean either, the fork path decides: a program that runs gives its lines; one
// that cannot be started reads as posix_spawn's exec errors do (no line, no message, success),
// its child reaped; a program that ends badly fails. Other errors are the exec's, at once.
TEST_F(SpawnFallbacks, TheForkPathTellsAProgramThatCannotStartFromOneThatFailed) {
    const hostgauge::AddCloseFrom closeFrom = hostgauge::closeFromAction();
    if (closeFrom == nullptr) GTEST_SKIP() << "no posix_spawn here: no close-from action";
    failing = Fail::always;
    for (int error : {EPERM, ENOSYS, ENOMEM, EAGAIN, EBADF}) {
        spawnError = error;
        for (const char* path : {"/nonexistent/hostgauge-tool", "/etc/hostname"}) {
            const char* const argv[] = {"tool", nullptr};
            Lines lines;
            hostgauge::Captured got = hostgauge::Captured::failed;
            const std::string out = testhost::capturingStdout([&] {
                got = hostgauge::captureToolOutput(path, argv, 104, collect, &lines);
            });
            EXPECT_EQ(got, hostgauge::Captured::cannotStart) << path << ", " << error;
            EXPECT_TRUE(lines.empty()) << path << ", " << error;
            EXPECT_EQ(out, "") << path << ", " << error;
        }
        const char* const failed[] = {"sh", "-c", "echo 4.0; exit 1", nullptr};
        Lines lines;
        EXPECT_EQ(hostgauge::captureToolOutput("/bin/sh", failed, 104, collect, &lines),
                  hostgauge::Captured::failed) << error;
        const char* const good[] = {"sh", "-c", "echo 4.0", nullptr};
        lines.clear();
        EXPECT_EQ(hostgauge::captureToolOutput("/bin/sh", good, 104, collect, &lines),
                  hostgauge::Captured::listing) << error;
        EXPECT_EQ(lines, (Lines{"4.0"})) << error;
        pid_t pid = -1;
        int err = 0;
        const char* const argv[] = {"tool", nullptr};
        EXPECT_EQ(hostgauge::spawnWith(&pid, &err, "/nonexistent/hostgauge-tool", argv, environ,
                                       STDERR_FILENO, STDOUT_FILENO, true, closeFrom),
                  hostgauge::Start::cannotStart) << error;
        EXPECT_EQ(err, ENOENT) << error;
    }
    for (int error : {ENOENT, EACCES, ENOEXEC}) {
        spawnError = error;
        calls = 0;
        pid_t pid = -1;
        int err = 0;
        const char* const argv[] = {"sh", "-c", "true", nullptr};
        EXPECT_EQ(hostgauge::spawnWith(&pid, &err, "/bin/sh", argv, environ, STDERR_FILENO,
                                       STDOUT_FILENO, true, closeFrom),
                  hostgauge::Start::cannotStart) << error;
        EXPECT_EQ(err, error);
        EXPECT_EQ(calls, 1) << "no fork for an exec's error: " << error;
    }
}

// The fork path's report pipe is a descriptor pair too: where none is left for it, the reading
// fails as the capture's own pipe does then, with no message (a child was never the matter).
TEST_F(SpawnFallbacks, TheForkPathWithNoDescriptorLeftFails) {
    failing = Fail::always;
    spawnError = EPERM;
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int highest = *fds_.rbegin();
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 5);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // Every free number taken but four: two for capturingStdout, two for the capture's own pipe.
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    ASSERT_GE(fillers.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        close(fillers.back());
        fillers.pop_back();
    }
    const char* const argv[] = {"sh", "-c", "echo 4.0", nullptr};
    Lines lines;
    hostgauge::Captured got = hostgauge::Captured::listing;
    const std::string out = testhost::capturingStdout([&] {
        got = hostgauge::captureToolOutput("/bin/sh", argv, 104, collect, &lines);
    });
    for (int fd : fillers) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(calls, 1) << "the capture's own pipe failed first: the fork path was not reached";
    EXPECT_EQ(got, hostgauge::Captured::failed);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(out, "");
}

// The group exists when the fork path returns, however slow the child is to make it, so the
// kill at the deadline reaches the program: nothing is left running.
TEST_F(SpawnFallbacks, TheForkPathsGroupIsThereWhenItReturns) {
    if (hostgauge::closeFromAction() == nullptr) GTEST_SKIP() << "no close-from action";
    static bool registered = false;
    if (!registered) registered = pthread_atfork(nullptr, nullptr, napInChild) == 0;
    ASSERT_TRUE(registered);
    failing = Fail::always;
    slowForkChild = true;
    const char* const argv[] = {"sleep", "30", nullptr};
    pid_t pid = -1;
    int err = 0;
    ASSERT_EQ(hostgauge::spawnWith(&pid, &err, "/bin/sleep", argv, environ, STDERR_FILENO,
                                   STDOUT_FILENO, true, hostgauge::closeFromAction()),
              hostgauge::Start::running);
    EXPECT_EQ(getpgid(pid), pid) << "the child leads no group of its own yet";
    EXPECT_EQ(kill(-pid, SIGKILL), 0) << "the group kill misses the child";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    setenv("HOSTGAUGE_TIMEOUT", "0.02", 1);
    for (int i = 0; i < 5; ++i) {
        const char* const hung[] = {"sh", "-c", "exec sleep 30", nullptr};
        Lines lines;
        EXPECT_EQ(hostgauge::captureToolOutput("/bin/sh", hung, 104, collect, &lines),
                  hostgauge::Captured::failed);
    }
    unsetenv("HOSTGAUGE_TIMEOUT");
    slowForkChild = false;
}

// A host with 0 and 1 closed: the capture's pipe is then 0 and 1 itself, and its write end is
// already where the child's output goes, which the fork path keeps across the exec.
TEST_F(SpawnFallbacks, TheForkPathKeepsAPipeThatIsAlreadyOnTheOutput) {
    failing = Fail::always;
    fflush(stdout);
    const int savedIn = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 10);
    const int savedOut = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 10);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    const char* const argv[] = {"sh", "-c", "echo x", nullptr};
    Lines lines;
    const hostgauge::Captured got =
        hostgauge::captureToolOutput("/bin/sh", argv, 104, collect, &lines);
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    close(savedIn);
    close(savedOut);
    EXPECT_EQ(got, hostgauge::Captured::listing);
    EXPECT_EQ(lines, (Lines{"x"}));
}

// What a child made with `closeFrom` says of itself (the self report), and how it started.
Lines spawnReport(hostgauge::AddCloseFrom closeFrom, hostgauge::Start* start) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {"no pipe"};
    const char* const argv[] = {"sh", "-c", kSelfReport, nullptr};
    pid_t pid = -1;
    int err = 0;
    setenv("LC_ALL", "C", 1);  // as the capture gives it
    *start = hostgauge::spawnWith(&pid, &err, "/bin/sh", argv, environ, ends[1], STDOUT_FILENO,
                                  true, closeFrom);
    unsetenv("LC_ALL");
    close(ends[1]);
    Lines lines;
    if (*start == hostgauge::Start::running) {
        hostgauge::FdSource source{ends[0]};
        char line[hostgauge::kMaxLineCapacity];
        hostgauge::forEachLine(source, line, sizeof line, collect, &lines);
        waitpid(pid, nullptr, __WALL);
    }
    close(ends[0]);
    return lines;
}

// Without a close-from action (musl, glibc before 2.34) a vfork makes the child, whose own steps
// are the spawn's actions: only the standard descriptors, a group of its own; posix_spawn is not
// used. An exec that fails is a program that cannot be started, with the exec's error.
TEST_F(SpawnFallbacks, WithoutACloseFromActionAVforkMakesTheChildTheSameWay) {
    hostgauge::Start start;
    EXPECT_EQ(spawnReport(nullptr, &start), (Lines{"0 1 2 3 ", "own-group", "LC_ALL=C"}));
    EXPECT_EQ(start, hostgauge::Start::running);
    char unrunnable[] = "/tmp/hostgauge-unrunnable-XXXXXX";  // no execute bit
    const int file = mkstemp(unrunnable);
    ASSERT_GE(file, 0);
    close(file);
    for (const auto& c : {std::make_pair("/nonexistent/hostgauge-tool", ENOENT),
                          std::make_pair(static_cast<const char*>(unrunnable), EACCES)}) {
        const char* const argv[] = {"tool", nullptr};
        pid_t pid = -1;
        int err = 0;
        EXPECT_EQ(hostgauge::spawnWith(&pid, &err, c.first, argv, environ, STDERR_FILENO,
                                       STDOUT_FILENO, true, nullptr),
                  hostgauge::Start::cannotStart) << c.first;
        EXPECT_EQ(err, c.second) << c.first;
    }
    unlink(unrunnable);
    EXPECT_EQ(calls, 0) << "posix_spawn was used";
}

// A sandbox that refuses vfork (seccomp answering it with EPERM) leaves the plain fork, which
// makes the child the same way; a kernel without close_range (before 5.9: ENOSYS) leaves closing
// one by one. Each case in a child process of the test's own, which the filter binds for good;
// the filter names this machine's system calls: natively only.
TEST_F(SpawnFallbacks, WhatTheKernelRefusesTheChildStillGetsRight) {
#if defined(__x86_64__) || defined(__i386__)
#ifdef __x86_64__
    const unsigned vforkCall = 58;
#else
    const unsigned vforkCall = 190;
#endif
    // keeper: SIGCHLD ignored, so that the child is made in the keeper, whose fork must run no
    // fork handler (a lock that another thread of the host held would hold it for ever).
    const struct {
        unsigned call;
        int error;
        bool keeper;
    } cases[] = {
        {vforkCall, EPERM, false},
        {vforkCall, EPERM, true},
        {436, ENOSYS, false},  // close_range, the same number on both
        {436, ENOSYS, true},
    };
    for (const auto& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, c.call, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(c.error)),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
                _exit(3);
            }
            // Descriptors of the host for the child not to get, past the standard ones.
            if (dup2(STDERR_FILENO, 9) != 9 || dup2(STDERR_FILENO, 99) != 99) _exit(3);
            // A fork handler leaves a file: the keeper has closed every descriptor by then.
            static char handlerRan[] = "/tmp/hostgauge-fork-handler-XXXXXX";
            const int mark = mkstemp(handlerRan);
            if (mark < 0 || close(mark) != 0 || unlink(handlerRan) != 0) _exit(3);
            if (c.keeper) {
                signal(SIGCHLD, SIG_IGN);
                pthread_atfork([] { close(open(handlerRan, O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); },
                               nullptr, nullptr);
            }
            hostgauge::Start start;
            const Lines lines = spawnReport(nullptr, &start);
            if (unlink(handlerRan) == 0) _exit(5);
            // Under a keeper the group is the keeper's, which the program joins.
            const Lines expected = c.keeper ? Lines{"0 1 2 3 ", "LC_ALL=C"}
                                            : Lines{"0 1 2 3 ", "own-group", "LC_ALL=C"};
            _exit(start == hostgauge::Start::running && lines == expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << c.call << (c.keeper ? " in the keeper" : "")
            << ": 1 not made the same way, 3 no filter, 5 a fork handler ran";
    }
#else
    GTEST_SKIP() << "the filter names x86 system calls";
#endif
}

}  // namespace
