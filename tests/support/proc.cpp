/*
 * Starts a program with its three standard streams on pipes and turns what comes back into output
 * text and one status number, and adds small path, file and scratch directory helpers. Both
 * runners prepare the argument and environment arrays before fork, so the child has little but
 * system calls left to make. The parent then polls its pipe ends, kills the child's process group
 * once the deadline passes, and reaps the child before it decodes the status. After either runner
 * has returned, SIGPIPE stays ignored in the calling process.
 */
#include "proc.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

std::vector<std::string> BuildEnv(const RunOptions& opts) {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        // An entry without an equals sign has no name to key on and is dropped. The split is at
        // the first sign, so X=a=b keeps the value a=b.
        if (eq == std::string::npos) continue;
        env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Removal comes before the additions, so a name listed in both unsetEnv and env ends up set.
    for (const auto& name : opts.unsetEnv) env.erase(name);
    for (const auto& [k, v] : opts.env) env[k] = v;
    std::vector<std::string> out;
    out.reserve(env.size());
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& opts) {
    if (argv.empty()) throw std::invalid_argument("Run: empty argv");
    std::vector<std::string> envStrings = BuildEnv(opts);
    std::vector<char*> cargv, cenv;
    // The pointers go into the strings of argv and envStrings, so neither may change or go away
    // before execve has used them.
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : envStrings) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);

    int in[2], out[2], err[2];
    // dup2 clears close-on-exec on descriptors 0 to 2, while the original pipe ends vanish at
    // execve. Without the flag the program would hold the write end of its own standard input and
    // never see its end.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A process group of its own lets the kill on timeout reach the program's children too,
        // without touching the test process.
        setpgid(0, 0);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // 126 stands for a failed chdir and 127 for a failed execve. _exit skips the exit handlers
        // and stream buffers copied from the test process.
        if (opts.cwd && chdir(opts.cwd->c_str()) != 0) _exit(126);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end itself, its reads of the
    // output would never report the end.
    close(in[0]);
    close(out[1]);
    close(err[1]);

    RunResult r;
    // A program may quit without reading its input; the write then fails with EPIPE instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (opts.input.empty()) {
        close(in[1]);
        in[1] = -1;
    } else {
        // With a blocking write, a large input could deadlock: the parent stuck on a full input
        // pipe, the program stuck on a full output pipe nobody drains.
        fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    auto deadline = std::chrono::steady_clock::now() + opts.timeout;
    bool outOpen = true, errOpen = true;
    // The loop ends when both outputs are closed, not when the program exits, so a descendant that
    // inherited them keeps it running up to the deadline.
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        struct pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) { fds[n] = {out[0], POLLIN, 0}; outIdx = n++; }
        if (errOpen) { fds[n] = {err[0], POLLIN, 0}; errIdx = n++; }
        if (in[1] >= 0) { fds[n] = {in[1], POLLOUT, 0}; inIdx = n++; }
        int pr = poll(fds, n, static_cast<int>(std::min<long>(left.count(), 1000)));
        // After EINTR the revents fields are still the zeros set above, so the steps below do
        // nothing and the next round recomputes the time left.
        if (pr < 0 && errno != EINTR) break;
        char buf[65536];
        // Does one read per round, after poll has reported the descriptor, so it does not block. A
        // hang-up counts as readable because the end of a pipe can come without POLLIN.
        auto drain = [&](int idx, int fd, std::string& dst, bool& open) {
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = read(fd, buf, sizeof buf);
            if (got > 0) dst.append(buf, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR) open = false;
        };
        drain(outIdx, out[0], r.out, outOpen);
        drain(errIdx, err[0], r.err, errOpen);
        if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(in[1], opts.input.data() + written, opts.input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // A real write error, such as EPIPE, counts as everything written, so that the next
            // line closes the pipe and poll stops reporting it.
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = opts.input.size();
            if (written >= opts.input.size()) { close(in[1]); in[1] = -1; }
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    // Death by SIGKILL, signal 9, gives 137.
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) r.status = 128 + WTERMSIG(st);
    return r;
}

ClosedReaderResult RunIntoClosingReader(const std::vector<std::string>& argv, const RunOptions& opts) {
    if (argv.empty()) throw std::invalid_argument("RunIntoClosingReader: empty argv");
    std::vector<std::string> envStrings = BuildEnv(opts);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : envStrings) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    // A small pipe: what the program writes past its first 4 KiB can only
    // go out after the reader has quit, so the failed write is sure to come.
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        // An ignored signal stays ignored across execve, and an earlier run leaves SIGPIPE ignored
        // here, so the default has to be restored in the child.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (opts.cwd && chdir(opts.cwd->c_str()) != 0) _exit(126);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    if (!opts.input.empty() && write(in[1], opts.input.data(), opts.input.size()) < 0) {}
    close(in[1]);

    ClosedReaderResult r;
    const auto deadline = std::chrono::steady_clock::now() + opts.timeout;
    // Gives elapsed a starting point even if the deadline passes before the reader has closed its
    // end.
    auto closedAt = std::chrono::steady_clock::now();
    bool outOpen = true, errOpen = true, ended = false;
    int st = 0;
    std::string seen;
    while (!ended) {
        if (std::chrono::steady_clock::now() >= deadline) {
            r.run.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[2];
        int n = 0, outIdx = -1, errIdx = -1;
        if (outOpen) { fds[n] = {out[0], POLLIN, 0}; outIdx = n++; }
        if (errOpen) { fds[n] = {err[0], POLLIN, 0}; errIdx = n++; }
        // The short wait keeps the waitpid check below frequent, so elapsed is measured in steps
        // of about 20 ms. With both pipes closed there is nothing to poll and the sleep takes
        // over.
        if (n > 0) poll(fds, n, 20);
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char buf[65536];
        if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t got = read(out[0], buf, sizeof buf);
            if (got > 0) seen.append(buf, static_cast<size_t>(got));
            // The reader has its line (or the writer is gone): it quits.
            if (got <= 0 || seen.find('\n') != std::string::npos) {
                close(out[0]);
                outOpen = false;
                closedAt = std::chrono::steady_clock::now();
            }
        }
        if (errIdx >= 0 && (fds[errIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t got = read(err[0], buf, sizeof buf);
            if (got > 0) r.run.err.append(buf, static_cast<size_t>(got));
            else errOpen = false;
        }
        // A program that ends early is caught here too: its end closes the pipe, the read above
        // returns 0 and outOpen turns false.
        if (!outOpen && waitpid(pid, &st, WNOHANG) == pid) ended = true;
    }
    if (outOpen) close(out[0]);
    if (errOpen) close(err[0]);
    // The loop is left without ended only after the kill, so this wait collects the killed child.
    if (!ended) while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closedAt);
    // One read may bring more than a line: "a\nb\n" is cut to "a\n", and text without a line end
    // is kept whole.
    r.run.out = seen.substr(0, seen.find('\n') == std::string::npos ? seen.size() : seen.find('\n') + 1);
    if (WIFEXITED(st)) r.run.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) r.run.status = 128 + WTERMSIG(st);
    return r;
}

std::string BinPath(const std::string& program) { return std::string(KORVEX_BUILD_DIR) + "/bin/" + program; }
std::string LibDir() { return std::string(KORVEX_BUILD_DIR) + "/lib"; }
std::string SourcePath(const std::string& relative) { return std::string(KORVEX_SOURCE_DIR) + "/" + relative; }

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/korvex-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

}  // namespace testsupport
