/*
 * Starts a program in a process group of its own, with both output streams on pipes, and gathers
 * what it prints. Pump does all the reading; WaitForOutput and Finish call it in a loop and share
 * one result, so text read while waiting is still in the final answer. A stream that has ended is
 * marked -1, and so is the process id once the child is collected. Finish comes last and is called
 * once.
 */
#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace vantortest {

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all;
    for (char** e = environ; e && *e; ++e) {
        const std::string kv(*e);
        const auto eq = kv.find('=');
        if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
    // These arrays point into argv and envStrings, so they are filled only after envStrings is
    // complete; a later push_back could move its strings.
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : envStrings) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);

    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the new program. The dup2 copies below lack that
    // flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // With its own group, the child and its descendants can be killed together through -pid_.
        setpgid(0, 0);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    // While the parent holds a write end, reading would never reach the end of the stream.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

Child::~Child() {
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

void Child::Pump(int waitMs) {
    pollfd fds[2];
    int n = 0;
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    if (n == 0) return;
    if (poll(fds, n, waitMs) <= 0) return;
    for (int i = 0; i < n; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        const ssize_t got = read(fds[i].fd, buf, sizeof buf);
        const bool isOut = fds[i].fd == out_;
        // Zero bytes means the end and closes the stream, as does an error; an interrupted read is
        // left for the next round.
        if (got > 0) {
            (isOut ? result_.out : result_.err).append(buf, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close(fds[i].fd);
            (isOut ? out_ : err_) = -1;
        }
    }
}

bool Child::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (result_.out.find(text) == std::string::npos) {
        if (out_ < 0 || std::chrono::steady_clock::now() >= deadline) return false;
        Pump(50);
    }
    return true;
}

void Child::Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

testsupport::RunResult Child::Finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while ((out_ >= 0 || err_ >= 0) && std::chrono::steady_clock::now() < deadline) Pump(50);
    if (out_ >= 0 || err_ >= 0) {
        result_.timedOut = true;
        kill(-pid_, SIGKILL);
    }
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A signal is reported as a shell does it: SIGTERM, 15, gives 143.
    if (WIFEXITED(st)) result_.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) result_.status = 128 + WTERMSIG(st);
    return result_;
}

}  // namespace vantortest
