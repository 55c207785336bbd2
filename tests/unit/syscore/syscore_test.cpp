// The controller access core through a fake controller interface table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kcspt.h"
#include "kivipmi.h"
#include "syscore.h"
#include "tracelog.h"

namespace {

// What the fake pass-through slots saw and answer.
struct FakeMiddleware {
    // Returned by both the availability and the command fake.
    uint32_t status = 0;
    uint32_t available = 0;
    // Copied to the caller by FakeProcessCmd, cut to fit its buffer.
    std::string reply;
    std::vector<std::string> commands;
    uint32_t debugCalls = 0;
};
FakeMiddleware g_mw;

uint32_t FakeCheckMw(KivIpmi* t, uint32_t* available)
{
    // The wrapper must hand the slot the same table it was found in.
    EXPECT_EQ(t, g_pKivIpmi);
    EXPECT_EQ(*available, 1u);   // preset by the caller
    *available = g_mw.available;
    return g_mw.status;
}

uint32_t FakeProcessCmd(KivIpmi*, const char* command, char* reply, uint32_t size)
{
    g_mw.commands.push_back(command);
    // Copies at most size - 1 bytes and adds no NUL, so a terminated reply has to come from the
    // caller's side. The size must be at least 1.
    size_t n = std::min<size_t>(g_mw.reply.size(), size - 1);
    memcpy(reply, g_mw.reply.data(), n);
    return g_mw.status;
}

uint32_t FakeReceiveFile(KivIpmi*, uint8_t* buffer, uint8_t fileType, uint32_t size)
{
    memset(buffer, 'f', size);   // an answer that fills the whole buffer
    // Only the certificate type succeeds; the 11 for other types lets a test see the slot's status
    // passed through.
    return fileType == KCSPT_FILE_CERTIFICATE ? 0 : 11;
}

uint32_t FakeSetDebug()
{
    ++g_mw.debugCalls;
    return 0;
}

class Syscore : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_mw = FakeMiddleware{};
        // All slots start empty and four are filled, so a wrapper whose slot is not among them
        // meets a null operation.
        memset(&table, 0, sizeof table);
        table.slot[KIVIPMI_SLOT_KcsPtKivCheckMw].op = reinterpret_cast<KivIpmiSlotFn>(&FakeCheckMw);
        table.slot[KIVIPMI_SLOT_KcsPtKivProcessCmd].op =
            reinterpret_cast<KivIpmiSlotFn>(&FakeProcessCmd);
        table.slot[KIVIPMI_SLOT_KcsPtKivReceiveFile].op =
            reinterpret_cast<KivIpmiSlotFn>(&FakeReceiveFile);
        table.slot[KIVIPMI_SLOT_KcsPtSetDebug].op = reinterpret_cast<KivIpmiSlotFn>(&FakeSetDebug);
        g_pKivIpmi = &table;
    }
    // The plain TEST cases expect no table, so the pointer must not outlive the fixture.
    void TearDown() override { g_pKivIpmi = nullptr; }

    KivIpmi table;
};

TEST(FwcoreStatus, StartUpStatusesMapToAccessorCodes)
{
    struct Case {
        uint32_t kivIpmi;
        SyscoreStatus syscore;
    } cases[] = {
        {0, 0}, {2, 12}, {3, 23}, {4, 2}, {6, 20}, {7, 22}, {11, 11},
        {1, 1}, {5, 1}, {8, 1}, {9, 1}, {10, 1}, {12, 1}, {18, 1}, {0xFFFFFFFF, 1},
    };
    // Statuses 0, 2, 3, 4, 6, 7 and 11 have codes of their own, such as 4 to 2 and 3 to 23; the
    // others listed, up to 0xFFFFFFFF, fall back to 1.
    for (const Case& c : cases) {
        EXPECT_EQ(FwcoreMapStartStatus(c.kivIpmi), c.syscore) << c.kivIpmi;
    }
}

TEST(FwcoreStatus, UninitTwiceReleasesNothingTheSecondTime)
{
    EXPECT_EQ(FwcoreUninit(), SYSCORE_OK);
    EXPECT_EQ(FwcoreUninit(), SYSCORE_OK);
    EXPECT_EQ(g_pKivIpmi, nullptr);
    EXPECT_EQ(g_pKivIpmiParams, nullptr);
}

