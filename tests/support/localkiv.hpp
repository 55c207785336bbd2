// Tests of the real local korvex against the simulated Kiv: a fresh state
// directory per test, and each korvex run in a mount namespace of its own
// with private /var/run (the pid file) and /var/tmp (the stand-alone marker).
// The test target defines KORVEX_BUILD_DIR and depends on front_nsrun,
// korvex, kivctl and hostbridge.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "proc.hpp"

namespace testsupport {

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LocalKivTest : public ::testing::Test {
protected:
    TempDir state, run, vartmp;
    std::string statePath = state.path();

    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "local korvex and mount namespaces need the superuser";
    }

    RunResult Korvex(std::vector<std::string> words)
    {
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(),
                                      vartmp.path(), BinPath("korvex")};
        argv.insert(argv.end(), words.begin(), words.end());
        RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        o.env["LD_LIBRARY_PATH"] = LibDir();
        o.timeout = std::chrono::seconds(120);
        return testsupport::Run(argv, o);
    }

    std::string Kivctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), BinPath("kivctl"));
        RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        RunResult r = testsupport::Run(args, o);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    void Type(const char* code) { Kivctl({"type", code}); }
    std::string Log() { return Kivctl({"log"}); }
    void ClearLog() { Kivctl({"log", "--clear"}); }
};

}  // namespace testsupport
