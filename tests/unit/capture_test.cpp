// The capture with small real programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "spawn.h"
#include "host_state.h"

namespace {

using Lines = std::vector<std::string>;

void collect(const char* line, void* lines) { static_cast<Lines*>(lines)->push_back(line); }

using hostgauge::Captured;

// What a capture came to; `ok` unless it failed.
struct Result {
    Captured got = Captured::failed;
    bool ok = false;
    Lines lines;
};

Result capture(const char* path, std::vector<const char*> argv, size_t capacity = 104) {
    argv.push_back(nullptr);
    Result r;
    r.got = hostgauge::captureToolOutput(path, argv.data(), capacity, collect, &r.lines);
    r.ok = r.got != Captured::failed;
    return r;
}

Result shell(const char* script, size_t capacity = 104) {
    return capture("/bin/sh", {"sh", "-c", script}, capacity);
}

class Capture : public ::testing::Test {
   protected:
    void SetUp() override {
        fds_ = testhost::openDescriptors();
        for (int fd = 0; fd < 3; ++fd) std_[fd] = testhost::describe(fd);
    }
    void TearDown() override {
        EXPECT_EQ(testhost::openDescriptors(), fds_) << "a descriptor was left open";
        EXPECT_EQ(testhost::childProcesses(), "") << "a child was left behind";
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
        for (int fd = 0; fd < 3; ++fd) EXPECT_EQ(testhost::describe(fd), std_[fd]) << "fd " << fd;
    }
    std::set<int> fds_;
    std::string std_[3];
};

TEST_F(Capture, HandsOverEveryLineInOrder) {
    EXPECT_EQ(shell("printf 'a\\n\\nlast'").lines, (Lines{"a", "", "last"}));
    EXPECT_EQ(shell("printf '%s\\n' one two").lines, (Lines{"one", "two"}));
    EXPECT_EQ(shell("printf '0123456789abcdefXYZ\\nok\\n'", 16).lines,
              (Lines{"0123456789abcde", "ok"}));
}

TEST_F(Capture, ProgramThatPrintsNothingSucceeds) {
    Result r = capture("/bin/true", {"true"});
    EXPECT_EQ(r.got, Captured::listing) << "an empty listing is one, not a program that cannot start";
    EXPECT_TRUE(r.lines.empty());
}

// A listing that ends badly (killed, as the OOM killer does, or a failure status, as a failing
// wrapper gives) may have been cut short: it fails, with no message, whatever it printed, with
// and without a deadline.
TEST_F(Capture, AProgramThatEndsBadlyFails) {
    for (const char* timeout : {"0", "5"}) {
        setenv("HOSTGAUGE_TIMEOUT", timeout, 1);
        // 127 with nothing printed is what an exec that failed gives where the C library cannot
        // say so (old glibc, an emulator), but a program whose file can be executed was started:
        // its 127 (a library it lacks, a wrapper's "not found") is a failure like any other.
        const struct {
            const char* script;
            bool ok;
        } cases[] = {
            {"echo 4.0; exit 1", false}, {"exit 3", false}, {"echo 4.0; kill -KILL $$", false},
            {"echo 4.0; exec >&-; kill -TERM $$", false}, {"echo 4.0; exit 127", false},
            {"exit 127", false}, {"echo 'libproc2.so.0: cannot open' >&2; exit 127", false},
            {"echo 4.0; exit 0", true},
        };
        for (const auto& c : cases) {
            Result r;
            const std::string out = testhost::capturingStdout([&] { r = shell(c.script); });
            EXPECT_EQ(r.got, c.ok ? Captured::listing : Captured::failed)
                << c.script << ", timeout " << timeout;
            EXPECT_EQ(out, "") << c.script;
        }
    }
    unsetenv("HOSTGAUGE_TIMEOUT");
}

TEST_F(Capture, ProgramThatCannotStartGivesSuccessAndNoLineAndNoMessage) {
    const char* notExecutable = "/etc/hostname";
    for (const char* path : {"/nonexistent/hostgauge-tool", notExecutable}) {
        Result r;
        const std::string out = testhost::capturingStdout([&] { r = capture(path, {"tool"}); });
        EXPECT_EQ(r.got, Captured::cannotStart) << path;
        EXPECT_TRUE(r.lines.empty()) << path;
        EXPECT_EQ(out, "") << path;
    }
}

// An exec that the host's sandbox refuses (seccomp answering execve, whatever the error) is a
// program that cannot be started, never "no child" (the message, a failed reading): the child was
// made. Each case in a child process of the test's own, which the filter binds for good. The
// filter names this machine's system calls: natively only.
TEST_F(Capture, AnExecRefusedIsAProgramThatCannotStart) {
#if defined(__x86_64__) || defined(__i386__)
    for (int error : {EPERM, ENOMEM, EAGAIN, EACCES, ENOENT}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#ifdef __x86_64__
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 59, 1, 0),   // execve
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 322, 0, 1),  // execveat
#else
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 11, 1, 0),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 358, 0, 1),
#endif
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
                _exit(3);
            }
            Result r;
            const std::string out = testhost::capturingStdout([&] { r = shell("echo 4.0"); });
            _exit(r.got == Captured::cannotStart && r.lines.empty() && out.empty() ? 0
                  : out.empty()                                                     ? 1
                                                                                    : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << strerror(error) << ": 1 a failure or a line, 2 a message, 3 no filter";
    }
