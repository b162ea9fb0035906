// What a capture must leave as it found it: the host's descriptors and children.
#ifndef HOSTGAUGE_TESTS_HOST_STATE_H
#define HOSTGAUGE_TESTS_HOST_STATE_H

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace testhost {

inline std::set<int> openDescriptors() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return fds;
    const int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::stoi(e->d_name);
        if (fd != own) fds.insert(fd);
    }
    closedir(dir);
    return fds;
}

// Children of every thread of this process, from /proc/self/task/*/children.
inline std::string childProcesses() {
    std::string all;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return "?";
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::string path = std::string("/proc/self/task/") + e->d_name + "/children";
        if (FILE* f = fopen(path.c_str(), "r")) {
            char buf[256];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
            fclose(f);
        }
    }
    closedir(dir);
    return all;
}

// Identity of a descriptor: what it refers to and how it is opened.
inline std::string describe(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return "closed";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(fcntl(fd, F_GETFL)) + ":" + std::to_string(fcntl(fd, F_GETFD));
}

// Sends descriptor 1 to a file while `body` runs, and returns what reached it.
template <class Body>
std::string capturingStdout(Body body) {
    fflush(stdout);
    char path[] = "/tmp/hostgauge-stdout-XXXXXX";
    const int file = mkstemp(path);
    unlink(path);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    body();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    char buf[4096];
    ssize_t n;
    lseek(file, 0, SEEK_SET);
    while ((n = read(file, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(file);
    return text;
}

}  // namespace testhost

#endif
