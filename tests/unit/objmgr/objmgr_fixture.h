// A started object manager without the controller layer: memory manager and
// object manager as MapInit starts them, the layer marked started so that
// ObjMgrConnect does not try to reach the Kiv.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "map.h"
#include "mempool.h"
#include "omapi.h"
#include "tracelog.h"

class ObjMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TraceLogResetSettings();
        ASSERT_EQ(MemMgrInit(), 0u);
        ASSERT_EQ(ObjMgrInit(), CIM_OK);
        bMapInitialized = 1;
    }

    void TearDown() override
    {
        bMapInitialized = 0;
        EXPECT_EQ(ObjMgrUninit(), CIM_OK);
        MemMgrUninit();
        TraceLogResetSettings();
    }

    const ClientInterfaceTable* client = ObjMgrGetInterface();
    const ProviderInterfaceTable* provider = ObjMgrGetProviderInterface();
};

// Collects the trace written while it lives (every level, no time stamps).
class TraceCapture {
public:
    TraceCapture()
    {
        TraceLogSetLevel(TRACE_LEVEL_ALL);
        TraceLogSetTarget(TRACE_TARGET_STDOUT);
        TraceLogEnableTimestamps(0);
        ::testing::internal::CaptureStdout();
    }
    ~TraceCapture()
    {
        if (!taken_) {
            Take();
        }
        TraceLogSetLevel(0);
    }
    std::string Take()
    {
        fflush(stdout);
        taken_ = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}
