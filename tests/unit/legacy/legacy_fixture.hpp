// The simulated Kiv's legacy face for tests: one kivsimd per test with a
// fresh state directory, and (for the service pipe, whose path is fixed) a
// mount namespace of the test process's own with a private /var/run.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "proc.hpp"

namespace legacytest {

constexpr const char* kServicePath = "/var/run/kivsvc/.KivMessageHandlerService";

// A private /var/run for this process (and the kivsimd it starts), as
// front_nsrun does for local korvex. False when that is not possible here.
inline bool PrivateVarRun()
{
    static int done = 0;   // 1 ok, -1 failed
    if (done) return done > 0;
    static testsupport::TempDir run;
    done = -1;
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount(run.path().c_str(), "/var/run", nullptr, MS_BIND, nullptr) != 0) return false;
    if (mkdir("/var/run/kivsvc", 0700) != 0) return false;
    done = 1;
    return true;
}

class KivSim {
public:
    explicit KivSim(const std::vector<std::string>& faceArgs)
    {
        std::string ready = state_.file("ready");
        std::vector<std::string> argv{testsupport::BinPath("kivsimd"), "--ready-file", ready};
        argv.insert(argv.end(), faceArgs.begin(), faceArgs.end());
        pid_ = fork();
        if (pid_ == 0) {
            setenv("KIVSIM_STATE", state_.path().c_str(), 1);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        for (int i = 0; i < 400; ++i) {
            if (testsupport::ReadFile(ready).find("ready\n") != std::string::npos) return;
            int st;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("kivsimd exited at start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        throw std::runtime_error("kivsimd did not become ready");
    }
    ~KivSim()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int st;
            waitpid(pid_, &st, 0);
        }
    }
    KivSim(const KivSim&) = delete;
    KivSim& operator=(const KivSim&) = delete;

    testsupport::RunResult Kivctl(const std::vector<std::string>& args, const std::string& input = "") const
    {
        std::vector<std::string> argv{testsupport::BinPath("kivctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = state_.path();
        o.input = input;
        return testsupport::Run(argv, o);
    }
    void Ctl(const std::vector<std::string>& args, const std::string& input = "") const
    {
        auto r = Kivctl(args, input);
        if (r.status != 0) throw std::runtime_error("kivctl failed: " + r.err);
    }
    // The request log's lines of the legacy face, of one op when given.
    std::vector<std::string> Log(const std::string& op = "") const
    {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::ReadFile(state_.file("requests.log")));
        for (std::string l; std::getline(in, l);) {
            if (l.find("\"face\":\"legacy\"") == std::string::npos) continue;
            if (!op.empty() && l.find("\"op\":\"" + op + "\"") == std::string::npos) continue;
            lines.push_back(l);
        }
        return lines;
    }
    // The log lines of `op` once there are at least n (the face logs a
    // connection's end after the client has moved on), waiting at most 3 s.
    std::vector<std::string> WaitLog(const std::string& op, size_t n) const
    {
        auto lines = Log(op);
        for (int i = 0; i < 150 && lines.size() < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lines = Log(op);
        }
        return lines;
    }
    std::string LogText() const { return testsupport::ReadFile(state_.file("requests.log")); }
    // The port a face bound (its "NAME=PORT" line of the ready file), 0 when none.
    int Port(const std::string& face) const
    {
        std::istringstream in(testsupport::ReadFile(state_.file("ready")));
        for (std::string l; std::getline(in, l);)
            if (l.starts_with(face + "=")) return std::stoi(l.substr(face.size() + 1));
        return 0;
    }

private:
    testsupport::TempDir state_;
    pid_t pid_ = -1;
};

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The bytes of a text in lower-case hex, as the request log shows them.
inline std::string Hex(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// Milliseconds a call took.
template <class F>
long Millis(F&& f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace legacytest
