// Benchmarks of the controller interface run against the host library
// stand-in of this build: the program re-runs itself with build/lib on the
// loader's path and a fresh simulation state directory, removed at the end.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

inline constexpr const char* kBenchChild = "KORVEX_BENCH_STATE";

inline void RunAgainstSimulatedKiv(char** argv) {
    if (getenv(kBenchChild)) return;
    char dir[] = "/tmp/korvex-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        exit(1);
    }
    setenv("KIVSIM_STATE", dir, 1);
    setenv("LD_LIBRARY_PATH", KORVEX_BUILD_DIR "/lib", 1);
    setenv(kBenchChild, dir, 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    exit(1);
}

inline void RemoveSimulatedKivState() {
    std::error_code ec;
    if (const char* dir = getenv(kBenchChild)) std::filesystem::remove_all(dir, ec);
}

// Runs argv (standard output thrown away) with this process's environment
// plus the simulation's state directory and build/lib; the exit status.
inline int RunWithKivState(const std::vector<std::string>& words, const std::string& state)
{
    std::vector<std::string> env{"KIVSIM_STATE=" + state, "LD_LIBRARY_PATH=" KORVEX_BUILD_DIR "/lib"};
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("KIVSIM_STATE=", 0) != 0 && entry.rfind("LD_LIBRARY_PATH=", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
