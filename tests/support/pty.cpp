#include "pty.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

extern char** environ;

namespace testsupport {

PtyResult RunOnPty(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const std::string& keys, char otherwise, std::chrono::milliseconds timeout)
{
    PtyResult result;
    std::vector<char*> cargv;
    for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return result;
    if (pid == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execve(cargv[0], cargv.data(), environ);
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string prompt = "[more]";
    size_t searched = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;   // EIO once the program and its terminal are gone
        result.out.append(buffer, static_cast<size_t>(n));
        for (size_t at; (at = result.out.find(prompt, searched)) != std::string::npos;) {
            searched = at + prompt.size();
            const char key = result.prompts < keys.size() ? keys[result.prompts] : otherwise;
            ++result.prompts;
            if (write(master, &key, 1) != 1) break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The terminal turns line ends into CR LF.
    std::string plain;
    for (char c : result.out) {
        if (c != '\r') plain += c;
    }
    result.out = plain;
    return result;
}

}  // namespace testsupport
