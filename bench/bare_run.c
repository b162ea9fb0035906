/* The floor for one reading: start a program, read its output to the end and wait for it, from a
 * tiny C host. Serves one run per request so that a benchmark can interleave it with its own
 * calls: reads "free" or "ps" lines on standard input and answers each with the run's duration in
 * microseconds. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double runOnce(const char* path, char* const argv[]) {
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    pid_t pid;
    int err = posix_spawn(&pid, path, &fa, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (err == 0) {
        char buf[4096];
        while (read(fds[0], buf, sizeof buf) > 0) {
        }
        waitpid(pid, NULL, 0);
    }
    close(fds[0]);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return (double)(t1.tv_sec - t0.tv_sec) * 1e6 + (double)(t1.tv_nsec - t0.tv_nsec) / 1e3;
}

int main(void) {
    static char* const freeArgv[] = {"free", "-t", NULL};
    static char* const psArgv[] = {"ps", "-A", "-o", "pcpu", NULL};
    char request[16];
    while (fgets(request, sizeof request, stdin) != NULL) {
        double us = strncmp(request, "ps", 2) == 0 ? runOnce("/bin/ps", psArgv)
                                                   : runOnce("/usr/bin/free", freeArgv);
        printf("%.0f\n", us);
        fflush(stdout);
    }
    return 0;
}
