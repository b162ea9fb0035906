// Making the child that runs a listing program, for the capture and the diagnostics. Internal: not
// exported from libhostgauge.so; the tests link the objects directly.
#ifndef HOSTGAUGE_LINUX_SPAWN_H
#define HOSTGAUGE_LINUX_SPAWN_H

#include <spawn.h>
#include <sys/types.h>

namespace hostgauge {

// glibc's close-from action (2.34 and later), or null where the C library has none.
typedef int (*AddCloseFrom)(posix_spawn_file_actions_t*, int);
AddCloseFrom closeFromAction();

// How a start went: the program runs (`pid` is set); it could not be started (its exec failed:
// missing, not executable, refused; that child is reaped); no child could be made; or no
// descriptor was left to make it with.
enum class Start { running, cannotStart, noChild, noDescriptor };

// Starts `path` with `fd` duplicated onto `target` and every descriptor above standard error
// closed, in a process group of its own if asked: with posix_spawn and `closeFrom`, else with a
// vfork whose child closes them itself; a plain fork where the vfork-style clone is refused.
// Where posix_spawn's error may mean either a child that could not be made or an exec that
// failed, a plain fork, which tells the two apart, decides. Where the host ignores or handles
// SIGCHLD, the program runs under a keeper, a child of the host that the kernel and waitpid(-1)
// leave alone and which ends with the program's status; `pid` is then the keeper, which leads
// the group. Wait for `pid` with __WALL. `error` receives the errno of a start that did not run.
// `closeFrom` is the C library's, unless a test makes the child as without one.
Start spawnWith(pid_t* pid, int* error, const char* path, const char* const argv[],
                char* const env[], int fd, int target, bool ownGroup,
                AddCloseFrom closeFrom = closeFromAction());

// What a caller of spawnWith needs beside it (the capture, and the diagnostics, which start their
// own children): the message of a creation that failed (flushed: a JVM writes System.out to
// descriptor 1 directly), closing both ends of a pipe, and fcntl without the lock-aware wrapper
// of newer glibc.
void printForkFailure();
void closePipe(const int fds[2]);
int fcntlWithoutLocks(int fd, int command, int argument);

}  // namespace hostgauge

#endif
