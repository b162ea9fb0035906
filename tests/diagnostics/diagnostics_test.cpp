// The console diagnostics, run by a native host with its standard output a pipe, a file or a
// terminal. Runs in a private mount namespace, so that fixtures can replace the programs.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mounted.h"

namespace {

using testhost::Mounted;

enum class Output { Pipe, File, Terminal };

const char kPipelineText[] = "Faccio un procinfo -d  | grep -w idle\n";

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Whether a process other than this one belongs to this one's session, from /proc/*/stat.
bool othersInSession() {
    const pid_t self = getpid();
    const pid_t session = getsid(0);
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
        if (pid <= 0 || pid == self) continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* f = fopen(path, "r");
        if (f == nullptr) continue;
        char line[1024];
        const bool read = fgets(line, sizeof line, f) != nullptr;
        fclose(f);
        // pid (comm) state ppid pgrp session: comm may hold spaces, so count from its end.
        const char* end = read ? strrchr(line, ')') : nullptr;
        int ppid, group, sid;
        char state;
        if (end != nullptr && sscanf(end + 1, " %c %d %d %d", &state, &ppid, &group, &sid) == 4 &&
            sid == session && state != 'Z') {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// Runs the host in a process group of its own and returns what it wrote to standard output, once
// it has ended or `seconds` have passed; then the whole group is stopped. A pipe or a terminal
// hands what has been read so far to `onText` as it comes.
std::string runHost(const char* diagnostic, Output output, double seconds,
                    const std::function<void(const std::string&)>& onText = nullptr) {
    const char* host = getenv("HOSTGAUGE_DIAG_HOST");
    int reader = -1;
    int file = -1;
    int report = -1;
    pid_t pid;
    if (output == Output::Terminal) {
        report = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        pid = forkpty(&reader, nullptr, nullptr, nullptr);
    } else {
        int fds[2] = {-1, -1};
        if (output == Output::Pipe) {
            if (pipe(fds) != 0) return "pipe failed";
        } else {
            char path[] = "/tmp/hostgauge-diag-XXXXXX";
            file = mkstemp(path);
            unlink(path);
        }
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            dup2(output == Output::Pipe ? fds[1] : file, STDOUT_FILENO);
        } else if (output == Output::Pipe) {
            close(fds[1]);
            reader = fds[0];
        }
        if (pid == 0 && output == Output::Pipe) close(fds[0]);
    }
    if (pid == 0 && output == Output::Terminal) {
        // The session leader stays until every other process of the session has ended: were the
        // host the leader, its exit would hang up the terminal and could kill grep before it
        // writes. grep outlives the host, which becomes procinfo; natively the leader collects it
        // as a subreaper, but an emulator may refuse that (qemu-user does), and then grep goes to
        // init: so the leader also waits until no process is left in its session.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        if (fork() == 0) {
            execl(host, host, diagnostic, static_cast<char*>(nullptr));
            _exit(127);
        }
        for (;;) {
            int status;
            const pid_t ended = wait(&status);
            if (ended < 0 && errno == EINTR) continue;
            if (ended < 0) break;
            // On the test's standard error: output that ends early then says what ended, and how.
            if (WIFSIGNALED(status)) {
                dprintf(report, "session: process %d ended by signal %d\n", ended, WTERMSIG(status));
            } else {
                dprintf(report, "session: process %d exited with %d\n", ended, WEXITSTATUS(status));
            }
        }
        while (othersInSession()) usleep(10000);
        _exit(0);
    }
    if (pid == 0) {
        execl(host, host, diagnostic, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (report >= 0) close(report);
    if (pid < 0) return "fork failed";

    std::string text;
    bool ended = false;
    const double deadline = now() + seconds;
    while (now() < deadline && !ended) {
        if (reader >= 0) {
            pollfd p = {reader, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[4096];
                const ssize_t n = read(reader, buf, sizeof buf);
                if (n > 0) text.append(buf, static_cast<size_t>(n));
                if (n > 0 && onText) onText(text);
                if (n <= 0) ended = true;  // end of output (EIO from a terminal with no writer)
            }
        } else {
            int status;
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) usleep(50000);
        }
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (reader >= 0) close(reader);
    if (file >= 0) {
        lseek(file, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(file, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        close(file);
    }
    if (output == Output::Terminal) {  // the terminal turns each line feed into CR LF
        std::string plain;
        for (char c : text) {
            if (c != '\r') plain += c;
        }
        text = plain;
    }
    return text;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Esegui, PrintsTheThreeTextsTheSameToAPipeAndAFile) {
    Mounted ps("ps-twelve-and-a-half", "/bin/ps");
    Mounted free("free-diagnostic", "/usr/bin/free");
    const std::string expected =
        "invoco getCpuState()\n"
        "Percentuale di utilizzo del processore 12.500000\n"
        "Letto : 1000 600 400 \n"
        "host: returned\n";
    EXPECT_EQ(runHost("esegui", Output::Pipe, 20), expected);
    EXPECT_EQ(runHost("esegui", Output::File, 20), expected);
}

TEST(Esegui, MemoryListingWithoutTotalsShowsZeros) {
    Mounted ps("ps-title-only", "/bin/ps");
    Mounted free("free-no-total", "/usr/bin/free");
    EXPECT_EQ(runHost("esegui", Output::File, 20),
              "invoco getCpuState()\n"
              "Percentuale di utilizzo del processore 0.000000\n"
              "Letto : 0 0 0 \n"
              "host: returned\n");
}

// procinfo -d never ends by itself: the host becomes procinfo, and grep shows its idle lines.
TEST(GetCpuState2, ShowsOnlyIdleLinesOnATerminalAndDoesNotReturn) {
    const std::string text = runHost("getCpuState2", Output::Terminal, 3);
    ASSERT_EQ(text.compare(0, sizeof kPipelineText - 1, kPipelineText), 0) << text;
    EXPECT_EQ(count(text, kPipelineText), 1u) << text;
    EXPECT_EQ(count(text, "host: returned"), 0u) << text;
    std::istringstream rest(text.substr(sizeof kPipelineText - 1));
    const std::regex idleWord("(^|[^[:alnum:]_])idle([^[:alnum:]_]|$)");
    int lines = 0;
    for (std::string line; std::getline(rest, line); ++lines) {
        EXPECT_TRUE(std::regex_search(line, idleWord)) << "not an idle line: " << line;
    }
    EXPECT_GE(lines, 1) << "no idle line within 3 seconds:\n" << text;
}

TEST(GetCpuState2, AnnouncesThePipelineOnceWhenOutputIsAFile) {
    EXPECT_EQ(count(runHost("getCpuState2", Output::File, 2), kPipelineText), 1u);
}

TEST(GetCpuState2, ReturnsAndRestoresOutputWhenProcinfoCannotStart) {
    Mounted procinfo("not-executable", "/usr/bin/procinfo");
    const std::string expected = std::string(kPipelineText) + "host: returned\n";
    EXPECT_EQ(runHost("getCpuState2", Output::Pipe, 20), expected);
    EXPECT_EQ(runHost("getCpuState2", Output::File, 20), expected);
    EXPECT_EQ(runHost("getCpuState2", Output::Terminal, 20), expected);
}

// A grep stage that never reads its input, and so never ends, is killed at the probes' deadline:
// the diagnostic returns all the same.
TEST(GetCpuState2, ReturnsAtTheDeadlineWhenGrepNeverEnds) {
    Mounted procinfo("not-executable", "/usr/bin/procinfo");
    Mounted grep("sleeps", "/bin/grep");
    setenv("HOSTGAUGE_TIMEOUT", "1", 1);
    const std::string text = runHost("getCpuState2", Output::Pipe, 20);
    unsetenv("HOSTGAUGE_TIMEOUT");
    EXPECT_EQ(text, std::string(kPipelineText) + "host: returned\n");
}

// With no grep to read it, procinfo would die of SIGPIPE at its first line, and the host, which
// it replaces, with it: the diagnostic returns after its announcement instead.
TEST(GetCpuState2, ReturnsAfterTheAnnouncementWhenGrepCannotStart) {
    Mounted grep("not-executable", "/bin/grep");
    const std::string expected = std::string(kPipelineText) + "host: returned\n";
    EXPECT_EQ(runHost("getCpuState2", Output::Pipe, 20), expected);
    EXPECT_EQ(runHost("getCpuState2", Output::Terminal, 20), expected);
}

// A host whose standard output is closed gets the pipe's ends at 0 to 2 unless they are moved:
// standard output is closed again when the diagnostic returns, holding no end of its pipe.
TEST(GetCpuState2, LeavesAClosedStandardOutputClosed) {
    Mounted procinfo("not-executable", "/usr/bin/procinfo");
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        close(STDOUT_FILENO);
        const char* host = getenv("HOSTGAUGE_DIAG_HOST");
        execl(host, host, "getCpuState2", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(errors[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << text;
    EXPECT_NE(text.find("host: standard output closed"), std::string::npos) << text;
}

const char* standin() {
    const char* path = getenv("HOSTGAUGE_STANDIN_PROGRAM");
    return path != nullptr ? path : "/nonexistent/standin";
}

// The descriptors listed after `label` on its line of `text`.
std::set<int> descriptorsAfter(const std::string& text, const std::string& label) {
    std::set<int> fds;
    const size_t at = text.find(label);
    if (at == std::string::npos) return {-1};
    std::istringstream line(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
    for (int fd; line >> fd;) fds.insert(fd);
    return fds;
}

// A listing program that starts only once the first text has reached the reader: no text may
// wait in the host's buffer while the reading runs.
TEST(Esegui, FirstTextReachesThePipeBeforeTheReading) {
    char go[] = "/tmp/hostgauge-go-XXXXXX";
    ASSERT_NE(mkdtemp(go), nullptr);
    const std::string goFile = std::string(go) + "/go";
    setenv("HOSTGAUGE_STANDIN", "flush", 1);
    setenv("HOSTGAUGE_STANDIN_GO", goFile.c_str(), 1);
    Mounted ps(standin(), "/bin/ps");
    Mounted free("free-diagnostic", "/usr/bin/free");
    const std::string text = runHost("esegui", Output::Pipe, 20, [&](const std::string& sofar) {
        if (sofar.find("invoco getCpuState()\n") == 0) {
            close(open(goFile.c_str(), O_CREAT | O_WRONLY, 0600));
        }
    });
    unsetenv("HOSTGAUGE_STANDIN");
    unsetenv("HOSTGAUGE_STANDIN_GO");
    unlink(goFile.c_str());
    rmdir(go);
    EXPECT_EQ(text,
              "invoco getCpuState()\n"
              "Percentuale di utilizzo del processore 0.500000\n"
              "Letto : 1000 600 400 \n"
              "host: returned\n")
        << "9 is the stand-in's figure when the first text did not arrive within ten seconds";
}

// procinfo becomes the host process and keeps what the host holds, but nothing more: not the
// copy of standard output kept for a failed start.
TEST(GetCpuState2, ProcinfoHoldsNoDescriptorTheHostDidNotHave) {
    setenv("HOSTGAUGE_STANDIN", "inherited", 1);
    Mounted procinfo(standin(), "/usr/bin/procinfo");
    const std::string text = runHost("getCpuState2", Output::Pipe, 20);
    unsetenv("HOSTGAUGE_STANDIN");
    const std::set<int> host = descriptorsAfter(text, "host descriptors:");
    const std::set<int> child = descriptorsAfter(text, "idle descriptors:");
    ASSERT_EQ(host.count(-1) + child.count(-1), 0u) << "a list is missing:\n" << text;
    for (int fd : child) {
        EXPECT_EQ(host.count(fd), 1u) << "procinfo got descriptor " << fd << "\n" << text;
    }
}

TEST(GetCpuState2, LeavesNoChildWhenProcinfoCannotStart) {
    Mounted procinfo("not-executable", "/usr/bin/procinfo");
    const std::string text = runHost("getCpuState2", Output::File, 20);
    EXPECT_NE(text.find("host: returned\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("host: a child is left"), std::string::npos) << "grep was not waited for";
}

}  // namespace
