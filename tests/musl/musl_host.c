/* Loads a native as a JVM on musl (Alpine) would, with musl's own dynamic linker, and takes one
 * reading of each kind through its probes.
 * Usage: musl_host LIB sample|real
 *   sample: the sample listings are mounted over the programs (15.5; 300, 120, 180);
 *   real: the machine's own programs, whose figures must only be consistent. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: musl_host LIB sample|real\n");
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

    const float load = cpu();
    long total = 0, used = 0, free = 0;
    const long returned = mem(&total, &used, &free);
    printf("musl_host: processor %f; memory total %ld, used %ld, free %ld (returned %ld)\n",
           (double)load, total, used, free, returned);

    int right;
    if (strcmp(argv[2], "sample") == 0) {
        right = load == 15.5f && total == 300 && used == 120 && free == 180 && returned == 180;
    } else {
        right = load >= 0.0f && total > 0 && used >= 0 && free > 0 && used + free <= total &&
                returned == free;
    }
    if (!right) printf("musl_host: wrong readings for the %s listings\n", argv[2]);
    return right ? 0 : 1;
}
