// Running a listing program and reading its lines, within a deadline, for the probes and the
// diagnostics (the child itself is made in linux/spawn.h). Internal: not exported from
// libhostgauge.so; the tests link the objects directly.
#ifndef HOSTGAUGE_LINUX_CAPTURE_H
#define HOSTGAUGE_LINUX_CAPTURE_H

#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <sys/types.h>
#include <unistd.h>

#include "parsers.h"

namespace hostgauge {

// How long a listing program may run when HOSTGAUGE_TIMEOUT does not say: ps takes some 25 ms,
// and 280 ms with 5,000 processes.
constexpr long kDefaultDeadlineMillis = 20000;
// How long a program killed at its deadline is waited for before it is left (stuck in the kernel).
constexpr long kKillGraceMillis = 1000;

// HOSTGAUGE_TIMEOUT's text, seconds with optional decimals, in milliseconds; -1 for "0" (no
// deadline); the default where it is unset or not such a number.
long deadlineMillis(const char* text);

// What a capture came to: the program's whole listing, each line handed over; a program that
// could not be started (missing, not executable, its exec refused), no line handed over; or a
// failure, whatever lines were handed over counting for nothing.
enum class Captured { listing, cannotStart, failed };

// Runs `path` (no search of PATH) with `argv` (argv[0] first, null-terminated) in a child whose
// standard output is a pipe, in the C locale, and hands each line of that output to `handler`,
// cut to `capacity` - 1 characters. Fails with no line handed over when no child could be
// created; "Non riesco a fare la fork" has then been printed. Fails with no message when the
// pipe cannot be made; when the program has not ended and closed its output within the deadline
// (HOSTGAUGE_TIMEOUT: it is killed with its process group); when it ends killed by a signal or
// with a status other than 0 (127 with no output is a program that could not be started, where
// the C library cannot say so itself and the file cannot be executed); or when someone else took
// its status (a thread of the host that reaps every child). Leaves no descriptor and no child,
// and nothing in the program's group.
Captured captureToolOutput(const char* path, const char* const argv[], size_t capacity,
                           LineHandler handler, void* context);

long long nowMillis();

// Milliseconds left until `deadline` (in nowMillis() terms), at least 0 and at most what poll
// takes; -1 (wait for ever) when there is none.
inline int remaining(long long deadline) {
    if (deadline < 0) return -1;
    const long long left = deadline - nowMillis();
    return left <= 0 ? 0 : left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
}

// The deadline of a call that starts now, from HOSTGAUGE_TIMEOUT, in nowMillis() terms; -1 for
// none.
long long callDeadline();

// Whether execve could run the file, judged without running it: where the C library cannot
// report a failed exec (old glibc, an emulator), what tells a program that cannot be started.
bool canExecute(const char* path);

// Waits for a child until `deadline` (-1: none); past it, kills it (with its group if it leads
// one) and waits a short grace. What is left of its group is killed either way. Whether it ended
// well: status 0 (a status that someone else took is not known to be).
bool endsWithin(pid_t pid, long long deadline, bool ownGroup);

// Reads a descriptor until a deadline (in nowMillis() terms; -1: none), retrying reads and waits
// that a signal interrupted. Past the deadline it reads as an error, with timedOut set; so does a
// wait that cannot be made (a poll that a sandbox refuses), which would otherwise block past it.
struct FdSource {
    int fd;
    long long deadline = -1;
    bool timedOut = false;
    bool readAny = false;  // whether anything came at all
    ssize_t read(char* buf, size_t n) {
        for (;;) {
            if (deadline >= 0) {
                pollfd p = {fd, POLLIN, 0};
                const int left = remaining(deadline);
                const int ready = left == 0 ? 0 : poll(&p, 1, left);
                if (ready < 0 && errno == EINTR) continue;
                if (ready <= 0) {
                    timedOut = true;
                    return -1;
                }
            }
            ssize_t r = ::read(fd, buf, n);
            readAny |= r > 0;
            if (r >= 0 || errno != EINTR) return r;
        }
    }
};

}  // namespace hostgauge

#endif
