// Making the child that runs a listing program: posix_spawn with the child's descriptors and
// group as actions, or, where that is refused, a plain fork doing the same steps; the symbol
// versioning that keeps the library loadable on every target's first glibc.
#include "spawn.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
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

namespace {

// The number that names an entry of /proc/self/fd, -1 for any other name. Not strtol: glibc 2.38
// and later headers bind it to __isoc23_strtol (GLIBC_2.38), past every target's floor.
long descriptorNumber(const char* name) {
    if (*name == '\0') return -1;
    long n = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || n > 0x7fffffff / 10) return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

}  // namespace

int addCloseForEachOpenDescriptor(posix_spawn_file_actions_t* actions) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return 0;  // no /proc: the child inherits what close-on-exec leaves
    const int own = dirfd(dir);
    int err = 0;
    while (err == 0) {
        const dirent* e = readdir(dir);
        if (e == nullptr) break;
        const long fd = descriptorNumber(e->d_name);
        if (fd <= STDERR_FILENO || fd == own) continue;
        err = posix_spawn_file_actions_addclose(actions, static_cast<int>(fd));
        // Past the descriptor limit, as valgrind keeps its own: no action can name it.
        if (err == EBADF) err = 0;
    }
    closedir(dir);
    return err;
}

void printForkFailure() {
    printf("Non riesco a fare la fork\n");
    fflush(stdout);  // a JVM writes System.out to descriptor 1 directly; keep the order
}

void closePipe(const int fds[2]) {
    close(fds[0]);
    close(fds[1]);
}

// Waits for one child; a host that ignores SIGCHLD has the kernel reap it (ECHILD).
static void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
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

// Starts `path` with `fd` duplicated onto `target` and every descriptor above standard error
// closed: the child has the host's 0 to 2 and nothing of what a JVM holds (its listening
// sockets, its files). Returns posix_spawn's error, 0 on success.
int spawnOnce(pid_t* pid, const char* path, const char* const argv[], char* const env[], int fd,
              int target, bool ownGroup, AddCloseFrom closeFrom) {
    posix_spawn_file_actions_t actions;
    int err = posix_spawn_file_actions_init(&actions);
    if (err != 0) return err;
    posix_spawnattr_t attributes;
    err = posix_spawnattr_init(&attributes);
    if (err != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return err;
    }
    // Before glibc 2.24, posix_spawn with file actions forks (copying the page tables of the
    // whole JVM heap, which strict overcommit can refuse) unless asked to vfork. Later glibc
    // always spawns without a copy and ignores the flag; musl defines and ignores it too.
    // A group of its own, so that a deadline can kill what the program started too.
    err = posix_spawnattr_setflags(&attributes, static_cast<short>(
            POSIX_SPAWN_USEVFORK | (ownGroup ? POSIX_SPAWN_SETPGROUP : 0)));
    if (err == 0 && ownGroup) err = posix_spawnattr_setpgroup(&attributes, 0);
    if (err == 0) err = posix_spawn_file_actions_adddup2(&actions, fd, target);
    if (err == 0) {
        err = closeFrom != nullptr ? closeFrom(&actions, STDERR_FILENO + 1)
                                   : addCloseForEachOpenDescriptor(&actions);
    }
    if (err == 0) {
        err = posix_spawn(pid, path, &actions, &attributes, const_cast<char* const*>(argv), env);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// The child of a plain fork: the same steps as the spawn's actions, async-signal-safe only. An
// exec that fails writes its errno into `report` (close-on-exec, so a successful exec closes it
// with nothing written), which the parent reads as posix_spawn reports it.
[[noreturn]] void execInChild(const char* path, const char* const argv[], char* const env[], int fd,
                              int target, bool ownGroup, long maxFd, int report) {
    if (ownGroup) setpgid(0, 0);
    int err = 0;
    if (fd == target) {
        fcntlWithoutLocks(fd, F_SETFD, 0);  // keep it across the exec
    } else if (dup2(fd, target) < 0) {
        err = errno;
    }
    if (err == 0) {
        // Every descriptor above standard error but the report, which the exec closes itself.
        const unsigned first = STDERR_FILENO + 1;
        const unsigned keep = static_cast<unsigned>(report);
        const bool ranged =
            keep < first ? syscall(SYS_close_range, first, ~0U, 0) == 0
                         : (keep == first || syscall(SYS_close_range, first, keep - 1, 0) == 0) &&
                               syscall(SYS_close_range, keep + 1, ~0U, 0) == 0;
        if (!ranged) {
            for (long d = first; d < maxFd; ++d) {
                if (d != report) close(static_cast<int>(d));
            }
        }
        execve(path, const_cast<char* const*>(argv), env);
        err = errno;
    }
    while (write(report, &err, sizeof err) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// A plain fork, which tells a child that could not be made (fork's error) from an exec that
// failed (the child's report), where posix_spawn's one error code cannot; and where posix_spawn's
// way of making a process is refused (seccomp filters of sandboxes refuse clone3 or vfork-style
// clones with EPERM; glibc before 2.34 reports any refused clone as EPERM), it may still be
// allowed. The program runs in its own group if asked, made by both sides, so that it is there
// when this returns, even where the child is slow to get to it.
Start forkWith(pid_t* pid, int* error, const char* path, const char* const argv[],
               char* const env[], int fd, int target, bool ownGroup) {
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0) maxFd = 1024;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        return *error == EMFILE || *error == ENFILE ? Start::noDescriptor : Start::noChild;
    }
    const pid_t child = fork();
    if (child < 0) {
        *error = errno;
        closePipe(report);
        return Start::noChild;
    }
    if (child == 0) execInChild(path, argv, env, fd, target, ownGroup, maxFd, report[1]);
    close(report[1]);
    if (ownGroup) setpgid(child, child);  // EACCES once it has run exec: then it made it itself
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof err)) {
        reap(child);
        *error = err != 0 ? err : ENOEXEC;
        return Start::cannotStart;
    }
    *pid = child;
    return Start::running;
}

}  // namespace

Start spawnWith(pid_t* pid, int* error, const char* path, const char* const argv[],
                char* const env[], int fd, int target, bool ownGroup, AddCloseFrom closeFrom) {
    int err = spawnOnce(pid, path, argv, env, fd, target, ownGroup, closeFrom);
    // A descriptor that another thread closed between the listing and the spawn: list again.
    for (int retry = 0; err == EBADF && closeFrom == nullptr && retry < 3; ++retry) {
        err = spawnOnce(pid, path, argv, env, fd, target, ownGroup, closeFrom);
    }
    if (err == 0) return Start::running;
    // These may be a clone refused or an exec refused (a sandbox answering execve, a limit on
    // memory or processes): the fork path decides. EBADF still: a descriptor that a close action
    // refuses (valgrind's own), which the fork's child closes as it can.
    if (err == EPERM || err == ENOSYS || err == EBADF || err == ENOMEM || err == EAGAIN) {
        return forkWith(pid, error, path, argv, env, fd, target, ownGroup);
    }
    *error = err;
    return Start::cannotStart;  // any other error is the exec's; glibc has reaped that child
}

}  // namespace hostgauge
