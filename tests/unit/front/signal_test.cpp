// The entry's signal handler: the five signals neither stop nor interrupt
// the command, each is traced and stays handled.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "korvex_main.h"
#include "stdwrite.h"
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

// The SIGPIPE handler's own trace line into a closed pipe used to raise
// SIGPIPE again, for ever. Now that write fails once, marks standard output
// lost and nothing is written to it after.
TEST(Signals, TraceIntoAClosedPipeDoesNotRaiseSigpipeAgain)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    OSStdOutputReset();
    KorvexOsInit();
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogSetTarget(TRACE_TARGET_STDOUT);
    // A command's trace line fails on the closed pipe, and the handler runs.
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: listing\n", TRACE_FILE, __LINE__);
    raise(SIGPIPE);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: more\n", TRACE_FILE, __LINE__);
    const bool lost = OSStdOutputLost();
    TraceLogResetSettings();
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    OSStdOutputReset();
    EXPECT_TRUE(lost);
}
