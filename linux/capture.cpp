// Running a listing program in a child (linux/spawn.cpp makes it) and reading its output: the
// environment, the deadline, the wait and the kill.
#include "capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "spawn.h"

extern char** environ;

// Shared by every architecture since Linux 5.3; older headers lack the name.
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

namespace hostgauge {

long long nowMillis() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

namespace {

// The host's environment with LC_ALL=C in place of any LC_ALL of its own, so the listing programs
// print "Total:" and decimal points whatever locale the host runs in. Free it with free().
char** environmentInCLocale() {
    size_t n = 0;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) ++n;
    char** env = static_cast<char**>(malloc((n + 2) * sizeof(char*)));
    if (env == nullptr) return nullptr;
    size_t k = 0;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (strncmp(*e, "LC_ALL=", 7) != 0) env[k++] = *e;
    }
    env[k++] = const_cast<char*>("LC_ALL=C");
    env[k] = nullptr;
    return env;
}

// How a child ended: well (status 0), with the status that an exec that failed gives (127, where
// the C library could not report it: glibc before 2.24, or an emulator that makes vfork a fork),
// badly (killed by a signal, another status, or reaped by someone else, its status lost: a
// listing whose end is unknown may have been cut short), or not by the deadline.
enum class Ending { well, unstarted, badly, notYet };

Ending endingOf(pid_t r, int status) {
    if (r < 0 || !WIFEXITED(status)) return Ending::badly;
    return WEXITSTATUS(status) == 0 ? Ending::well
           : WEXITSTATUS(status) == 127 ? Ending::unstarted : Ending::badly;
}

// Waits for the child until the deadline (-1: none). Sleeps on a pidfd where the kernel has them
// (5.3) and lets it be polled, else in short naps.
Ending reapBy(pid_t pid, long long deadline) {
    int status = 0;
    if (deadline < 0) {
        pid_t r;
        while ((r = waitpid(pid, &status, __WALL)) < 0 && errno == EINTR) {
        }
        return endingOf(r, status);
    }
    int pidfd = -2;  // not asked yet
    Ending ending = Ending::notYet;
    for (long nap = 1;; nap = nap < 32 ? nap * 2 : nap) {
        const pid_t r = waitpid(pid, &status, WNOHANG | __WALL);
        if (r == pid || (r < 0 && errno != EINTR)) {
            ending = endingOf(r, status);
            break;
        }
        const int left = remaining(deadline);
        if (left == 0) break;
        if (pidfd == -2) pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            pollfd p = {pidfd, POLLIN, 0};
            if (poll(&p, 1, left) >= 0 || errno == EINTR) continue;
            // A poll refused (a sandbox's filter): naps from now on, not a spin.
            close(pidfd);
            pidfd = -1;
        }
        const long ms = nap < left ? nap : left;
        timespec t = {ms / 1000, (ms % 1000) * 1000000};
        nanosleep(&t, nullptr);
    }
    if (pidfd >= 0) close(pidfd);
    return ending;
}

// What is left of a listing's group once its leader has ended, at a deadline's kill or at its
// own end (a background child that let the output go): killed, and where the host inherits them
// (PID 1 of its namespace, a subreaper), reaped until `until`, or each would stay a zombie. Only
// that group's members, and only while they are ours (elsewhere they went to init: ECHILD at
// once). A group that has no member left costs one kill.
void endGroup(pid_t pid, long long until) {
    if (kill(-pid, SIGKILL) != 0) return;
    for (long nap = 1;;) {
        const pid_t r = waitpid(-pid, nullptr, WNOHANG | __WALL);
        if (r > 0) continue;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || remaining(until) == 0) break;
        timespec t = {0, nap * 1000000};
        nanosleep(&t, nullptr);
        if (nap < 32) nap *= 2;
    }
}

// A listing program past its deadline: its whole group is killed, and the program itself, in
// case its group could not be made (a refused setpgid); it is then waited for a short while. One
// stuck in the kernel (a hung mount) may not end even then: it is left, and the call returns all
// the same. The pid cannot have been reused: the child is not reaped yet.
void killListing(pid_t pid, bool ownGroup) {
    if (ownGroup) kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    const long long grace = nowMillis() + kKillGraceMillis;
    reapBy(pid, grace);
    if (ownGroup) endGroup(pid, grace);
}

