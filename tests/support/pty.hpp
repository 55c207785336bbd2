// A pseudo-terminal driver for tests of paging output: runs a program with
// a terminal as its standard input, output and error, and answers each
// "[more]" prompt with the next key of a list.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct PtyResult {
    int status = -1;        // exit status, or 128 + signal number
    bool timedOut = false;
    std::string out;        // everything the terminal showed
    unsigned prompts = 0;   // "[more]" prompts answered
};

// keys[i] answers prompt i; prompts beyond the list are answered with
// `otherwise`. The whole run is bounded by `timeout`.
PtyResult RunOnPty(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const std::string& keys, char otherwise = ' ',
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A program on a pseudo-terminal driven step by step: wait for a text,
// type keys (Ctrl-C and Ctrl-D included: the terminal turns them into
// SIGINT and end of input), send a signal, and see after its end whether
// the terminal's echo is on. The program is killed if it outlives the object.
class PtySession {
public:
    PtySession(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    // True once the output holds the text (read for at most `timeout`).
    bool Until(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    void Type(const std::string& keys);
    void Signal(int sig);
    // Exit status (128 + signal number), or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool EchoOn() const;
    const std::string& Out() const { return out_; }

private:
    void Pump(int waitMs);
    int master_ = -1;
    int slave_ = -1;   // kept open: the terminal's settings outlive the program
    int pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    std::string out_;
};

// Standard output of this process on a pseudo-terminal (raw: no line-end
// translation) from construction to Take(), so that code which shows its
// progress on a terminal only can be checked in-process, as
// testing::internal::CaptureStdout does for a file.
class PtyStdoutCapture {
public:
    PtyStdoutCapture();
    ~PtyStdoutCapture();
    PtyStdoutCapture(const PtyStdoutCapture&) = delete;
    PtyStdoutCapture& operator=(const PtyStdoutCapture&) = delete;
    // Puts standard output back and returns what the terminal received.
    std::string Take();

private:
    int master_ = -1;
    int saved_ = -1;
    std::string out_;
    std::thread reader_;
};

}  // namespace testsupport
