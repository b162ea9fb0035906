/* A stand-in for the programs the library starts, mounted over /bin/ps, /usr/bin/free or
 * /usr/bin/procinfo. It answers with figures the probes read, so a host or a JVM needs nothing
 * but a reading to see what the child got. HOSTGAUGE_STANDIN picks what it reports:
 *   inherited    the descriptors above standard error it was started with: as ps "0.5" and the
 *                count (a reading of 0.5 means none), as free "Total: 7 <count> 7", as procinfo
 *                the line "idle descriptors: <list>";
 *   environment  as ps, the number of LC_ALL entries in its environment plus 0.25 when the one
 *                that getenv finds is LC_ALL=C (1.25 is right);
 *   flush        as ps, 0.5 once the file named by HOSTGAUGE_STANDIN_GO exists, or 9 when it
 *                has not appeared within ten seconds.
 * Built for the machine itself: an emulated host's child is a native program. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static const char* baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != NULL ? slash + 1 : path;
}

/* Descriptors above 2, ascending as the kernel lists them, into `list`; returns how many. */
static int inherited(char* list, size_t size) {
    int count = 0;
    size_t used = 0;
    list[0] = '\0';
    DIR* dir = opendir("/proc/self/fd");
    if (dir == NULL) return -1;
    const int own = dirfd(dir);
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.') continue;
        const int fd = atoi(e->d_name);
        if (fd <= 2 || fd == own) continue;
        ++count;
        if (used + 16 < size) used += (size_t)snprintf(list + used, size - used, " %d", fd);
    }
    closedir(dir);
    return count;
}

int main(int argc, char** argv) {
    (void)argc;
    const char* name = baseName(argv[0]);
    const char* mode = getenv("HOSTGAUGE_STANDIN");
    if (mode == NULL) mode = "inherited";

    if (strcmp(mode, "environment") == 0) {
        int entries = 0;
        for (char** e = environ; *e != NULL; ++e) entries += strncmp(*e, "LC_ALL=", 7) == 0;
        const char* found = getenv("LC_ALL");
        printf("%d\n%s\n", entries, found != NULL && strcmp(found, "C") == 0 ? "0.25" : "0");
        return 0;
    }
    if (strcmp(mode, "flush") == 0) {
        const char* go = getenv("HOSTGAUGE_STANDIN_GO");
        for (int i = 0; i < 1000; ++i) {
            if (go != NULL && access(go, F_OK) == 0) {
                printf("0.5\n");
                return 0;
            }
            const struct timespec tick = {0, 10 * 1000 * 1000};
            nanosleep(&tick, NULL);
        }
        printf("9\n");
        return 0;
    }

    char list[4096];
    const int count = inherited(list, sizeof list);
    if (count > 0) fprintf(stderr, "%s inherited descriptors%s\n", name, list);
    if (strcmp(name, "free") == 0) {
        printf("Total: 7 %d 7\n", count);
    } else if (strcmp(name, "procinfo") == 0) {
        printf("idle descriptors:%s\n", list);
    } else {
        printf("0.5\n%d\n", count);
    }
    return 0;
}
