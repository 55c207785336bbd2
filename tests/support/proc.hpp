// Helpers for end-to-end tests: run a program of the build with a chosen
// environment and standard input, capture its output and exit status, and
// give each test its own scratch directory.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1;        // exit status, or 128 + signal number
    bool timedOut = false;
    std::string out;        // standard output
    std::string err;        // standard error
};

struct RunOptions {
    std::map<std::string, std::string> env;   // added to (or replacing in) the environment
    std::vector<std::string> unsetEnv;        // removed from the environment
    std::string input;                        // written to standard input, then closed
    std::chrono::milliseconds timeout{30000};
    std::optional<std::string> cwd;
};

// Runs argv[0] (a path) with argv; never goes through a shell.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& opts = {});

// Runs argv[0] as `PROGRAM | head -1` would: its standard output goes to a
// reader that closes the pipe after the first line (out holds that line).
// SIGPIPE is at its default in the program, as under a shell. timedOut
// when it did not end within opts.timeout (it is killed then); elapsed is
// the time from the close of the pipe to its end.
struct ClosedReaderResult {
    RunResult run;
    std::chrono::milliseconds elapsed{0};
};
ClosedReaderResult RunIntoClosingReader(const std::vector<std::string>& argv, const RunOptions& opts = {});

// Path of a program built into build/bin, a stand-in library in build/lib.
std::string BinPath(const std::string& program);
std::string LibDir();
std::string SourcePath(const std::string& relative);

// A fresh directory under the system temporary directory, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testsupport
