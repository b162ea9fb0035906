/* A FUSE file system that another user mounted, for the loader's tests. Started as root, it
 * mounts itself at POINT with that user's uid as the mounter (what fusermount3 would write for
 * him), then runs as that user:
 *   foreign-fs hang MOUNTER POINT
 *     answers nothing, not even the kernel's first request, and ignores SIGTERM, SIGINT and
 *     SIGHUP: whatever looks at POINT waits until the daemon is killed;
 *   foreign-fs lie MOUNTER POINT BACKING OWNER SERVE
 *     BACKING passed through, every owner reported as OWNER, and every hostgauge-*.so read as
 *     the bytes of SERVE (zeros past its end).
 * Exits 77 where no FUSE mount can be made. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fuse.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

/* Set once in main for lie, before the loop starts, and reported by fs_getattr as both uid and
   gid. */
static uid_t owner;
/* Stays -1 unless lie opens SERVE, and served then matches nothing. */
static int serve = -1;

/* The backing folder is the working directory: "/a/b" is "./a/b". */
static const char *rel(const char *path) { return path[1] ? path + 1 : "."; }

/* Looks at the last path component alone, so a matching name is replaced in whatever folder it
   lies: "/a/hostgauge-1.so" is tested as "hostgauge-1.so". */
static int served(const char *path) {
    const char *name = strrchr(path, '/');
    return serve >= 0 && fnmatch("hostgauge-*.so", name ? name + 1 : path, 0) == 0;
}

static int fs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
    (void)fi;
    /* Describes a symbolic link itself, not its target. The size stays that of the backing file,
       which fs_read relies on. */
    if (lstat(rel(path), st) < 0) return -errno;
    st->st_uid = owner;
    st->st_gid = owner;
    return 0;
}

static int fs_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t off,
                      struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
    (void)off, (void)fi, (void)flags;
    DIR *d = opendir(rel(path));
    if (!d) return -errno;
    /* Offset 0 tells libfuse that the whole listing comes in one pass, which is why the offset
       asked for can be ignored. */
    for (struct dirent *e; (e = readdir(d));) fill(buf, e->d_name, NULL, 0, 0);
    closedir(d);
    return 0;
}

static int fs_readlink(const char *path, char *buf, size_t size) {
    /* readlink writes no terminator, so one byte is kept back for the zero below; a longer target
       is cut to fit. */
    ssize_t n = readlink(rel(path), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = 0;
    return 0;
}

static int fs_mkdir(const char *path, mode_t mode) { return mkdir(rel(path), mode) < 0 ? -errno : 0; }
static int fs_rmdir(const char *path) { return rmdir(rel(path)) < 0 ? -errno : 0; }
static int fs_unlink(const char *path) { return unlink(rel(path)) < 0 ? -errno : 0; }
static int fs_symlink(const char *to, const char *path) { return symlink(to, rel(path)) < 0 ? -errno : 0; }
static int fs_rename(const char *from, const char *to, unsigned flags) {
    return renameat2(AT_FDCWD, rel(from), AT_FDCWD, rel(to), flags) < 0 ? -errno : 0;
}
static int fs_chmod(const char *path, mode_t mode, struct fuse_file_info *fi) {
    (void)fi;
    return chmod(rel(path), mode) < 0 ? -errno : 0;
}
/* Claims success and changes nothing: the daemon has given up root by now, and fs_getattr reports
   OWNER in any case. */
static int fs_chown(const char *path, uid_t u, gid_t g, struct fuse_file_info *fi) {
    (void)path, (void)u, (void)g, (void)fi;
    return 0;
}
static int fs_truncate(const char *path, off_t size, struct fuse_file_info *fi) {
    /* With an open handle the size is changed through its descriptor, which still works after the
       name is gone. */
    return (fi ? ftruncate(fi->fh, size) : truncate(rel(path), size)) < 0 ? -errno : 0;
}
static int fs_utimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi) {
    (void)fi;
    return utimensat(AT_FDCWD, rel(path), tv, AT_SYMLINK_NOFOLLOW) < 0 ? -errno : 0;
}
static int fs_create(const char *path, mode_t mode, struct fuse_file_info *fi) {
    int fd = open(rel(path), fi->flags | O_CREAT, mode);
    if (fd < 0) return -errno;
    /* This descriptor serves the later reads, writes and truncations of the handle, until
       fs_release closes it. */
    fi->fh = fd;
    return 0;
}
static int fs_open(const char *path, struct fuse_file_info *fi) {
    int fd = open(rel(path), fi->flags & ~(O_CREAT | O_EXCL | O_TRUNC));
    if (fd < 0) return -errno;
    fi->fh = fd;
    return 0;
}
static int fs_read(const char *path, char *buf, size_t size, off_t off, struct fuse_file_info *fi) {
    if (!served(path)) {
        ssize_t n = pread(fi->fh, buf, size, off);
        return n < 0 ? -errno : (int)n;
    }
    /* As long as the file says it is, so that the kernel does not shorten it. */
    struct stat st;
    if (fstat(fi->fh, &st) < 0) return -errno;
    /* Besides giving end of file, this keeps the subtraction below positive. */
    if (off >= st.st_size) return 0;
    /* With a backing file of 100 bytes and a SERVE of 60, a read of 4096 at 0 shrinks to 100: 60
       bytes come from SERVE, then 40 zeros. A read at 80 shrinks to 20, all zeros. */
    if ((off_t)size > st.st_size - off) size = st.st_size - off;
    ssize_t n = pread(serve, buf, size, off);
    if (n < 0) return -errno;
    memset(buf + n, 0, size - n);
    return (int)size;
}
static int fs_write(const char *path, const char *buf, size_t size, off_t off, struct fuse_file_info *fi) {
    (void)path;
    ssize_t n = pwrite(fi->fh, buf, size, off);
    return n < 0 ? -errno : (int)n;
}
static int fs_release(const char *path, struct fuse_file_info *fi) {
    (void)path;
    close(fi->fh);
    return 0;
}
static int fs_statfs(const char *path, struct statvfs *st) {
    (void)path;
    return statvfs(".", st) < 0 ? -errno : 0;
}
static int fs_access(const char *path, int mask) {
    (void)mask;
    struct stat st;
    /* Answers only whether the name exists, whatever access is asked for; a dangling link counts
       as existing. */
    return lstat(rel(path), &st) < 0 ? -errno : 0;
}

