// The fixture of the vantest e2e tests: vantest and kivctl run against the
// stand-in libraries of build/lib over a simulation state that is fresh for
// every test (the working directory of vantest, and PLATSVC_ROOT below it).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "proc.hpp"

namespace vantortest {

class VantestTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> Env() const {
        return {{"LD_LIBRARY_PATH", testsupport::LibDir()},
                {"KIVSIM_STATE", state_.path()},
                {"PLATSVC_ROOT", state_.path() + "/root"}};
    }
    std::vector<std::string> Argv(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{testsupport::BinPath("vantest")};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    testsupport::RunResult Run(const std::vector<std::string>& args) const {
        testsupport::RunOptions o;
        o.env = Env();
        o.cwd = state_.path();
        return testsupport::Run(Argv(args), o);
    }
    // The test fails unless kivctl exits `expected`.
    testsupport::RunResult Kivctl(const std::vector<std::string>& args, int expected = 0) const {
        std::vector<std::string> argv{testsupport::BinPath("kivctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.env = Env();
        const testsupport::RunResult r = testsupport::Run(argv, o);
        EXPECT_EQ(r.status, expected) << r.err;
        return r;
    }

    testsupport::TempDir state_;
};

}  // namespace vantortest