TEST_F(Syscore, MiddlewareAvailability)
{
    // The word is passed on as the controller gave it: 0 when the middleware is there, 1 when it
    // is not. The cases below expect 1 whenever no answer can be had.
    EXPECT_EQ(KivMwCheckAvail(), 0u);
    g_mw.available = 1;
    EXPECT_EQ(KivMwCheckAvail(), 1u);
    g_mw.available = 0;
    g_mw.status = KIVIPMI_KIV_NOT_READY;   // the question cannot be asked
    EXPECT_EQ(KivMwCheckAvail(), 1u);
    table.slot[KIVIPMI_SLOT_KcsPtKivCheckMw].op = nullptr;
    // Puts the status back to success, so the empty slot alone accounts for the answer.
    g_mw.status = 0;
    EXPECT_EQ(KivMwCheckAvail(), 1u);
    g_pKivIpmi = nullptr;
    EXPECT_EQ(KivMwCheckAvail(), 1u);
}

TEST_F(Syscore, MiddlewareSetter)
{
    g_mw.reply = "Object value modified successfully\r\n";
    // The last argument asks for quotes: true sends "30" in double quotes, false appends the value
    // bare after a blank.
    EXPECT_EQ(SyscoreMwSetValue("korvex config -g cfgKMSProfile -i 2 -o cfgKMSProfileTimeout",
                                "30", true),
              SYSCORE_OK);
    EXPECT_EQ(SyscoreMwSetValue("korvex config -g cfgSelLogging -o cfgSelLoggingEnable", "1",
                                false),
              SYSCORE_OK);
    EXPECT_EQ(g_mw.commands,
              (std::vector<std::string>{
                  "korvex config -g cfgKMSProfile -i 2 -o cfgKMSProfileTimeout \"30\"",
                  "korvex config -g cfgSelLogging -o cfgSelLoggingEnable 1"}));
    // The marker is recognised in the middle of the reply, but only with the blank after its
    // colon, as the next case shows.
    g_mw.reply = "text ERROR: Invalid object value\r\n";
    EXPECT_EQ(SyscoreMwSetValue("korvex config -g g -o o", "x", false), SYSCORE_BAD_ARGUMENT);
    g_mw.reply = "ERROR:without blank";
    EXPECT_EQ(SyscoreMwSetValue("korvex config -g g -o o", "x", false), SYSCORE_OK);
    // The reply is the one that just passed, so the failure comes from the status alone.
    g_mw.status = KIVIPMI_COMMAND_FAILED;
    EXPECT_EQ(SyscoreMwSetValue("korvex config -g g -o o", "x", false), SYSCORE_FAILED);
}

TEST_F(Syscore, MiddlewareSetterRefusesValuesThatWouldChangeTheCommand)
{
    // A value as long as the whole command buffer leaves no room for the command before it.
    std::string longValue(SYSCORE_MW_BUFFER_SIZE, 'v');
    // A quote, a backslash, a leading dash, two control characters and an overlong value: each
    // could end the quoting, read as an option, break the line or overflow the command.
    for (const char* value : {"a\"b", "a\\b", "-o cfgOther", "a\nb", "\x7f", longValue.c_str()}) {
        EXPECT_EQ(SyscoreMwSetValue("korvex config -g g -o o", value, true), SYSCORE_BAD_ARGUMENT)
            << value;
    }
    // The refusal comes before the slot is called, not after.
    EXPECT_TRUE(g_mw.commands.empty());
    // Blanks and a dash inside the value are fine once it is quoted.
    EXPECT_EQ(SyscoreMwSetValue("korvex config -g g -o o", "a b-c", true), SYSCORE_OK);
}

