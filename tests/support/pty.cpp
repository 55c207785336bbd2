/*
 * Runs programs on a pseudo-terminal, and can put this process's own standard output on one.
 * RunOnPty handles a whole run in one call and answers prompts as they show up; PtySession leaves
 * the pace to the test and gathers output only while Until or Wait pumps the master side.
 * PtyStdoutCapture instead reads from a thread, since the code under test runs in the same process
 * as the reader.
 */
#include "pty.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <thread>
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
        // environ is read after the setenv calls, which may have moved the array.
        execve(cargv[0], cargv.data(), environ);
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string prompt = "[more]";
    // The search resumes behind the last answered prompt, over all output so far, so a prompt is
    // answered once and one split between two reads, "[mo" and "re]", is still found.
    size_t searched = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{master, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check at the top.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;   // EIO once the program and its terminal are gone
        result.out.append(buffer, static_cast<size_t>(n));
        for (size_t at; (at = result.out.find(prompt, searched)) != std::string::npos;) {
            searched = at + prompt.size();
            // With keys "ab", prompts 0 and 1 get a and b, and prompt 2 gets otherwise.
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

PtySession::PtySession(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
{
    std::vector<char*> cargv;
    for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execve(cargv[0], cargv.data(), environ);
        _exit(127);
    }
    // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
    if (pid_ > 0) slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
}

PtySession::~PtySession()
{
    // Once the child has been reaped its number may belong to another process, so neither kill nor
    // waitpid may use it again.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

// Appends at most one read of 4096 bytes; silence, a read error and a closed terminal all leave
// out_ as it was.
void PtySession::Pump(int waitMs)
{
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) out_.append(buffer, static_cast<size_t>(n));
}

// Looks through everything shown since the start, so a text that already appeared matches at once,
// without waiting for a new one.
bool PtySession::Until(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) Pump(50);
    return out_.find(text) != std::string::npos;
}

void PtySession::Type(const std::string& keys)
{
    // Let the program switch the terminal before the keys arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return;
}

void PtySession::Signal(int sig)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

int PtySession::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_ && std::chrono::steady_clock::now() < deadline) {
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        // Reading goes on during the wait, because a program blocked on a full terminal could not
        // end.
        Pump(20);
    }
    for (int i = 0; i < 5; ++i) Pump(10);   // what it printed last
    return reaped_ ? status_ : -1;
}

bool PtySession::EchoOn() const
{
    termios t{};
    // Asks the slave side held by this object, so the answer can still be had after the program
    // has ended.
    return slave_ >= 0 && tcgetattr(slave_, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

PtyStdoutCapture::PtyStdoutCapture()
{
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios raw{};
    if (tcgetattr(slave, &raw) == 0) {
        // Raw mode is set before standard output moves over, so that no line end is translated.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    saved_ = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    // Read as it comes, so that a long output never fills the terminal.
    reader_ = std::thread([this] {
        char buffer[4096];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) out_.append(buffer, static_cast<size_t>(n));
    });
}

// The order matters: standard output is restored first, which ends the reader's loop, then the
// thread is joined, and the master it reads from is closed last. A second call, as from the
// destructor after an explicit one, finds nothing left to undo and returns the same text.
std::string PtyStdoutCapture::Take()
{
    if (saved_ >= 0) {
        dup2(saved_, STDOUT_FILENO);   // the last slave descriptor goes: the reader sees EIO
        close(saved_);
        saved_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
    return out_;
}

PtyStdoutCapture::~PtyStdoutCapture() { Take(); }

}  // namespace testsupport
