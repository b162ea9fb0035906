/* Loads a native as a JVM on musl (Alpine) would, with musl's own dynamic linker, and takes one
 * reading of each kind through its probes.
 * Usage: musl_host LIB sample|inherited|real
 *   sample: the sample listings are mounted over the programs (15.5; 300, 120, 180);
 *   inherited: the tests' stand-in is mounted over them and counts the descriptors above standard
 *     error each child got (0.5 plus the count; 7, the count, 7), while this host holds a file,
 *     a listening socket and a pipe that a child could inherit, and another thread opens and
 *     closes files without close-on-exec all the while (50 readings of each kind);
 *   real: the machine's own programs, whose figures must only be consistent. */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* Descriptors without close-on-exec, as a JVM holds them. */
static int holdDescriptors(void) {
    int ends[2];
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    return open("/proc/self/exe", O_RDONLY) >= 0 && server >= 0 &&
           bind(server, (struct sockaddr*)&address, sizeof address) == 0 && listen(server, 1) == 0 &&
           pipe(ends) == 0;
}

static volatile int stopOpening;

/* Opens and closes a file without close-on-exec until told to stop, as a host's other threads do. */
static void* keepOpening(void* unused) {
    (void)unused;
    while (!stopOpening) {
        const int fd = open("/proc/self/exe", O_RDONLY);
        if (fd >= 0) close(fd);
    }
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: musl_host LIB sample|inherited|real\n");
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
        printf("musl_host: cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    static const char* const names[] = {"Java_Vellaroska_GestoreNative_getCpuNative",
                                        "Java_Vellaroska_GestoreNative_getMemNative", "getCpuState",
                                        "getMemState", "esegui", "getCpuState2"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (dlsym(lib, names[i]) == NULL) {
            printf("musl_host: %s has no %s\n", argv[1], names[i]);
            return 1;
        }
    }
    float (*cpu)(void) = (float (*)(void))dlsym(lib, "getCpuState");
    long (*mem)(long*, long*, long*) = (long (*)(long*, long*, long*))dlsym(lib, "getMemState");

    const int inherited = strcmp(argv[2], "inherited") == 0;
    if (inherited && !holdDescriptors()) {
        printf("musl_host: cannot open the descriptors to hold\n");
        return 1;
    }
    pthread_t opener;
    if (inherited && pthread_create(&opener, NULL, keepOpening, NULL) != 0) {
        printf("musl_host: cannot start the thread that opens files\n");
        return 1;
    }
    float load = cpu();
    long total = 0, used = 0, free = 0;
    long returned = mem(&total, &used, &free);
    /* Any reading that differs from the first shows: the first is judged below. */
    for (int i = 1; inherited && i < 50; ++i) {
        long t = 0, u = 0, f = 0;
        const float l = cpu();
        const long r = mem(&t, &u, &f);
        if (l != 0.5f) load = l;
        if (t != 7 || u != 0 || f != 7 || r != 7) total = t, used = u, free = f, returned = r;
    }
    if (inherited) {
        stopOpening = 1;
        pthread_join(opener, NULL);
    }
    printf("musl_host: processor %f; memory total %ld, used %ld, free %ld (returned %ld)\n",
           (double)load, total, used, free, returned);

    int right;
    if (strcmp(argv[2], "sample") == 0) {
        right = load == 15.5f && total == 300 && used == 120 && free == 180 && returned == 180;
    } else if (inherited) {
        right = load == 0.5f && total == 7 && used == 0 && free == 7 && returned == 7;
    } else {
        right = load >= 0.0f && total > 0 && used >= 0 && free > 0 && used + free <= total &&
                returned == free;
    }
    if (!right) printf("musl_host: wrong readings for the %s listings\n", argv[2]);
    return right ? 0 : 1;
}