#else
    GTEST_SKIP() << "the filter names x86 system calls";
#endif
}

// A host that is PID 1 of its namespace (a JVM in a container without an init) inherits what a
// listing's group leaves: a subreaper inherits the same way. After a deadline's kill, and after a
// listing that ended well but left children that had let its output go, nothing of that group is
// left to it, neither running nor a zombie. Each case in a child process of the test's own, which
// the subreaper mark stays with.
TEST_F(Capture, AHostThatInheritsOrphansIsLeftNoZombie) {
    const struct {
        const char* timeout;
        const char* script;
        bool ok;
    } cases[] = {
        {"0.3", "sleep 30 & sleep 30 & echo 4.0; exec sleep 30", false},
        {"5", "sleep 30 >/dev/null & sleep 0.1 >/dev/null & echo 4.0", true},
        {"0", "(sleep 0.2; exit 3) >/dev/null & echo 4.0", true},
    };
    for (const auto& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) _exit(77);  // an emulator may refuse it
            setenv("HOSTGAUGE_TIMEOUT", c.timeout, 1);
            const Result r = shell(c.script);
            // The group's members are ours by now: the capture has reaped every one.
            const bool none = waitpid(-1, nullptr, WNOHANG | __WALL) == -1 && errno == ECHILD;
            _exit(!none ? 1 : r.ok != c.ok ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no subreaper here";
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << c.script << ": 1 a member of the listing's group was left to the host, 2 wrong";
    }
}

TEST_F(Capture, SecondCaptureReadsItsOwnOutputFromTheStart) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shell("echo first; echo second").lines, (Lines{"first", "second"})) << i;
    }
}

TEST_F(Capture, ArgumentsAndEnvironmentReachTheProgram) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("HOSTGAUGE_MARK", "kept", 1);
    Result r = capture("/bin/sh", {"tool-name", "-c",
                                   "tr '\\000' '\\n' </proc/$$/cmdline | head -n 1;"
                                   "echo \"$0|$LC_ALL|$HOSTGAUGE_MARK\"",
                                   "x"});
    unsetenv("LC_ALL");
    unsetenv("HOSTGAUGE_MARK");
    EXPECT_EQ(r.lines, (Lines{"tool-name", "x|C|kept"}));
    EXPECT_EQ(shell("echo \"$LC_ALL\"").lines, (Lines{"C"})) << "added where the host has none";
}

TEST_F(Capture, StandardErrorIsNotCaptured) {
    EXPECT_EQ(shell("echo out; echo err >&2").lines, (Lines{"out"}));
}

using testhost::HostDescriptors;

std::set<int> listed(const Lines& lines) {
    std::set<int> seen;
    for (const std::string& line : lines) seen.insert(std::stoi(line));
    return seen;
}

TEST_F(Capture, ChildHasOnlyStandardDescriptors) {
    HostDescriptors held;
    ASSERT_TRUE(held.ok());
    // 0 and 2 are the host's, 1 the pipe, 3 the one ls opens for the listing. A descriptor of the
    // host, or a pipe end of another thread's capture, would show up besides.
    const std::set<int> expected = {0, 1, 2, 3};
    std::vector<Result> results(8);
    std::vector<std::thread> threads;
    for (Result& r : results) {
        threads.emplace_back([&r] { r = capture("/bin/ls", {"ls", "/proc/self/fd"}); });
    }
    for (std::thread& t : threads) t.join();
    for (const Result& r : results) EXPECT_EQ(listed(r.lines), expected);
}

