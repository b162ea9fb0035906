/* Runs a program in which no process can be created: fork, vfork and clone without CLONE_THREAD
 * fail with EAGAIN, clone3 with ENOSYS (so libc falls back to clone and threads still start).
 * Other modes, as sandboxes' seccomp filters refuse: --all-eperm and --all-enomem (every process
 * creation fails with EPERM, or ENOMEM as under a memory limit; threads still start), --vfork-eperm (clones that share the address space until exec, as posix_spawn
 * makes them, fail with EPERM; clone3 with ENOSYS; a plain fork works), --clone3-eperm (clone3
 * fails with EPERM, which glibc does not fall back from; clone works: no threads either),
 * --poll-eperm (every process creation allowed; poll and ppoll fail with EPERM).
 * Usage: nofork [--all-eperm|--all-enomem|--vfork-eperm|--clone3-eperm|--poll-eperm] PROGRAM [ARG...] */
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/sched.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#define NR_LOAD BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))
#define ERRNO(e) BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (e))
#define ALLOW BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)

int main(int argc, char** argv) {
    /* Which clone flag decides, whether a set flag allows (jump 2) or refuses (jump 1), and the
     * errors of clone3 and of a refused clone, fork or vfork. */
    unsigned flag = CLONE_THREAD, setAllows = 1, clone3Error = ENOSYS, cloneError = EAGAIN;
    if (argc > 1 && strcmp(argv[1], "--all-eperm") == 0) {
        cloneError = EPERM; /* clone3 still ENOSYS, so threads start through clone */
    } else if (argc > 1 && strcmp(argv[1], "--all-enomem") == 0) {
        cloneError = ENOMEM;
    } else if (argc > 1 && strcmp(argv[1], "--vfork-eperm") == 0) {
        flag = CLONE_VFORK;
        setAllows = 0;
        cloneError = EPERM;
    } else if (argc > 1 && strcmp(argv[1], "--clone3-eperm") == 0) {
        flag = 0; /* never set: every clone allowed */
        setAllows = 0;
        clone3Error = cloneError = EPERM;
    }
    const int pollOnly = argc > 1 && strcmp(argv[1], "--poll-eperm") == 0;
    if (argc > 1 && strncmp(argv[1], "--", 2) == 0) {
        ++argv;
        --argc;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: nofork PROGRAM [ARG...]\n");
        return 2;
    }
    /* A jump skips the given number of instructions; the targets are numbered on the right. */
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)), /* 0 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 5),            /* 1 -> 2, 7 */
        NR_LOAD,                                                                 /* 2 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 2, 12, 0),   /* 3: fork -> 16 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 190, 11, 0), /* 4: vfork -> 16 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 435, 9, 0),  /* 5: clone3 -> 15 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 120, 6, 10), /* 6: clone -> 13, else 17 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 9), /* 7 -> 8, 17 */
        NR_LOAD,                                                       /* 8 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 57, 6, 0),  /* 9: fork -> 16 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 58, 5, 0),  /* 10: vfork -> 16 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 435, 3, 0), /* 11: clone3 -> 15 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 56, 0, 4),  /* 12: clone -> 13, else 17 */
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])), /* 13 */
        /* 14: flag set -> 17 or 16, else the other */
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flag, setAllows ? 2 : 1, setAllows ? 1 : 2),
        ERRNO(clone3Error),                                       /* 15 */
        ERRNO(cloneError),                                        /* 16 */
        ALLOW,                                                    /* 17 */
    };
    /* poll, ppoll and (i386) ppoll_time64, for --poll-eperm alone. */
    struct sock_filter polls[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)), /* 0 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 4),            /* 1 -> 2, 6 */
        NR_LOAD,                                                                 /* 2 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 168, 6, 0),  /* 3: poll -> 10 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 309, 5, 0),  /* 4: ppoll -> 10 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 414, 4, 5),  /* 5: ppoll_time64 -> 10, else 11 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 4), /* 6 -> 7, 11 */
        NR_LOAD,                                                       /* 7 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 7, 1, 0),    /* 8: poll -> 10 */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 271, 0, 1),  /* 9: ppoll -> 10, else 11 */
        ERRNO(EPERM),                                    /* 10 */
        ALLOW,                                           /* 11 */
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    if (pollOnly) {
        program.len = sizeof polls / sizeof polls[0];
        program.filter = polls;
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        perror("nofork: seccomp");
        return 2;
    }
    execvp(argv[1], argv + 1);
    perror("nofork: exec");
    return 127;
}
