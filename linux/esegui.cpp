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

    // The selection stage reads the pipe on its standard input.
    static const char* const grepArgv[] = {"grep", "-w", "idle", nullptr};
    pid_t grep = -1;
    int err = 0;
    const Start start = spawnWith(&grep, &err, "/bin/grep", grepArgv, environ, fds[0], STDIN_FILENO,
                                  false, closeFromAction());
    if (start == Start::noChild || start == Start::noDescriptor) {
        if (start == Start::noChild) printForkFailure();
        closePipe(fds);
        return;
    }
    const bool running = start == Start::running;
    // A grep that could not be started has already been reaped: procinfo then finds no reader.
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
        if (running) endsWithin(grep, deadline, false);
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
    if (running) endsWithin(grep, deadline, false);
}