TEST_F(Syscore, MiddlewareGetter)
{
    char out[16];
    g_mw.reply = "42\r\n";
    EXPECT_EQ(SyscoreMwGetValue("korvex getconfig -g g -o o", out, sizeof out), SYSCORE_OK);
    EXPECT_STREQ(out, "42");
    // A reply shorter than the line end that is normally cut off reads as an empty text, still
    // with success.
    g_mw.reply = std::string("x");
    EXPECT_EQ(SyscoreMwGetValue("korvex getconfig -g g -o o", out, sizeof out), SYSCORE_OK);
    EXPECT_STREQ(out, "");
    memcpy(out, "untouched", 10);
    // Sixteen characters remain after the line end is cut and need seventeen bytes with the NUL,
    // one more than out has.
    g_mw.reply = std::string(16, 'z') + "\r\n";
    EXPECT_EQ(SyscoreMwGetValue("korvex getconfig -g g -o o", out, sizeof out), SYSCORE_NO_ROOM);
    EXPECT_STREQ(out, "untouched");
    g_mw.status = KIVIPMI_COMMAND_FAILED;
    EXPECT_EQ(SyscoreMwGetValue("korvex getconfig -g g -o o", out, sizeof out), SYSCORE_FAILED);
}

// An "ERROR: " answer where a value was asked is a failed read: nothing
// written, status 11, the answer in the trace.
TEST_F(Syscore, MiddlewareGetterTreatsAnErrorAnswerAsAFailedRead)
{
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogEnableTimestamps(0);
    // The marker at the start, after other text, and alone with no line end.
    for (const char* reply : {"ERROR: Invalid group name specified.\r\n", "1 ERROR: x\r\n", "ERROR: "}) {
        char out[64];
        memcpy(out, "untouched", 10);
        g_mw.reply = reply;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(SyscoreMwGetValue("korvex getconfig -g cfgLogging -o o", out, sizeof out), SYSCORE_FAILED) << reply;
        // The trace goes through stdio, so it must be flushed before the captured text is fetched.
        fflush(stdout);
        std::string trace = ::testing::internal::GetCapturedStdout();
        EXPECT_STREQ(out, "untouched");
        std::string text(reply);
        // Without a carriage return find gives npos and the whole reply is kept, which covers the
        // last case.
        text = text.substr(0, text.find('\r'));
        EXPECT_NE(trace.find(text), std::string::npos) << trace;
        EXPECT_NE(trace.find("korvex getconfig -g cfgLogging -o o"), std::string::npos) << trace;
    }
    // The trace settings are global and would otherwise carry over into later tests.
    TraceLogResetSettings();
    // Only the firmware's own form counts.
    char out[16];
    // No blank follows the colon, so this is an ordinary value and only its line end is removed.
    g_mw.reply = "ERROR:1\r\n";
    EXPECT_EQ(SyscoreMwGetValue("korvex getconfig -g g -o o", out, sizeof out), SYSCORE_OK);
    EXPECT_STREQ(out, "ERROR:1");
}

TEST_F(Syscore, PassThroughWrappersKeepWithinTheirBuffers)
{
    char reply[8];
    g_mw.reply = "a long answer";
    EXPECT_EQ(KivMwProcessCmd("korvex getsysinfo", reply, sizeof reply), 0u);
    // Seven characters and a NUL in eight bytes; the fake adds no terminator, so the wrapper has
    // to provide it.
    EXPECT_EQ(std::string(reply), "a long ");
    uint8_t file[4];
    EXPECT_EQ(KcsPtReceiveFile(file, KCSPT_FILE_CERTIFICATE, sizeof file), 0u);
    // The fake fills all the bytes it is offered, yet the last of the four must end up as a NUL,
    // leaving three letters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file)), "fff");
    EXPECT_EQ(KcsPtReceiveFile(file, KCSPT_FILE_KEYTAB, sizeof file), 11u);
    // The fixture leaves the send slot empty, which the wrapper reports as a failed command.
    EXPECT_EQ(KcsPtSendFile(file, KCSPT_FILE_CERTIFICATE, sizeof file), KIVIPMI_COMMAND_FAILED);
    EXPECT_EQ(KivMwSetDebug(), 0u);
    EXPECT_EQ(g_mw.debugCalls, 1u);
}

TEST(Tracelog, TheTraceLogCannotBeClearedFromHere)
{
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    TraceLogEnableTimestamps(0);
    ::testing::internal::CaptureStdout();
    // The refusal also trips an assertion whose text goes to standard output, hence the capture
    // around the call.
    EXPECT_EQ(TracelogClear(), SYSCORE_BAD_ARGUMENT);
    fflush(stdout);
    std::string text = ::testing::internal::GetCapturedStdout();
    TraceLogResetSettings();
    EXPECT_NE(text.find("** ASSERT FAILED"), std::string::npos);
}

}  // namespace