/* Handlers follow libfuse's convention: 0 or a byte count on success, a negated errno on failure. */
static const struct fuse_operations ops = {
    .getattr = fs_getattr, .readlink = fs_readlink, .mkdir = fs_mkdir, .unlink = fs_unlink,
    .rmdir = fs_rmdir, .symlink = fs_symlink, .rename = fs_rename, .chmod = fs_chmod,
    .chown = fs_chown, .truncate = fs_truncate, .open = fs_open, .read = fs_read,
    .write = fs_write, .statfs = fs_statfs, .release = fs_release, .readdir = fs_readdir,
    .access = fs_access, .create = fs_create, .utimens = fs_utimens,
};

static uid_t number(const char *s) {
    char *end;
    unsigned long v = strtoul(s, &end, 10);
    /* Refuses an empty string and anything left after the digits, such as "12x". */
    if (!*s || *end) {
        fprintf(stderr, "foreign-fs: not a uid: %s\n", s);
        exit(2);
    }
    return (uid_t)v;
}

int main(int argc, char **argv) {
    int lie = argc == 7 && strcmp(argv[1], "lie") == 0;
    if (!lie && !(argc == 4 && strcmp(argv[1], "hang") == 0)) {
        fprintf(stderr, "usage: foreign-fs hang MOUNTER POINT | lie MOUNTER POINT BACKING OWNER SERVE\n");
        return 2;
    }
    uid_t mounter = number(argv[2]);
    const char *point = argv[3];
    if (lie) {
        owner = number(argv[5]);
        /* Opened before chdir, so a relative SERVE is resolved from the starting folder, and while
           still root, so MOUNTER needs no right to read it. */
        serve = open(argv[6], O_RDONLY | O_CLOEXEC);
        /* Entering BACKING before the mount keeps rel's paths on the underlying folder, even if
           POINT lies over it. */
        if (serve < 0 || chdir(argv[4]) < 0) {
            perror("foreign-fs: the backing folder or the served file");
            return 1;
        }
    }
    int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        perror("foreign-fs: /dev/fuse");
        return 77;
    }
    char options[128];
    /* The kernel reads rootmode as octal: 40000 is a directory. allow_other admits users besides
       MOUNTER, whom FUSE otherwise turns away. */
    snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=%u,group_id=%u,allow_other",
             fd, (unsigned)mounter, (unsigned)mounter);
    if (mount("foreign-fs", point, "fuse.foreign-fs", MS_NOSUID | MS_NODEV, options) < 0) {
        perror("foreign-fs: mount");
        return 77;
    }
    /* Groups go first and the uid last, because changing groups needs the privilege that leaving
       uid 0 gives up. Setting real, effective and saved ids leaves no way back to root. */
    if (setgroups(0, NULL) < 0 || setresgid(mounter, mounter, mounter) < 0 ||
        setresuid(mounter, mounter, mounter) < 0) {
        perror("foreign-fs: becoming the mounter");
        return 1;
    }
    if (!lie) {
        signal(SIGTERM, SIG_IGN);
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        /* The FUSE descriptor stays open but is never read, so requests wait; the end of this
           process closes it and releases them. */
        for (;;) pause();
    }
    char name[] = "foreign-fs";
    char *args[] = {name, NULL};
    struct fuse_args fargs = FUSE_ARGS_INIT(1, args);
    struct fuse *f = fuse_new(&fargs, &ops, sizeof ops, NULL);
    char at[32];
    snprintf(at, sizeof at, "/dev/fd/%d", fd);
    /* libfuse takes a mount point of the form /dev/fd/N as an already mounted descriptor and does
       not mount by itself, which this user could not do directly. */
    if (!f || fuse_mount(f, at) != 0) {
        fprintf(stderr, "foreign-fs: cannot serve the mount\n");
        return 1;
    }
    /* Handles one request at a time, so the handlers need no locking. */
    return fuse_loop(f) == 0 ? 0 : 1;
}
