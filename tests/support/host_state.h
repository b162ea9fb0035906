// What a capture must leave as it found it: the host's descriptors and children.
#ifndef HOSTGAUGE_TESTS_HOST_STATE_H
#define HOSTGAUGE_TESTS_HOST_STATE_H

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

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

// Descriptors such as a JVM holds without close-on-exec while the object lives: `files` open
// files, a listening socket on loopback and a pipe.
class HostDescriptors {
   public:
    explicit HostDescriptors(int files = 1) {
        for (int i = 0; i < files; ++i) fds_.push_back(open("/proc/self/exe", O_RDONLY));
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              listen(server, 1) == 0;
        fds_.push_back(server);
        int ends[2];
        ok_ = pipe(ends) == 0 && ok_;
        fds_.insert(fds_.end(), ends, ends + 2);
        for (int fd : fds_) ok_ = ok_ && fd >= 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0;
    }
    ~HostDescriptors() {
        for (int fd : fds_) close(fd);
    }
    HostDescriptors(const HostDescriptors&) = delete;
    HostDescriptors& operator=(const HostDescriptors&) = delete;
    bool ok() const { return ok_; }

   private:
    std::vector<int> fds_;
    bool ok_ = false;
};

// Sends descriptor 1 to a file while `body` runs, and returns what reached it.
template <class Body>
std::string capturingStdout(Body body, bool flushAfter = true) {
    fflush(stdout);
    char path[] = "/tmp/hostgauge-stdout-XXXXXX";
    const int file = mkstemp(path);
    unlink(path);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    body();
    // Without this flush only what the body wrote out itself is there.
    if (flushAfter) fflush(stdout);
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
