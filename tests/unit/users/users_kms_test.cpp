// The key-management profile accessors over a fake pass-through slot: the
// command lines they send and how they read the firmware's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kivext.h"
#include "kivipmi.h"
#include "kmsprofile.h"
#include "syscore.h"

namespace {

// The fake's script and log. The test fills in status and replies beforehand and reads commands
// afterwards; FakeProcessCmd is the only writer of the log.
struct FakeMiddleware {
    uint32_t status = 0;
    std::vector<std::string> replies;   // one per command; the last one repeats
    std::vector<std::string> commands;
};
// Global because the fake is installed as a plain function pointer and has no other way to reach
// its script.
FakeMiddleware g_mw;

uint32_t FakeProcessCmd(KivIpmi*, const char* command, char* reply, uint32_t size)
{
    // The number of commands logged so far picks the reply, so this must run before the push_back.
    // With two replies, calls one, two and three get replies 0, 1 and 1. Clearing the log also
    // rewinds the script.
    const std::string& r = g_mw.replies.at(std::min(g_mw.commands.size(), g_mw.replies.size() - 1));
    g_mw.commands.push_back(command);
    // Zeroing first and copying at most size - 1 bytes keeps the reply terminated, even when a
    // long one is cut.
    std::memset(reply, 0, size);
    std::memcpy(reply, r.data(), std::min<size_t>(r.size(), size - 1));
    return g_mw.status;
}

class Kms : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_mw = FakeMiddleware{};
        g_mw.replies = {"Object value modified successfully\r\n"};
        // With every other slot zero, only the pass-through command is available to the accessors.
        std::memset(&table, 0, sizeof table);
        table.slot[KIVIPMI_SLOT_KcsPtKivProcessCmd].op = reinterpret_cast<KivIpmiSlotFn>(&FakeProcessCmd);
        g_pKivIpmi = &table;
    }
    void TearDown() override
    {
        g_pKivIpmi = nullptr;
        // The device group test changes this global, so it is put back for whichever test runs
        // next.
        kivTypeCode = 0;
    }
    KivIpmi table;
};

TEST_F(Kms, SettersSendOneQuotedArgument)
{
    ASSERT_EQ(KMSProfileSetPortNumber(1, "5696"), 0u);
    ASSERT_EQ(KMSProfileSetTimeout(2, "-300"), 0u);   // a negative decimal number passes
    EXPECT_EQ(g_mw.commands, (std::vector<std::string>{
                                 "korvex config -g cfgKMSProfile -i 1 -o cfgKMSProfilePortNumber \"5696\"",
                                 "korvex config -g cfgKMSProfile -i 2 -o cfgKMSProfileTimeout \"-300\""}));
    // Emptied so that the check below proves the three refused values were never sent.
    g_mw.commands.clear();
    // A leading dash passes only in front of a number, and a quote inside the value would end the
    // quoted argument early.
    EXPECT_EQ(KMSProfileSetIPAddress(1, "-x"), 2u);
    EXPECT_EQ(KMSProfileSetIPAddress(1, "a\"b"), 2u);
    EXPECT_EQ(KMSProfileSetDevGroup(1, std::string(600, 'g').c_str()), 2u);
    EXPECT_TRUE(g_mw.commands.empty());
    // The status is still 0 here, so the setter can only learn of the refusal from the reply text.
    g_mw.replies = {"ERROR: The specified object value is not valid.\r\n"};
    EXPECT_EQ(KMSProfileSetDevGroup(1, "g"), 2u);
    EXPECT_EQ(g_mw.commands.at(0), "korvex config -g cfgKMSProfile -i 1 -o cfgKMSProfileDeviceGroup \"g\"");
    // The reply is still the ERROR text that gave 2; a failed status takes precedence and gives
    // 11.
    g_mw.status = KIVIPMI_COMMAND_FAILED;
    EXPECT_EQ(KMSProfileSetDevGroup(1, "g"), 11u);
}

TEST_F(Kms, GettersCutTheLineEndAndRefuseErrorTexts)
{
    char out[64] = {};
    g_mw.replies = {"abc\r\n"};
    ASSERT_EQ(KMSProfileGetIPAddress(3, out, sizeof out), 0u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(g_mw.commands.at(0), "korvex getconfig -g cfgKMSProfile -i 3 -o cfgKMSProfileIPAddress");
    // "abc" and its NUL need 4 bytes, so a buffer of 3 is refused with 10.
    EXPECT_EQ(KMSProfileGetPortNumber(3, out, 3), 10u);
    g_mw.replies = {"ERROR: Unable to perform requested operation.\r\n"};
    EXPECT_EQ(KMSProfileGetTimeout(3, out, sizeof out), 11u);
    // The script still answers with an error, yet this succeeds: the index is formatted from the
    // argument.
    ASSERT_EQ(KMSProfileGetIndex(2, out, sizeof out), 0u);
    EXPECT_STREQ(out, "2");
}

TEST_F(Kms, DeviceGroupFallsBackByControllerType)
{
    struct Case {
        uint16_t type;
        const char* second;
    } cases[] = {{0x81, "cfgDevGroup"}, {0x01, "cfgKMSProfileDevGroup"}};
    for (const Case& c : cases) {
        kivTypeCode = c.type;
        // Also rewinds the replies, so each controller type sees the refusal first and "grp7"
        // second.
        g_mw.commands.clear();
        g_mw.replies = {"ERROR: Invalid object name specified.\r\n", "grp7\r\n"};
        char out[32] = {};
        ASSERT_EQ(KMSProfileGetDevGroup(4, out, sizeof out), 0u);
        EXPECT_STREQ(out, "grp7");
        EXPECT_EQ(g_mw.commands, (std::vector<std::string>{
                                     "korvex getconfig -g cfgKMSProfile -i 4 -o cfgKMSProfileDeviceGroup",
                                     std::string("korvex getconfig -g cfgKMSProfile -i 4 -o ") + c.second}));
    }
    // A known object is asked once; no third attempt after a second refusal.
    g_mw.commands.clear();
    g_mw.replies = {"dg\r\n"};
    char out[32] = {};
    ASSERT_EQ(KMSProfileGetDevGroup(1, out, sizeof out), 0u);
    EXPECT_STREQ(out, "dg");
    EXPECT_EQ(g_mw.commands.size(), 1u);
    g_mw.commands.clear();
    // The single reply repeats, so both object names are refused and the result is 11.
    g_mw.replies = {"ERROR: Invalid object name specified.\r\n"};
    EXPECT_EQ(KMSProfileGetDevGroup(1, out, sizeof out), 11u);
    EXPECT_EQ(g_mw.commands.size(), 2u);
}

}  // namespace
