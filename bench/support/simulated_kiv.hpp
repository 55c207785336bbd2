// Benchmarks of the controller interface run against the host library
// stand-in of this build: the program re-runs itself with build/lib on the
// loader's path and a fresh simulation state directory, removed at the end.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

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
