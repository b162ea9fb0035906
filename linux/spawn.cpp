// Making the child that runs a listing program: posix_spawn with the child's descriptors and
// group as actions where glibc can close them all in the child, else a vfork doing the same
// steps itself; a plain fork where those are refused; a keeper process between host and program
// where the host would take the program's status; the symbol versioning that keeps the library
// loadable on every target's first glibc.
#include "spawn.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Shared by every architecture since Linux 5.9; older headers lack the name.
#ifndef SYS_close_range
#define SYS_close_range 436
#endif

// Bound to the first version of dlsym that each architecture's glibc has (HOSTGAUGE_DLSYM_VERSION,
// set by the build), which glibc 2.34 and later keep in libc.so.6 beside the current one: the
// plain reference would need GLIBC_2.34. Weak, since before 2.34 it lives in libdl.so.2, which a
// JVM has loaded but a plain host may not; musl has it in its libc and ignores versions.
#pragma weak dlsym
#ifdef HOSTGAUGE_DLSYM_VERSION
__asm__(".symver dlsym,dlsym@" HOSTGAUGE_DLSYM_VERSION);
#endif

namespace hostgauge {

void printForkFailure() {
    printf("Non riesco a fare la fork\n");
    fflush(stdout);  // a JVM writes System.out to descriptor 1 directly; keep the order
}

void closePipe(const int fds[2]) {
    close(fds[0]);
    close(fds[1]);
}

// fcntl without glibc's lock-aware wrapper: on 32-bit targets glibc 2.28 and later bind fcntl to
// fcntl64 (GLIBC_2.28), which older glibc lacks. No lock command passes through here.
int fcntlWithoutLocks(int fd, int command, int argument) {
    return static_cast<int>(syscall(SYS_fcntl, fd, command, argument));
}

// glibc 2.34 and later close every descriptor from a given one up in the child, in one step and
// with no window for a descriptor that another thread opens meanwhile. Looked up at run time: a
// link-time reference would need GLIBC_2.34.
AddCloseFrom closeFromAction() {
    if (dlsym == nullptr) return nullptr;
    return reinterpret_cast<AddCloseFrom>(
        dlsym(RTLD_DEFAULT, "posix_spawn_file_actions_addclosefrom_np"));
}

namespace {

// What a child runs, and how.
struct Program {
    const char* path;
    const char* const* argv;
    char* const* env;
    int fd;         // duplicated onto target
    int target;
    bool ownGroup;  // a process group of its own
    long maxFd;     // where closing one by one stops, without close_range (openMax)
};

// The descriptor limit, for a child that closes its descriptors itself: asked only where one is
// made so, not on posix_spawn's way, which closes them in one step.
long openMax() {
    const long n = sysconf(_SC_OPEN_MAX);
    return n < 0 ? 1024 : n;
}

// Waits for one child of ours, of any exit signal (__WALL: the keeper has none).
void reap(pid_t pid) {
    while (waitpid(pid, nullptr, __WALL) < 0 && errno == EINTR) {
    }
}

// Closes every descriptor above standard error but `a` and `b` (ascending; -1: none). In a child:
// async-signal-safe.
void closeAllBut(int a, int b, long maxFd) {
    const int keep[2] = {a, b};
    unsigned from = STDERR_FILENO + 1;
    bool ranged = true;
    for (int k : keep) {
        if (k < static_cast<int>(from)) continue;
        if (k > static_cast<int>(from)) {
            ranged = ranged && syscall(SYS_close_range, from, static_cast<unsigned>(k) - 1, 0) == 0;
        }
        from = static_cast<unsigned>(k) + 1;
    }
    if (ranged && syscall(SYS_close_range, from, ~0U, 0) == 0) return;
    // Before Linux 5.9: one by one, up to the limit.
    for (long d = STDERR_FILENO + 1; d < maxFd; ++d) {
        if (d != a && d != b) close(static_cast<int>(d));
    }
}

// A child that shares the host's memory until its exec must not run the host's signal handlers
// there: they are the defaults from now (the exec resets them anyway), and ignored ones stay so.
void resetHandlers() {
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action;
        if (sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_DFL ||
            action.sa_handler == SIG_IGN) {
            continue;
        }
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigaction(sig, &action, nullptr);
    }
}

// The steps of the spawn's actions, then the exec, in a child: async-signal-safe only. Keeps
// `report` open, which the exec closes itself. Returns the errno of the step that failed.
int execSteps(const Program& p, int report) {
    if (p.ownGroup) setpgid(0, 0);
    if (p.fd == p.target) {
        fcntlWithoutLocks(p.fd, F_SETFD, 0);  // keep it across the exec
    } else if (dup2(p.fd, p.target) < 0) {
        return errno;
    }
    closeAllBut(report, -1, p.maxFd);
    execve(p.path, const_cast<char* const*>(p.argv), p.env);
    return errno;
}

void writeWord(int fd, int word) {
    while (write(fd, &word, sizeof word) < 0 && errno == EINTR) {
    }
}

// Reads the one word a child reports; whether it came.
bool readWord(int fd, int* word) {
    ssize_t got;
    while ((got = read(fd, word, sizeof *word)) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof *word);
}

// Starts `path` with `fd` duplicated onto `target` and every descriptor above standard error
// closed by glibc's close-from action: the child has the host's 0 to 2 and nothing of what a JVM
// holds (its listening sockets, its files). Returns posix_spawn's error, 0 on success.
int spawnOnce(pid_t* pid, const Program& p, AddCloseFrom closeFrom) {
    posix_spawn_file_actions_t actions;
    int err = posix_spawn_file_actions_init(&actions);
    if (err != 0) return err;
    posix_spawnattr_t attributes;
    err = posix_spawnattr_init(&attributes);
    if (err != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return err;
    }
    // glibc since 2.24 always spawns without copying the host's page tables and ignores
    // USEVFORK; a posix_spawn of the host's own, in front of glibc's, may not. A group of its
    // own, so that a deadline can kill what the program started too.
    err = posix_spawnattr_setflags(&attributes, static_cast<short>(
            POSIX_SPAWN_USEVFORK | (p.ownGroup ? POSIX_SPAWN_SETPGROUP : 0)));
    if (err == 0 && p.ownGroup) err = posix_spawnattr_setpgroup(&attributes, 0);
    if (err == 0) err = posix_spawn_file_actions_adddup2(&actions, p.fd, p.target);
    if (err == 0) err = closeFrom(&actions, STDERR_FILENO + 1);
    if (err == 0) {
        err = posix_spawn(pid, p.path, &actions, &attributes, const_cast<char* const*>(p.argv),
                          p.env);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// A fork that runs no fork handlers and takes no lock: in the keeper, a copy of a host whose
// other threads may have held the allocator's or stdio's locks, which glibc's fork takes first.
pid_t forkWithoutHandlers() {
#ifdef __s390__
    return static_cast<pid_t>(syscall(SYS_clone, 0L, static_cast<long>(SIGCHLD), 0L, 0L, 0L));
#else
    return static_cast<pid_t>(syscall(SYS_clone, static_cast<long>(SIGCHLD), 0L, 0L, 0L, 0L));
#endif
}

// A child made by vfork (sharing the host's memory until the exec, so a large JVM heap costs
// nothing) or by a plain fork. Either tells a child that could not be made (the call's error)
// from an exec that failed (the child's report through a close-on-exec pipe, which a successful
// exec closes with nothing written; it works where an emulator makes vfork a fork). A plain fork
// serves where the vfork-style clone is refused (seccomp filters of sandboxes refuse clone3 or
// vfork-style clones with EPERM; glibc before 2.34 reports any refused clone as EPERM). The
// program runs in its own group if asked, made by both sides, so that it is there when this
// returns, even where the child is slow to get to it.
Start forkWith(pid_t* pid, int* error, const Program& p, bool shareMemory, bool inKeeper) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        return *error == EMFILE || *error == ENFILE ? Start::noDescriptor : Start::noChild;
    }
    sigset_t all, old;
    sigfillset(&all);
    if (shareMemory) sigprocmask(SIG_SETMASK, &all, &old);
    const pid_t child = shareMemory ? vfork() : inKeeper ? forkWithoutHandlers() : fork();
    if (child == 0) {
        if (shareMemory) {
            resetHandlers();
            sigprocmask(SIG_SETMASK, &old, nullptr);
        }
        writeWord(report[1], execSteps(p, report[1]));
        _exit(127);
    }
    const int made = child < 0 ? errno : 0;
    if (shareMemory) sigprocmask(SIG_SETMASK, &old, nullptr);
    if (child < 0) {
        *error = made;
        closePipe(report);
        return Start::noChild;
    }
    close(report[1]);
    if (p.ownGroup) setpgid(child, child);  // EACCES once it has run exec: then it made it itself
    int err = 0;
    const bool failed = readWord(report[0], &err);
    close(report[0]);
    if (failed) {
        reap(child);
        *error = err != 0 ? err : ENOEXEC;
        return Start::cannotStart;
    }
    *pid = child;
    return Start::running;
}

// A vfork, or a plain fork where a sandbox refuses the vfork-style clone.
Start vforkOrFork(pid_t* pid, int* error, const Program& p, bool inKeeper) {
    const Start start = forkWith(pid, error, p, true, inKeeper);
    if (start != Start::noChild || (*error != EPERM && *error != ENOSYS)) return start;
    return forkWith(pid, error, p, false, inKeeper);
}

// The keeper: a child of the host with no exit signal, which the kernel does not reap for a host
// that ignores SIGCHLD and waitpid(-1) does not find. It starts the program as its own child (in
// its own group, which the program joins), reports the start (0, the exec's errno, or the
// creation's as a negative), waits, and ends with the program's status (a death by a signal as
// 128 and the signal), so that the status is the host's to read. It holds none of the host's
// descriptors while it waits, nor the program's output.
[[noreturn]] void keep(const Program& p, int report, const sigset_t* mask) {
    resetHandlers();
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &byDefault, nullptr);  // the program is the keeper's to wait for
    sigprocmask(SIG_SETMASK, mask, nullptr);
    if (p.ownGroup) setpgid(0, 0);
    closeAllBut(p.fd < report ? p.fd : report, p.fd < report ? report : p.fd, p.maxFd);
    Program inGroup = p;
    inGroup.ownGroup = false;
    pid_t program = -1;
    int err = 0;
    const Start start = vforkOrFork(&program, &err, inGroup, true);
    writeWord(report, start == Start::running ? 0 : start == Start::cannotStart ? err : -err);
    close(report);
    close(p.fd);  // the output's end comes when the program lets it go, as without a keeper
    if (start != Start::running) _exit(127);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Whether the host would take a child's status: SIGCHLD ignored (the kernel reaps the child) or
// handled (a handler that reaps with waitpid(-1) may come first).
bool hostTakesChildren() {
    struct sigaction action;
    return sigaction(SIGCHLD, nullptr, &action) == 0 &&
           (action.sa_handler != SIG_DFL || (action.sa_flags & SA_NOCLDWAIT) != 0);
}

// Starts the program under a keeper; false where no keeper can be made (an emulator refuses a
// child without an exit signal, a sandbox or a limit refuses the clone): the other ways decide.
bool keptWith(Start* start, pid_t* pid, int* error, const Program& p) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &old);  // the host's handlers are no keeper's
    // A fork with no exit signal: every argument 0, in any architecture's order.
    const long keeper = syscall(SYS_clone, 0L, 0L, 0L, 0L, 0L);
    if (keeper == 0) keep(p, report[1], &old);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    close(report[1]);
    int word = 0;
    const bool reported = keeper > 0 && readWord(report[0], &word);
    close(report[0]);
    if (keeper < 0) return false;
    if (reported && word == 0) {
        *pid = static_cast<pid_t>(keeper);
        *start = Start::running;
        return true;
    }
    reap(static_cast<pid_t>(keeper));
    *error = !reported ? ECHILD : word > 0 ? word : -word;
    *start = reported && word > 0 ? Start::cannotStart
             : *error == EMFILE || *error == ENFILE ? Start::noDescriptor : Start::noChild;
    return true;
}

}  // namespace

