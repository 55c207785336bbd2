// Tests of the real local korvex against the simulated Kiv: a fresh state
// directory per test, and each korvex run in a mount namespace of its own
// with private /var/run (the pid file) and /var/tmp (the stand-alone marker).
// The test target defines KORVEX_BUILD_DIR and depends on front_nsrun,
// korvex, kivctl and hostbridge.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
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
    std::chrono::seconds korvexTimeout{120};

    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "local korvex and mount namespaces need the superuser";
    }

    // `env` adds to the environment of the run (a preloaded library).
    RunResult Korvex(std::vector<std::string> words, const std::map<std::string, std::string>& env = {})
    {
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(),
                                      vartmp.path(), BinPath("korvex")};
        argv.insert(argv.end(), words.begin(), words.end());
        RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        o.env["LD_LIBRARY_PATH"] = LibDir();
        for (const auto& [name, value] : env) o.env[name] = value;
        o.timeout = korvexTimeout;
        return testsupport::Run(argv, o);
    }

    // kivctl with the test's state; the test fails unless it exits `expect`.
    std::string Kivctl(std::vector<std::string> args, int expect = 0)
    {
        args.insert(args.begin(), BinPath("kivctl"));
        RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        RunResult r = testsupport::Run(args, o);
        EXPECT_EQ(r.status, expect) << r.err;
        return r.out;
    }

    void Type(const char* code) { Kivctl({"type", code}); }
    std::string Log() { return Kivctl({"log"}); }
    void ClearLog() { Kivctl({"log", "--clear"}); }

    // Saves the configuration to saved.cfg in `dir`, loads that file back and
    // saves again to again.cfg: the two files must be the same. Returns the
    // text first saved ("" when it could not be saved).
    std::string SaveLoadSave(const TempDir& dir)
    {
        const std::string saved = dir.file("saved.cfg"), again = dir.file("again.cfg");
        RunResult r = Korvex({"getconfig", "-f", saved});
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.status != 0) return "";
        const std::string text = ReadFile(saved);
        r = Korvex({"config", "-f", saved});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        if (r.status != 0) return text;
        r = Korvex({"getconfig", "-f", again});
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.status != 0) return text;
        EXPECT_EQ(ReadFile(again), text);
        return text;
    }
    std::string SaveLoadSave() { return SaveLoadSave(state); }
};

}  // namespace testsupport