// What `ls /proc/self/fd` lists in a child made the way `closeFrom` says (null: as on musl and
// glibc before 2.34).
std::set<int> childDescriptors(hostgauge::AddCloseFrom closeFrom) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {-1};
    const char* const argv[] = {"ls", "/proc/self/fd", nullptr};
    pid_t pid = -1;
    int err = 0;
    const hostgauge::Start start = hostgauge::spawnWith(&pid, &err, "/bin/ls", argv, environ,
                                                        ends[1], STDOUT_FILENO, true, closeFrom);
    close(ends[1]);
    hostgauge::FdSource source{ends[0]};
    char line[hostgauge::kMaxLineCapacity];
    Lines lines;
    if (start == hostgauge::Start::running) {
        hostgauge::forEachLine(source, line, sizeof line, collect, &lines);
        waitpid(pid, nullptr, __WALL);
    }
    close(ends[0]);
    return start == hostgauge::Start::running ? listed(lines) : std::set<int>{-2};
}

// With and without a close-from action, the child gets only the standard descriptors: not the
// host's of any number (9, 19, 99, as /proc/self/fd names them), nor one that another thread
// opens without close-on-exec while the child is made (on musl, 80 of 300 children once held
// such).
TEST_F(Capture, TheChildGetsOnlyStandardDescriptorsWhateverOtherThreadsOpen) {
    HostDescriptors held;
    ASSERT_TRUE(held.ok());
    std::vector<int> numbered;
    for (int fd : {9, 19, 99}) {
        if (fcntl(fd, F_GETFD) < 0 && dup2(STDERR_FILENO, fd) == fd) numbered.push_back(fd);
    }
    ASSERT_FALSE(numbered.empty());
    std::atomic<bool> stop{false};
    std::thread opener([&stop] {
        while (!stop.load()) {
            const int fd = open("/dev/null", O_RDONLY);
            if (fd >= 0) close(fd);
        }
    });
    const std::set<int> expected = {0, 1, 2, 3};  // 3: the one ls opens for the listing
    int wrong[2] = {0, 0};
    for (int i = 0; i < 150; ++i) {
        wrong[0] += childDescriptors(nullptr) != expected;
        wrong[1] += childDescriptors(hostgauge::closeFromAction()) != expected;
    }
    stop = true;
    opener.join();
    for (int fd : numbered) close(fd);
    EXPECT_EQ(wrong[0], 0) << "children made without a close-from action held more";
    EXPECT_EQ(wrong[1], 0) << "children made with the C library's close-from action held more";
}

TEST_F(Capture, ConcurrentCapturesEachReceiveExactlyTheirOwnLines) {
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<Result> results(kThreads);
    std::vector<std::string> scripts;
    for (int t = 0; t < kThreads; ++t) {
        scripts.push_back("i=0; while [ $i -lt " + std::to_string(kLines) + " ]; do echo T" +
                          std::to_string(t) + "-$i; i=$((i+1)); done");
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { results[t] = shell(scripts[t].c_str()); });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].lines.size(), size_t{kLines}) << "thread " << t;
        for (int i = 0; i < kLines; ++i) {
            EXPECT_EQ(results[t].lines[i], "T" + std::to_string(t) + "-" + std::to_string(i));
        }
    }
}

TEST_F(Capture, HostStandardInputStillReadsAfterCaptures) {
    // Descriptor 0 becomes a file with two lines; captures in between must not consume it.
    fflush(stdin);
    const int saved = dup(STDIN_FILENO);
    char path[] = "/tmp/hostgauge-stdin-XXXXXX";
    const int file = mkstemp(path);
    unlink(path);
    ASSERT_EQ(write(file, "one\ntwo\n", 8), 8);
    lseek(file, 0, SEEK_SET);
    dup2(file, STDIN_FILENO);
    close(file);
    clearerr(stdin);
    char line[16] = {};
    ASSERT_NE(fgets(line, sizeof line, stdin), nullptr);
    EXPECT_STREQ(line, "one\n");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shell("echo x").lines, (Lines{"x"}));
    ASSERT_NE(fgets(line, sizeof line, stdin), nullptr);
    EXPECT_STREQ(line, "two\n");
    dup2(saved, STDIN_FILENO);
    close(saved);
    clearerr(stdin);
}

TEST_F(Capture, HostWithoutStandardDescriptorsStillCaptures) {
    // A daemon may run with 0 and 1 closed: the pipe then takes those numbers itself.
    fflush(stdout);
    const int savedIn = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 10);
    const int savedOut = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 10);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    Result r = shell("echo x; echo y");
    const bool zeroClosed = fcntl(STDIN_FILENO, F_GETFD) < 0;
    const bool oneClosed = fcntl(STDOUT_FILENO, F_GETFD) < 0;
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    close(savedIn);
    close(savedOut);
    EXPECT_EQ(r.lines, (Lines{"x", "y"}));
    EXPECT_TRUE(zeroClosed && oneClosed) << "the capture left a descriptor in place of 0 or 1";
}

