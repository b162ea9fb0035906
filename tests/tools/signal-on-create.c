/* Runs a command in a process group of its own and sends the group a signal the moment a file is
 * created in a folder: a JVM caught right after it created its copy. With STOP, the group is
 * continued after the given seconds. Exits with the command's status (128 + signal if killed), or
 * 3 when no file was created before the command ended.
 * Usage: signal-on-create KILL|STOP SECONDS FOLDER -- COMMAND [ARG...] */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[4], "--") != 0) {
        fprintf(stderr, "usage: signal-on-create KILL|STOP SECONDS FOLDER -- COMMAND [ARG...]\n");
        return 2;
    }
    const int sig = strcmp(argv[1], "STOP") == 0 ? SIGSTOP : SIGKILL;
    const unsigned hold = (unsigned)atoi(argv[2]);
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, argv[3], IN_CREATE) < 0) {
        perror("signal-on-create: inotify");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    setpgid(child, child);
    char events[4096];
    /* Until the command ends or a file appears: the watch's descriptor becomes readable. */
    for (;;) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(watch, &ready);
        struct timeval tick = {0, 20000};
        if (select(watch + 1, &ready, NULL, NULL, &tick) > 0 && read(watch, events, sizeof events) > 0) {
            kill(-child, sig);
            break;
        }
        if (waitpid(child, NULL, WNOHANG) == child) return 3;
    }
    if (sig == SIGSTOP) {
        printf("signal-on-create: stopped\n");
        fflush(stdout);
        sleep(hold);
        kill(-child, SIGCONT);
    }
    int status;
    if (waitpid(child, &status, 0) != child) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
