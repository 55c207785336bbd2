// Fixtures of mediarelay's end-to-end tests: a running program with its
// standard input kept open, kivsimd with the media faces on free loopback
// ports and a fresh state directory, and test certificates.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "proc.hpp"

namespace mrtest {

using namespace std::chrono_literals;

// A program started without a shell; its output is collected as it comes.
class Proc {
public:
    Proc(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
         const std::vector<std::string>& unsetEnv = {});
    ~Proc();
    Proc(const Proc&) = delete;
    Proc& operator=(const Proc&) = delete;
    void Send(const std::string& text);
    void CloseInput();
    // True once standard output holds the text (count times).
    bool WaitOut(const std::string& text, std::chrono::milliseconds timeout = 15s, int count = 1);
    // Exit status, or -1 after the time-out (the process is killed then).
    int Wait(std::chrono::milliseconds timeout = 20s);
    std::string Out();
    std::string Err();
    pid_t Pid() const { return pid_; }
    void Signal(int sig);

private:
    void Reader(int fd, std::string* into);
    pid_t pid_ = -1;
    int in_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string out_, err_;
    std::thread outThread_, errThread_;
};

struct Certs {
    std::string ca;                // test CA
    std::string cert, key;         // signed by it for 127.0.0.1 and ::1
    std::string wrongName, wrongNameKey;   // signed by it for 127.0.0.2 only
    std::string other, otherKey;   // self-signed for 127.0.0.1: not trusted
    static const Certs& Get();
};

// kivsimd with the media faces; the state directory is its own.
class Kivsim {
public:
    explicit Kivsim(const std::vector<std::string>& extra = {}, bool https = true);
    ~Kivsim();
    int Port(const std::string& what) const;
    const std::string& State() const { return state_.path(); }
    std::string File(const std::string& name) const { return state_.file(name); }
    testsupport::RunResult Ctl(const std::vector<std::string>& args, const std::string& input = "") const;
    void AddUser(const std::string& name, const std::string& password) const;
    void Script(const std::string& channel, const std::string& text) const;
    void Page(const std::string& page, const std::string& body, int status = 200, bool testCookie = true) const;
    void Go(const std::string& channel) const;
    std::string Log() const;
    // Request-log lines that hold every one of the parts.
    std::vector<std::string> LogLines(const std::vector<std::string>& parts) const;
    bool WaitLog(const std::vector<std::string>& parts, std::chrono::milliseconds timeout = 15s, size_t count = 1) const;
    std::string Address() const { return listen_; }

private:
    testsupport::TempDir state_;
    std::string listen_ = "127.0.0.1";
    std::map<std::string, int> ports_;
    std::unique_ptr<Proc> proc_;
};

// kivsimd with the user alice (password pw), a scratch directory, and
// mediarelay's arguments for them.
struct MediaRig {
    Kivsim kiv;
    testsupport::TempDir dir;
    explicit MediaRig(const std::vector<std::string>& extra = {}) : kiv(extra) { kiv.AddUser("alice", "pw"); }
    std::vector<std::string> Args(const std::vector<std::string>& media, bool ssl = false) const;
};

// mediarelay with its arguments; KIV_ACCEPT_UNVERIFIED_CERT is unset unless env sets it.
std::unique_ptr<Proc> Relay(const std::vector<std::string>& args, std::map<std::string, std::string> env = {});
// mediarelay run to its end with the given input.
testsupport::RunResult RunRelay(const std::vector<std::string>& args, const std::string& input = "",
                                std::map<std::string, std::string> env = {});
// The value of "key":"..." in a request-log line.
std::string Field(const std::string& line, const std::string& key);
// A loopback port on which nothing listens (it stays bound while the object lives).
class DeadPort {
public:
    DeadPort();
    ~DeadPort();
    int port() const { return port_; }
private:
    int fd_ = -1;
    int port_ = 0;
};
// A file of the given size, all zeros, or with the bytes given.
std::string MakeFile(const std::string& path, size_t size, unsigned char fill = 0);
// An ISO 9660 image made with genisoimage, holding one file of payload bytes.
std::string MakeIso(const testsupport::TempDir& dir, const std::string& name, size_t payload = 300 * 1024);
// A FAT floppy or USB image made with mkfs.fat (size in KiB) and one file copied in with mtools.
std::string MakeFat(const testsupport::TempDir& dir, const std::string& name, unsigned kib = 1440,
                    const std::vector<std::string>& mkfsArgs = {});

}  // namespace mrtest
