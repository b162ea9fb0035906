// The two console diagnostics, for a person at a terminal.
#include "esegui.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "capture.h"
#include "probe.h"
#include "spawn.h"

extern char** environ;

using namespace hostgauge;

extern "C" void esegui(void) {
    printf("invoco getCpuState()\n");
    fflush(stdout);
    const float load = getCpuState();
    printf("Percentuale di utilizzo del processore %f\n", static_cast<double>(load));
    fflush(stdout);
    MemCounter total = 0;
    MemCounter used = 0;
    MemCounter free = 0;
    getMemState(&total, &used, &free);
    printf("Letto : %ld %ld %ld \n", static_cast<long>(total), static_cast<long>(used),
           static_cast<long>(free));
    fflush(stdout);
}

extern "C" void getCpuState2(void) {
    printf("Faccio un procinfo -d  | grep -w idle\n");
    fflush(stdout);  // buffered text would otherwise be lost or written twice across the exec
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // A host without standard descriptors gets the pipe there: above them, or the exchange of
    // standard output below would close or leave one of its ends.
    for (int& end : fds) {
        if (end > STDERR_FILENO) continue;
        const int moved = fcntlWithoutLocks(end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(end);
        end = moved;
    }
    if (fds[0] < 0 || fds[1] < 0) {
        for (int end : fds) {
            if (end >= 0) close(end);
        }
        return;
    }

    // The selection stage reads the pipe on its standard input.
    static const char* const grepArgv[] = {"grep", "-w", "idle", nullptr};
    pid_t grep = -1;
    int err = 0;
    // In a group of its own, as a listing program: the deadline's kill reaches what it starts.
    const Start start =
        spawnWith(&grep, &err, "/bin/grep", grepArgv, environ, fds[0], STDIN_FILENO, true);
    // Where the C library cannot report a failed exec, a grep that "runs" may be one that could
    // not be started: its file tells.
    if (start == Start::running && !canExecute("/bin/grep")) {
        endsWithin(grep, callDeadline(), true);
        closePipe(fds);
        return;
    }
    if (start != Start::running) {
        if (start == Start::noChild) printForkFailure();
        // No grep to read it: procinfo would die of SIGPIPE at its first line, and the host with it.
        closePipe(fds);
        return;
    }
    // Where this returns, grep is waited for as long as a listing program: one that never reads
    // its input, and so never ends, is killed at the deadline.
    const long long deadline = callDeadline();

    // The statistics stage replaces this process. Keep standard output to put it back should the
    // exec fail.
    const int savedStdout = fcntlWithoutLocks(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const bool cannotRestore = savedStdout < 0 && errno != EBADF;  // EBADF: there was none
    if (cannotRestore || dup2(fds[1], STDOUT_FILENO) < 0) {
        if (savedStdout >= 0) close(savedStdout);
        closePipe(fds);
        endsWithin(grep, deadline, true);
        return;
    }
    closePipe(fds);
    execl("/usr/bin/procinfo", "procinfo", "-d", static_cast<char*>(nullptr));

    // procinfo could not be started.
    if (savedStdout >= 0) {
        dup2(savedStdout, STDOUT_FILENO);
        close(savedStdout);
    } else {
        close(STDOUT_FILENO);
    }
    // With the last write end gone, grep sees the end of its input and ends.
    endsWithin(grep, deadline, true);
}
