// Test helper: switch the trace on, capture what a piece of code writes to
// standard output, and restore the start settings.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tracelog.h"

inline std::string CaptureStdout(const std::function<void()>& body)
{
    testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Every level on, standard output only, no time stamps.
inline std::string CaptureTrace(const std::function<void()>& body)
{
    TraceLogResetSettings();
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogEnableTimestamps(0);
    std::string out = CaptureStdout(body);
    TraceLogResetSettings();
    return out;
}

inline bool HasAssertLine(const std::string& trace, const std::string& file)
{
    return trace.find("ERROR: " + file + " [") != std::string::npos &&
           trace.find("]: ** ASSERT FAILED\n") != std::string::npos;
}
