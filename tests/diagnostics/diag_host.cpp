// A native program that links libhostgauge.so and runs one of its console diagnostics.
// Usage: diag_host esegui|getCpuState2
// With HOSTGAUGE_STANDIN=inherited it first prints the descriptors it holds, for a stand-in
// procinfo to compare with what it got.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include "esegui.h"

namespace {

void printDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    const int own = dirfd(dir);
    printf("host descriptors:");
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || atoi(e->d_name) <= 2 || atoi(e->d_name) == own) continue;
        printf(" %s", e->d_name);
    }
    closedir(dir);
    printf("\n");
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const char* standin = getenv("HOSTGAUGE_STANDIN");
    if (standin != nullptr && strcmp(standin, "inherited") == 0) printDescriptors();
    if (strcmp(argv[1], "esegui") == 0) {
        esegui();
    } else if (strcmp(argv[1], "getCpuState2") == 0) {
        getCpuState2();
    } else {
        return 2;
    }
    // What the host's standard output is now: the diagnostic must leave it as it found it.
    if (fcntl(STDOUT_FILENO, F_GETFD) < 0) fprintf(stderr, "host: standard output closed\n");
    printf("host: returned\n");
    // Every child the diagnostic started has been waited for.
    if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) printf("host: a child is left\n");
    return 0;
}
