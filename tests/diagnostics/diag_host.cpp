// A native program that links libhostgauge.so and runs one of its console diagnostics.
// Usage: diag_host esegui|getCpuState2
#include <stdio.h>
#include <string.h>

#include "esegui.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (strcmp(argv[1], "esegui") == 0) {
        esegui();
    } else if (strcmp(argv[1], "getCpuState2") == 0) {
        getCpuState2();
    } else {
        return 2;
    }
    printf("host: returned\n");
    return 0;
}