// The end of a listing within its deadline: whether it ended well, and nothing of its group left.
Ending endOf(pid_t pid, long long deadline, bool ownGroup) {
    const Ending ending = reapBy(pid, deadline);
    if (ending == Ending::notYet) {
        killListing(pid, ownGroup);
    } else if (ownGroup) {
        endGroup(pid, nowMillis() + kKillGraceMillis);
    }
    return ending;
}

}  // namespace

// Executable to us, and an ELF image or a script (anything else fails with ENOEXEC). A file we
// may run but not read is taken as one.
bool canExecute(const char* path) {
    if (access(path, X_OK) != 0) return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char head[4] = {};
    ssize_t n;
    while ((n = read(fd, head, sizeof head)) < 0 && errno == EINTR) {
    }
    close(fd);
    return (n >= 2 && head[0] == '#' && head[1] == '!') ||
           (n == 4 && memcmp(head, "\177ELF", 4) == 0);
}

long long callDeadline() {
    const long limit = deadlineMillis(getenv("HOSTGAUGE_TIMEOUT"));
    return limit < 0 ? -1 : nowMillis() + limit;
}

bool endsWithin(pid_t pid, long long deadline, bool ownGroup) {
    return endOf(pid, deadline, ownGroup) == Ending::well;
}

long deadlineMillis(const char* text) {
    if (text == nullptr) return kDefaultDeadlineMillis;
    // Seconds, with decimals: digits, optionally a point and digits; nothing else.
    const long long most = 0x7fffffff;
    long long ms = 0;
    long long scale = 1000;
    bool digits = false;
    bool point = false;
    bool nonzero = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') return kDefaultDeadlineMillis;
        digits = true;
        nonzero |= *p != '0';
        const int d = *p - '0';
        if (!point) {
            ms = ms * 10 + d * 1000LL;
            if (ms > most) ms = most;
        } else if (scale > 1) {
            scale /= 10;
            ms += d * scale;
        }
    }
    if (!digits) return kDefaultDeadlineMillis;
    if (!nonzero) return -1;  // "0": no deadline
    if (ms == 0) ms = 1;     // less than a millisecond
    return static_cast<long>(ms > most ? most : ms);
}

Captured captureToolOutput(const char* path, const char* const argv[], size_t capacity,
                           LineHandler handler, void* context) {
    if (capacity == 0 || capacity > kMaxLineCapacity) capacity = kMaxLineCapacity;

    // Close-on-exec: a child that another thread starts meanwhile must not hold our write end.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Captured::failed;

    char** env = environmentInCLocale();
    if (env == nullptr) {
        printForkFailure();
        closePipe(fds);
        return Captured::failed;
    }

    // posix_spawn shares the address space until the exec, so a large JVM heap costs nothing
    // and strict overcommit cannot refuse the child.
    pid_t pid = -1;
    int err = 0;
    const Start start = spawnWith(&pid, &err, path, argv, env, fds[1], STDOUT_FILENO, true);
    const long long deadline = callDeadline();
    free(env);

    if (start != Start::running) {
        closePipe(fds);
        if (start == Start::noChild) printForkFailure();
        return start == Start::cannotStart ? Captured::cannotStart : Captured::failed;
    }

    close(fds[1]);  // our copy of the write end would keep the end of input from coming
    FdSource source{fds[0], deadline, false};
    char line[kMaxLineCapacity];
    forEachLine(source, line, capacity, handler, context);
    close(fds[0]);
    // Past the deadline, with its output still open or after it: the program and all it started.
    if (source.timedOut) {
        killListing(pid, true);
        return Captured::failed;
    }
    // A listing that ended badly (killed, or a failure status) may be cut short: no reading.
    const Ending ending = endOf(pid, deadline, true);
    // 127 with nothing printed is an exec that failed where the C library could not say so, if
    // the program's file cannot be executed; a program that can was started, and failed.
    if (ending == Ending::well) return Captured::listing;
    return ending == Ending::unstarted && !source.readAny && !canExecute(path)
               ? Captured::cannotStart
               : Captured::failed;
}

}  // namespace hostgauge
