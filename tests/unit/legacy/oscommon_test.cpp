// The legacy path's trace, checksum, sleep and tick count.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "legacy_fixture.hpp"
#include "oscommon.h"

using namespace libkiv;

namespace {

// Fixes the trace's filters and line layout, the checksum, the sleep and tick clock, and the reuse
// of a lock after uninit. The trace checks share the global tracelog, so their order matters: the
// first expects silence at the start, later ones build on the level, component mask and target set
// before them, and the level returns to 0 at the end. Capture takes a plain function pointer, so
// the lambdas passed to it cannot capture variables.
std::string Capture(void (*body)())
{
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

TEST(OsCommonTrace, MasksAndLayout)
{
    // Silent from the start.
    EXPECT_EQ(Capture([] { LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, "Libkiv", "never"); }), "");
    tracelog.SetTraceLevel(8);
    tracelog.SetComponent(0xFFFFFFFF);
    EXPECT_EQ(Capture([] { LIBKIV_TRACE_WARN(TRACE_COMP_LIBKIV, "Libkiv", "a warning"); }), "");
    // The percent signs arrive in an argument, not in the format, and must come out unchanged.
    std::string line = Capture([] { LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, "Libkiv", "failed %s", "100%d %s"); });
    // The tag is right-aligned to 15 characters, here nine blanks and "Libkiv". Errors carry file
    // and line, warnings do not.
    std::regex layout(
        R"(^\d{8,10} ERROR: \[         Libkiv\] File: oscommon_test\.cpp, Line \d+ - failed 100%d %s\n$)");
    EXPECT_TRUE(std::regex_match(line, layout)) << line;
    // Component 0 (the SPCMP transports) is never printed.
    EXPECT_EQ(Capture([] { LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, "Unknown", "hidden"); }), "");
    tracelog.SetTraceLevel(0xFFFFFFFF);
    std::string warn = Capture([] { LIBKIV_TRACE_WARN(TRACE_COMP_KIVACCESS, "KivAccessApi", "w"); });
    EXPECT_NE(warn.find(" WARN:  [   KivAccessApi] w\n"), std::string::npos) << warn;
    // A long tag is cut to 15 characters; a long line to the 1,024-byte buffer.
    std::string tag = Capture([] { LIBKIV_TRACE_WARN(TRACE_COMP_XMLSOCKET, "LibkivXmlTcpXport", "t"); });
    EXPECT_NE(tag.find("[LibkivXmlTcpXpo] t"), std::string::npos) << tag;
    std::string longLine = Capture([] { LIBKIV_TRACE_WARN(TRACE_COMP_LIBKIV, "Libkiv", "%s", std::string(3000, 'x').c_str()); });
    // One byte of the buffer goes to the closing null.
    EXPECT_EQ(longLine.size(), 1023u);
    tracelog.SetLogTarget(0);
    EXPECT_EQ(Capture([] { LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, "Libkiv", "no target"); }), "");
    // The target is restored first, so the silence below comes from the component mask alone.
    tracelog.SetLogTarget(1);
    tracelog.SetComponent(0x800);
    EXPECT_EQ(Capture([] { LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, "Libkiv", "other component"); }), "");
    tracelog.SetTraceLevel(0);
}

TEST(OsCommon, Checksum)
{
    const uint8_t abc[] = {0x50, 0x09, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00};
    // The checksum brings the byte sum to 0 modulo 256: these bytes add up to 0x17F, and 0x7F +
    // 0x81 = 0x100.
    EXPECT_EQ(OSCommonGetChecksum(abc, sizeof abc), 0x81);
    const uint8_t read[] = {0x30, 0x09, 0x00, 0x07, 0x84, 0x00, 0x02, 0x00};
    EXPECT_EQ(OSCommonGetChecksum(read, sizeof read), 0x3A);
    const uint8_t zero[] = {0x00};
    EXPECT_EQ(OSCommonGetChecksum(zero, 1), 0x00);
    EXPECT_EQ(OSCommonGetChecksum(nullptr, 4), 0);
    EXPECT_EQ(OSCommonGetChecksum(abc, 0), 0);
}

TEST(OsCommon, SleepAndTicks)
{
    uint32_t t0 = OSCommonGetTickCount();
    long ms = legacytest::Millis([] { EXPECT_EQ(OSCommonSleep(999), 0); });
    uint32_t t1 = OSCommonGetTickCount();
    EXPECT_GE(ms, 990);
    EXPECT_LT(ms, 1300);
    // Differences are taken modulo 2^32, also across the wrap.
    uint32_t diff = t1 - t0;
    EXPECT_GE(diff, 990u);
    EXPECT_LT(diff, 1300u);
    uint32_t beforeWrap = 0xFFFFFF00u;
    // The sum wraps to 744, and subtracting 0xFFFFFF00 in 32 bits still gives 1000.
    EXPECT_EQ(static_cast<uint32_t>(beforeWrap + 1000u) - beforeWrap, 1000u);
    ms = legacytest::Millis([] { EXPECT_EQ(OSCommonSleep(2500), 0); });
    EXPECT_GE(ms, 2490);
    EXPECT_LT(ms, 2900);
}

TEST(OsCommon, CriticalSection)
{
    OSCommonCriticalSection cs;
    cs.lock();
    cs.unlock();
    cs.uninit();
    cs.unlock();   // nothing to unlock
    cs.lock();     // created again
    cs.unlock();
}

}  // namespace