// Whether this machine makes a child with no exit signal (an emulator refuses one).
bool makesChildrenWithoutExitSignal() {
    const long child = syscall(SYS_clone, 0L, 0L, 0L, 0L, 0L);
    if (child == 0) _exit(0);
    return child > 0 && waitpid(static_cast<pid_t>(child), nullptr, __WALL) == child;
}

std::atomic<int> reapedByHandler{0};

// A host that ignores SIGCHLD (the kernel reaps its children), asks the kernel to reap them
// (SA_NOCLDWAIT), or reaps every child itself in a handler, as servers and JVM embedders do: a
// listing that ends badly still fails, a good one is still read, one that cannot start still
// gives no line. Where no child without an exit signal can be made (an emulator), the status may
// be lost: never a partial listing as a reading, and the kernel's reaping fails every one.
TEST_F(Capture, AHostThatTakesItsChildrenChangesNoReading) {
    struct Host {
        const char* name;
        void (*handler)(int);
        int flags;
    } hosts[] = {
        {"SIG_IGN", SIG_IGN, 0},
        {"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT},
        {"a handler that reaps with waitpid(-1)",
         [](int) {
             const int saved = errno;
             while (waitpid(-1, nullptr, WNOHANG) > 0) reapedByHandler.fetch_add(1);
             errno = saved;
         },
         SA_RESTART},
    };
    const struct {
        const char* script;
        bool ok;
        Lines lines;
    } cases[] = {
        {"echo a; echo b", true, {"a", "b"}},
        {"echo 1; echo 2; kill -KILL $$", false, {"1", "2"}},
        {"echo 1; exit 1", false, {"1"}},
        {"echo 'Total: 1 2 3'; exec >&-; kill -KILL $$", false, {"Total: 1 2 3"}},
        {"exit 127", false, {}},
    };
    const bool keeps = makesChildrenWithoutExitSignal();
    for (const Host& host : hosts) {
        struct sigaction action = {}, old = {};
        action.sa_handler = host.handler;
        action.sa_flags = host.flags;
        sigaction(SIGCHLD, &action, &old);
        for (const auto& c : cases) {
            Result r;
            const std::string out = testhost::capturingStdout([&] { r = shell(c.script); });
            EXPECT_EQ(out, "") << host.name << ": " << c.script;
            if (keeps || !c.ok) {
                EXPECT_EQ(r.got, c.ok ? Captured::listing : Captured::failed)
                    << host.name << ": " << c.script;
                EXPECT_EQ(r.lines, c.lines) << host.name << ": " << c.script;
            } else if (host.handler == SIG_IGN) {
                EXPECT_FALSE(r.ok) << host.name << ": " << c.script << ", its status lost";
            }
        }
        // What the program's parent holds (the keeper, where there is one) once it waits, which
        // is a moment after the program has started: nothing of the host's.
        const Result parent = shell(
            "i=0; while [ $(ls /proc/$PPID/fd | wc -l) -gt 3 ] && [ $i -lt 50 ]; do sleep 0.1; "
            "i=$((i+1)); done; ls /proc/$PPID/fd");
        if (keeps) EXPECT_EQ(listed(parent.lines), (std::set<int>{0, 1, 2})) << host.name;
        const Result missing = capture("/nonexistent/tool", {"tool"});
        sigaction(SIGCHLD, &old, nullptr);
        EXPECT_TRUE(missing.lines.empty()) << host.name;
        if (keeps) EXPECT_EQ(missing.got, Captured::cannotStart) << host.name;
    }
    if (keeps) EXPECT_EQ(reapedByHandler.load(), 0) << "the handler took a listing's child";
}

TEST_F(Capture, ALineCapacityOfZeroMeansTheLongest) {
    const std::string line(200, 'x');
    Result r = shell(("printf '" + line + "\\nok\\n'").c_str(), 0);
    EXPECT_EQ(r.lines, (Lines{line.substr(0, hostgauge::kMaxLineCapacity - 1), "ok"}));
}

// A read, a poll or a wait that a signal interrupts (no SA_RESTART) is made again, with and
// without a deadline: a program that pauses between two lines (the read and the poll), and one
// that closes its output at once and ends a little later (the wait).
TEST_F(Capture, CallsInterruptedBySignalsAreRetried) {
    struct sigaction tick = {}, old = {};
    tick.sa_handler = [](int) {};
    sigaction(SIGALRM, &tick, &old);
    itimerval every = {{0, 20000}, {0, 20000}}, off = {};
    const struct {
        const char* script;
        Lines lines;
    } cases[] = {
        {"echo x; sleep 0.3; echo y", {"x", "y"}},
        {"echo x; exec >&-; sleep 0.3", {"x"}},
    };
    for (const char* timeout : {"0", "5"}) {
        setenv("HOSTGAUGE_TIMEOUT", timeout, 1);
        for (const auto& c : cases) {
            setitimer(ITIMER_REAL, &every, nullptr);
            Result r = shell(c.script);
            setitimer(ITIMER_REAL, &off, nullptr);
            EXPECT_TRUE(r.ok) << c.script << ", timeout " << timeout;
            EXPECT_EQ(r.lines, c.lines) << c.script << ", timeout " << timeout;
            EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1)
                << "HOSTGAUGE_TIMEOUT=" << timeout << ": not reaped";
        }
    }
    unsetenv("HOSTGAUGE_TIMEOUT");
    sigaction(SIGALRM, &old, nullptr);
}

