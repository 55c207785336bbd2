// Texts and argument checks of the controller interface table that need no
// library behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kivipmi.h"

namespace {

// The rows sit on both edges of each range: 0x01 to 0x7E and 0x80 to 0xBE share a text each, while
// 0x7F and 0xBF fall between them. 0x1CC must not be cut to its low byte, or it would get the text
// of 0xCC. 0xFF has a wording of its own.
TEST(KivIpmiTexts, CompletionCodeRanges) {
    struct Case {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x00, "Command Completed Normally"},
        {0x01, "Device specific (OEM) completion code"},
        {0x7E, "Device specific (OEM) completion code"},
        {0x7F, "Unknown Completion Code"},
        {0x80, "Command Specific completion code"},
        {0xBE, "Command Specific completion code"},
        {0xBF, "Unknown Completion Code"},
        {0xC0, "Node Busy"},
        {0xC3, "Timeout while processing command"},
        {0xCC, "Invalid data field in Request"},
        {0xD6, "Parameter is illegal because, sub-function unavailable"},
        {0xD7, "Unknown Completion Code"},
        {0xFE, "Unknown Completion Code"},
        {0xFF, "Unknown Status Code"},
        {0x1CC, "Unknown Completion Code"},
    };
    for (const Case& c : cases) EXPECT_STREQ(getIpmiCompletionCodeStr(c.code), c.text) << std::hex << c.code;
}

TEST(KivIpmiTexts, StatusTexts) {
    EXPECT_STREQ(KivIpmiGetStatusStr(0), "Command successful");
    EXPECT_STREQ(KivIpmiGetStatusStr(3), "Loading of shared library failed");
    EXPECT_STREQ(KivIpmiGetStatusStr(11), "Command failed");
    EXPECT_STREQ(KivIpmiGetStatusStr(15), "Function failed");
    EXPECT_STREQ(KivIpmiGetStatusStr(17), "SD absent and/or SD write protected");
    EXPECT_STREQ(KivIpmiGetStatusStr(18), "Object Absent");
    // Codes without a row of their own share one text.
    EXPECT_STREQ(KivIpmiGetStatusStr(16), "Unknown status code");
    EXPECT_STREQ(KivIpmiGetStatusStr(19), "Unknown status code");
    EXPECT_STREQ(KivIpmiGetStatusStr(0xFFFFFFFF), "Unknown status code");
}

TEST(KivIpmiStartUp, NullArgumentsAndEmptyTables) {
    EXPECT_EQ(KivIpmiInit(nullptr, nullptr), 4u);
    EXPECT_EQ(KivIpmiUninit(nullptr), 4u);
    KivIpmi table;
    std::memset(&table, 0, sizeof table);
    EXPECT_EQ(KivIpmiUninit(&table), 0u);  // as after a failed start-up
    // The shutdown must leave no operation behind in the table.
    for (const KivIpmiSlot& s : table.slot) EXPECT_EQ(s.op, nullptr);
    EXPECT_EQ(loadTulo(nullptr), 4u);
    TuloTable tulo{};
    unloadTulo(&tulo);  // handle already clear: stays clear
    EXPECT_EQ(tulo.handle, nullptr);
    // No result is compared here; the test passes if the call returns.
    unloadTulo(nullptr);
}

TEST(KivIpmiStartUp, ChannelLookupsRefuseNullArguments) {
    // A marker value: a refused lookup must leave the caller's channel byte as it was.
    uint8_t ch = 0xEE;
    KivIpmiPrivateData priv{};
    EXPECT_EQ(getLanChanNumb(nullptr, &ch), 4u);
    EXPECT_EQ(getSerialChanNumb(&priv, nullptr), 4u);
    EXPECT_EQ(loadChanNumbers(nullptr), 4u);
    EXPECT_EQ(ch, 0xEE);
}

// Each call gets a null first argument, so the refusal has to come before anything is looked up
// through it. The buffer is valid wherever one is passed, which leaves that null as the only
// reason for the 4.
TEST(KivIpmiLan, OperationsRefuseNullArgumentsWithoutALibrary) {
    uint8_t buf[20] = {};
    EXPECT_EQ(getNicIpAddr(nullptr, buf), 4u);
    EXPECT_EQ(setNicGateway(nullptr, buf), 4u);
    EXPECT_EQ(getChanSecurityKey(nullptr, 1, buf), 4u);
    EXPECT_EQ(setChanSecurityKey(nullptr, 1, nullptr), 4u);
    EXPECT_EQ(getLanCfgParam(nullptr, 3, 0, 0, 4, buf), 4u);
    EXPECT_EQ(setLanCfgParam(nullptr, 3, 4, buf), 4u);
}

}  // namespace
