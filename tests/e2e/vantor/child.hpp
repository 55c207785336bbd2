// A program of the build running beside the test, so that the test can wait
// for it to reach a point, signal it, and then collect what it printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "proc.hpp"

namespace vantortest {

class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads standard output until it holds text; false on time-out or end.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    void Signal(int sig);
    // Waits for the end (killing the child after the time-out).
    testsupport::RunResult Finish(std::chrono::milliseconds timeout);

private:
    void Pump(int waitMs);
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    testsupport::RunResult result_;
};

}  // namespace vantortest