TEST(Deadline, ReadFromTheEnvironment) {
    const struct {
        const char* text;
        long ms;
    } cases[] = {
        {"2", 2000}, {"2.5", 2500}, {"0.25", 250}, {".5", 500}, {"10.", 10000}, {"0.0001", 1},
        {"1.23456", 1234}, {"0", -1}, {"0.000", -1}, {"00", -1},
        {nullptr, hostgauge::kDefaultDeadlineMillis}, {"", hostgauge::kDefaultDeadlineMillis},
        {"-1", hostgauge::kDefaultDeadlineMillis}, {"abc", hostgauge::kDefaultDeadlineMillis},
        {"1e3", hostgauge::kDefaultDeadlineMillis}, {"2 ", hostgauge::kDefaultDeadlineMillis},
        {"1.2.3", hostgauge::kDefaultDeadlineMillis}, {".", hostgauge::kDefaultDeadlineMillis},
        {"99999999999", 0x7fffffff}, {"99999999999999999999", 0x7fffffff},
        {"18446744073709551617.5", 0x7fffffff},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostgauge::deadlineMillis(c.text), c.ms) << (c.text ? c.text : "(unset)");
    }
}

bool gone(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) return true;
    char state = '?';
    int scanned = fscanf(f, "%*d %*s %c", &state);
    fclose(f);
    return scanned == 1 && state == 'Z';
}

// Programs that never end, or never let their output end: the call returns at the deadline with
// failure and no message, the program and what it started are killed, nothing is left.
TEST_F(Capture, ADeadlineEndsProgramsThatHang) {
    char holder[] = "/tmp/hostgauge-holder-XXXXXX";
    const int file = mkstemp(holder);
    ASSERT_GE(file, 0);
    close(file);
    const std::string pidFile = holder;
    const std::string scripts[] = {
        "echo 1; exec sleep 60",                                     // sleeps after printing
        "echo 1; sleep 60 & echo $! >" + pidFile + "; exit 0",      // a background child holds it
        "echo 1; exec >&-; exec sleep 60",                           // closes its output, sleeps
        "exec yes 0.5",                                              // never stops printing
    };
    setenv("HOSTGAUGE_TIMEOUT", "1.5", 1);
    for (const std::string& script : scripts) {
        Result r;
        const std::string out = testhost::capturingStdout([&] { r = shell(script.c_str()); });
        EXPECT_FALSE(r.ok) << script;
        EXPECT_EQ(out, "") << script;
    }
    unsetenv("HOSTGAUGE_TIMEOUT");
    FILE* f = fopen(holder, "r");
    ASSERT_NE(f, nullptr);
    int held = 0;
    EXPECT_EQ(fscanf(f, "%d", &held), 1);
    fclose(f);
    unlink(holder);
    bool killed = false;
    for (int i = 0; i < 100 && !(killed = gone(held)); ++i) usleep(20000);
    EXPECT_TRUE(killed) << "the background child " << held << " still runs";
}

TEST_F(Capture, AProgramWithinItsDeadlineGivesItsLines) {
    setenv("HOSTGAUGE_TIMEOUT", "5", 1);
    Result r = shell("sleep 0.3; echo 7");
    setenv("HOSTGAUGE_TIMEOUT", "0", 1);
    Result unlimited = shell("sleep 0.3; echo 8");
    unsetenv("HOSTGAUGE_TIMEOUT");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.lines, (Lines{"7"}));
    EXPECT_TRUE(unlimited.ok);
    EXPECT_EQ(unlimited.lines, (Lines{"8"}));
}

}  // namespace
