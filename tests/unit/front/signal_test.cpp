// The entry's signal handler: the five signals neither stop nor interrupt
// the command, each is traced and stays handled.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "korvex_main.h"
#include "tracelog.h"

TEST(Signals, HandledSignalsAreTracedAndStayHandled)
{
    KorvexOsInit();
    TraceLogSetLevel(TRACE_LEVEL_DEBUG);
    TraceLogSetTarget(TRACE_TARGET_STDOUT);
    TraceLogEnableTimestamps(0);
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 2; ++round) {
        for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) raise(sig);
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    TraceLogResetSettings();
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);

    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) {
        std::string line = "]: KorvexControlHandler(" + std::to_string(sig) + ") called\n";
        size_t first = out.find(line);
        ASSERT_NE(first, std::string::npos) << sig << "\n" << out;
        EXPECT_NE(out.find(line, first + 1), std::string::npos) << "second delivery of " << sig;
    }
    EXPECT_TRUE(out.starts_with("DEBUG: korvex_lnx.cpp ["));
}
