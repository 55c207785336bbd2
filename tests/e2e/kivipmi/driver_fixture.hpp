// Shared by the end-to-end tests of the controller interface table: runs
// the driver program against the host library stand-in with a fresh state
// directory, seeds the simulation with kivctl and reads the request log.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "proc.hpp"

using testsupport::RunResult;


inline std::string DriverPath() { return std::string(KORVEX_BUILD_DIR) + "/tests/kivipmi_driver"; }

// The tests share state through the disk alone. Each test has its own TempDir, and every program
// it starts gets that path in KIVSIM_STATE, so what Kivctl plants is still there for later Driver
// runs in the same test, and Log and TearDown read their files from the same place.
class DriverTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    testsupport::RunOptions Opts(const std::string& libDir) const {
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = dir.path();
        o.env["LD_LIBRARY_PATH"] = libDir;
        return o;
    }

    // Each call is a new process, so nothing held in the table survives from one call to the next.
    // The driver also exits with 0 when start-up is refused, so a test of a refusal has to look at
    // the printed rc.
    RunResult Driver(std::vector<std::string> steps, const std::string& libDir = testsupport::LibDir()) {
        steps.insert(steps.begin(), DriverPath());
        RunResult r = testsupport::Run(steps, Opts(libDir));
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }

    // Returns void because ASSERT_EQ needs that; a failure leaves this helper but does not stop
    // the calling test.
    void Kivctl(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        RunResult r = testsupport::Run(args, Opts(testsupport::LibDir()));
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Request-log lines of one entry point.
    std::vector<std::string> Log(const std::string& op) const {
        std::vector<std::string> lines;
        std::string log = testsupport::ReadFile(dir.file("requests.log"));
        size_t pos = 0;
        while (pos < log.size()) {
            size_t end = log.find('\n', pos);
            // On a last line without a line feed, end is npos and the huge length is cut to the
            // rest of the log.
            std::string line = log.substr(pos, end - pos);
            if (line.find("\"op\":\"" + op + "\"") != std::string::npos) lines.push_back(line);
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        return lines;
    }

    static std::string Arg(const std::string& line, const std::string& key) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("\"" + key + "\":\"([^\"]*)\""))) return m[1];
        return "<none>";
    }

    std::string Data(const std::string& op, size_t i = 0) const {
        auto lines = Log(op);
        return i < lines.size() ? Arg(lines[i], "data") : "<no call>";
    }

    void TearDown() override {
        // Every reply the library handed out was released.
        std::string replies = testsupport::ReadFile(dir.file("hostbridge.replies"));
        std::regex out("outstanding=([0-9]+)");
        for (std::sregex_iterator it(replies.begin(), replies.end(), out), e; it != e; ++it)
            EXPECT_EQ((*it)[1], "0") << replies;
    }
};


// Advances by one character after a match, so overlapping matches count: "aa" occurs twice in
// "aaa".
inline size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}
