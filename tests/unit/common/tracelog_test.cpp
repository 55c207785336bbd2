/*
 * Drives the trace log through its setters and compares what reaches standard output or the log
 * file. The settings are shared by the whole process, so the fixture resets them before and after
 * each of its tests. CaptureTrace resets them as well, on entry and on exit; a test that needs its
 * own target, mask or time stamps therefore sets them itself and uses CaptureStdout.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "proc.hpp"
#include "trace_capture.h"
#include "tracelog.h"

namespace {

class TraceLog : public testing::Test {
protected:
    void SetUp() override { TraceLogResetSettings(); }
    void TearDown() override { TraceLogResetSettings(); }
};

TEST_F(TraceLog, StartValuesWriteNothing)
{
    TraceLogSettings s{};
    TraceLogGetSettings(&s);
    EXPECT_EQ(s.levelMask, 0u);
    EXPECT_EQ(s.componentMask, 0xFFFFFFFFu);
    EXPECT_EQ(s.target, 1u);
    EXPECT_EQ(s.timeStamps, 1u);
    EXPECT_STREQ(s.logFile, "/tmp/tracelog.txt");
    const std::string out = CaptureStdout([] {
        // Five single level bits and then the full mask are tried: with a level mask of 0 even
        // 0xFFFFFFFF must stay silent.
        for (uint32_t level : {1u, 2u, 4u, 8u, 16u, 0xFFFFFFFFu}) {
            TraceLogMessage(level, "INFO:  x\n");
        }
        const char data[4] = {1, 2, 3, 4};
        TraceHexDump(16, "t\n", data, 4);
    });
    EXPECT_EQ(out, "");
}

TEST_F(TraceLog, TimeStampThenTextWithoutAddedLineEnd)
{
    TraceLogSetLevel(0xFFFFFFFF);
    const std::string out = CaptureStdout([] { TraceLogMessage(16, "DEBUG: %s [%d]: hi\n", "a.cpp", 7); });
    // The stamp changes from run to run, so the pattern asks only for at least eight digits and
    // one blank.
    EXPECT_TRUE(std::regex_match(out, std::regex("[0-9]{8,} DEBUG: a\\.cpp \\[7\\]: hi\n"))) << out;

    TraceLogEnableTimestamps(0);
    EXPECT_EQ(CaptureStdout([] { TraceLogMessage(2, "INFO:  no end"); }), "INFO:  no end");
}

TEST_F(TraceLog, GatesOnLevelComponentAndTarget)
{
    TraceLogEnableTimestamps(0);
    TraceLogSetLevel(TRACE_LEVEL_ERROR | TRACE_LEVEL_WARNING);
    std::string out = CaptureStdout([] {
        // Level 0 shares no bit with any mask, so such a message cannot pass the level gate.
        TraceLogMessage(0, "zero ");
        TraceLogMessage(TRACE_LEVEL_DEBUG, "debug ");
        TraceLogMessage(TRACE_LEVEL_ERROR, "error ");
    });
    EXPECT_EQ(out, "error ");

    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogSetComponent(0);
    EXPECT_EQ(CaptureStdout([] { TraceLogMessage(8, "x"); }), "");
    // The component mask is opened again before the target is cleared, so the second empty result
    // can come only from the target.
    TraceLogSetComponent(1);
    TraceLogSetTarget(0);
    EXPECT_EQ(CaptureStdout([] { TraceLogMessage(8, "x"); }), "");
}

TEST_F(TraceLog, ArgumentTextIsNeverAFormat)
{
    // The percent signs arrive as the argument of %s. A second formatting pass would take them for
    // conversions, and %n would even write to memory.
    const std::string out = CaptureTrace([] { TraceLogMessage(2, "INFO:  %s\n", "100% %s %n"); });
    EXPECT_EQ(out, "INFO:  100% %s %n\n");
}

TEST_F(TraceLog, MessageThatDoesNotFitIsDroppedWhole)
{
    // TRACE_MESSAGE_SIZE includes the NUL, so the longest text that passes is one character
    // shorter.
    const std::string fits(TRACE_MESSAGE_SIZE - 1, 'a');
    const std::string tooLong(TRACE_MESSAGE_SIZE, 'a');
    EXPECT_EQ(CaptureTrace([&] { TraceLogMessage(2, "%s", fits.c_str()); }), fits);
    EXPECT_EQ(CaptureTrace([&] { TraceLogMessage(2, "%s", tooLong.c_str()); }), "");
    // With the time stamp in front, the limit counts it too.
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    // CaptureStdout is used here because CaptureTrace would switch the time stamps off; after the
    // reset they are on.
    EXPECT_EQ(CaptureStdout([&] { TraceLogMessage(2, "%s", fits.c_str()); }), "");
}

TEST_F(TraceLog, FileTargetAppendsOwnerOnlyAndNeverThroughSymlink)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("trace.txt");
    TraceLogSetLogFile(path.c_str());
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogEnableTimestamps(0);
    TraceLogSetTarget(TRACE_TARGET_STDOUT | TRACE_TARGET_FILE);
    const std::string out = CaptureStdout([] {
        TraceLogMessage(2, "INFO:  one\n");
        TraceLogMessage(2, "INFO:  two\n");
    });
    EXPECT_EQ(out, "INFO:  one\nINFO:  two\n");
    EXPECT_EQ(testsupport::ReadFile(path), out);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Masking with 0777 drops the file type bits, which leaves read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Target 2 alone writes only the file; a symlinked trace file is not followed.
    const std::string victim = dir.file("victim");
    testsupport::WriteFile(victim, "keep");
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    TraceLogSetLogFile(link.c_str());
    TraceLogSetTarget(TRACE_TARGET_FILE);
    EXPECT_EQ(CaptureStdout([] { TraceLogMessage(2, "INFO:  three\n"); }), "");
    EXPECT_EQ(testsupport::ReadFile(victim), "keep");

    // An empty path disables the file.
    TraceLogSetLogFile("");
    EXPECT_EQ(CaptureStdout([] { TraceLogMessage(2, "INFO:  four\n"); }), "");
    // The first file still holds just its two lines, so neither the third nor the fourth message
    // fell back to an earlier path.
    EXPECT_EQ(testsupport::ReadFile(path), out);
}

TEST_F(TraceLog, SetLogFileKeepsOldPathForOverLongPath)
{
    const std::string longest(254, 'p');
    TraceLogSetLogFile(longest.c_str());
    TraceLogSettings s{};
    TraceLogGetSettings(&s);
    EXPECT_EQ(std::string(s.logFile), longest);

    // 254 characters are the longest path kept. The 255-character path and the null pointer are
    // both ignored, so one look at the settings afterwards covers the two calls.
    TraceLogSetLogFile(std::string(255, 'q').c_str());
    TraceLogSetLogFile(nullptr);
    TraceLogGetSettings(&s);
    EXPECT_EQ(std::string(s.logFile), longest);
}

TEST_F(TraceLog, KeepsErrno)
{
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogSetLogFile("/nonexistent-dir/trace");
    TraceLogSetTarget(TRACE_TARGET_FILE);
    // Opening a file in a missing directory fails with a different error, so ERANGE survives only
    // if the trace call puts errno back. Callers can then trace between a failed call and their
    // own look at errno.
    errno = ERANGE;
    TraceLogMessage(2, "x");
    EXPECT_EQ(errno, ERANGE);
}

TEST_F(TraceLog, HexDumpLayout)
{
    // Seventeen bytes are one more than a row holds, which forces a second, padded row.
    std::array<unsigned char, 17> data{};
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<unsigned char>(0x41 + i);
    }
    // The data runs from 0x41 (A) to 0x51 (Q). A NUL and a DEL replace D and J, and each must show
    // as a dot in the text column.
    data[3] = 0x00;
    data[9] = 0x7F;
    const std::string out = CaptureTrace([&] { TraceHexDump(16, "Request:\n", data.data(), 17); });
    // The dump prints addresses with eight hex digits, so the expected text uses the low 32 bits
    // of the pointer.
    const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data.data()));
    char header[128];
    std::snprintf(header, sizeof header, "             Starting Address: 0x%08X   Length: 17(0x11)\n", base);
    char first[128];
    std::snprintf(first, sizeof first,
                  "   %08X  41 42 43 00 45 46 47 48-49 7F 4B 4C 4D 4E 4F 50|ABC.EFGH-I.KLMNOP|\n", base);
    // Only 0x51 is left for this row. Absent bytes print as __ in the hex part and as blanks in
    // the text part, while the middle dash stays in both.
    char second[128];
    std::snprintf(second, sizeof second,
                  "   %08X  51 __ __ __ __ __ __ __-__ __ __ __ __ __ __ __|Q       -        |\n", base + 16);
    EXPECT_EQ(out, std::string("Request:\n") + header + first + second + "\n");
}

TEST_F(TraceLog, HexDumpOfNothingPrintsNothing)
{
    const char data[2] = {1, 2};
    const std::string out = CaptureTrace([&] {
        TraceHexDump(16, "title", data, 0);
        TraceHexDump(16, "title", data, -1);
        TraceHexDump(16, "title", nullptr, 2);
    });
    EXPECT_EQ(out, "");
}

void OnSignal(int signo)
{
    // This runs inside a signal handler, where the printf family is not async-signal-safe, hence
    // the separate entry point. The -3 covers negative numbers.
    TraceLogSignalMessage(16, "DEBUG: %s [%d]: KorvexControlHandler(%d) called\n", "korvex_lnx.cpp", -3, signo);
}

TEST_F(TraceLog, SignalPathFormatsLikeTheNormalPath)
{
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogEnableTimestamps(0);
    struct sigaction action{};
    struct sigaction old{};
    action.sa_handler = OnSignal;
    sigaction(SIGUSR1, &action, &old);
    const std::string out = CaptureStdout([] {
        std::fflush(stdout);
        // raise returns only after the handler has run, so its output falls inside the capture.
        // SIGUSR1 is 10 on the common Linux platforms, which gives the number in the expected
        // text.
        raise(SIGUSR1);
    });
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(out, "DEBUG: korvex_lnx.cpp [-3]: KorvexControlHandler(10) called\n");

    TraceLogEnableTimestamps(1);
    const char* format = "%u%% %q %s";  // %q is not understood: shown as it stands
    // 4294967295 would print as -1 if %u were handled as signed, and a null string must become
    // "(null)" instead of being read.
    const std::string stamped =
        CaptureStdout([&] { TraceLogSignalMessage(2, format, 4294967295u, static_cast<const char*>(nullptr)); });
    EXPECT_TRUE(std::regex_match(stamped, std::regex("[0-9]{8,} 4294967295% %q \\(null\\)"))) << stamped;
}

TEST(TraceBaseName, StripsDirectories)
{
    EXPECT_STREQ(TraceBaseName("/a/b/strlib.cpp"), "strlib.cpp");
    EXPECT_STREQ(TraceBaseName("strlib.cpp"), "strlib.cpp");
    // Evaluated at compile time: the build breaks if the function can no longer be used in a
    // constant expression.
    static_assert(TraceBaseName("x/y")[0] == 'y');
}

}  // namespace