Start spawnWith(pid_t* pid, int* error, const char* path, const char* const argv[],
                char* const env[], int fd, int target, bool ownGroup, AddCloseFrom closeFrom) {
    Program program = {path, argv, env, fd, target, ownGroup, -1};
    const bool kept = hostTakesChildren();
    if (kept || closeFrom == nullptr) program.maxFd = openMax();
    Start start;
    if (kept && keptWith(&start, pid, error, program)) return start;
    if (closeFrom == nullptr) {
        // No close-from action (musl, glibc before 2.34): the child closes them itself, with no
        // window for a descriptor that another thread opens meanwhile.
        return vforkOrFork(pid, error, program, false);
    }
    const int err = spawnOnce(pid, program, closeFrom);
    if (err == 0) return Start::running;
    // These may be a clone refused or an exec refused (a sandbox answering execve, a limit on
    // memory or processes): the fork path decides. EBADF: a descriptor that a close action
    // refuses (valgrind's own), which the fork's child closes as it can.
    if (err == EPERM || err == ENOSYS || err == EBADF || err == ENOMEM || err == EAGAIN) {
        program.maxFd = openMax();
        return forkWith(pid, error, program, false, false);
    }
    *error = err;
    return Start::cannotStart;  // any other error is the exec's; glibc has reaped that child
}

}  // namespace hostgauge
