// A pseudo-terminal driver for tests of paging output: runs a program with
// a terminal as its standard input, output and error, and answers each
// "[more]" prompt with the next key of a list.
#pragma once

#include <chrono>
#include <map>
#include <string>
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

}  // namespace testsupport
