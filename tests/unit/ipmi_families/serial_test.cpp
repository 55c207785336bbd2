// Serial channel access and Serial/Modem parameters through slots 30, 31,
// 70 to 75 and 78 to 89.
#include <string>
#include <vector>

#include "family_fixture.h"

namespace families {
namespace {

// Checks the serial operations as read-modify-write steps on a few packed parameter bytes: each
// test seeds a parameter, calls the table and compares the logged writes. Seed keys give the
// parameter in decimal and the log gives it in hex, so 29 and 1d are the same one. Terminal
// switches and the privilege limit take two writes in a fixed order, and a failure of the first
// must suppress the second. Several tests let calls build on the value left by the call before, so
// their order matters.
class SerialTest : public FamilyTest {
protected:
    // The data written to a parameter, in order (all on the serial channel).
    std::vector<std::string> Written(const char* param) const
    {
        // Runs on every call of Written, so each comparison of data also proves that all logged
        // writes went to channel 2.
        for (const std::string& ch : Values("HBRIDGESetSerialConfigurationParameter", {"channel"}))
            EXPECT_EQ(ch, "02");
        return FamilyTest::Written("HBRIDGESetSerialConfigurationParameter", param);
    }
};

// Gives the table entry without calling it, so the case tables below can keep it as a SetState or
// GetState pointer. It expands to T() and thus works only inside a fixture member.
#define OP(name) KIVIPMI_OP(T(), name)

using SetState = uint32_t (*)(KivIpmi*, int32_t);
using GetState = uint32_t (*)(KivIpmi*, uint32_t*);

TEST_F(SerialTest, TerminalSwitchesAreWrittenTwiceAroundTheChangingBit)
{
    // Both writes carry the new value, the first with bit 6 set and the second with it clear: echo
    // on turns 20 into 22, sent as 62 and then 22. Echo is bit 1, handshake bit 0, line editing
    // bit 5. Backspace is the two-bit field 3:2, where on means 01, so 08 becomes 04 and not 0c.
    // Off clears both bits, turning 2d into 21. A state other than 1 switches off.
    struct Case {
        const char* name;
        SetState set;
        int32_t state;
        const char* stored;
        std::vector<std::string> writes;
    } cases[] = {
        {"echo on", OP(setSerialEchoCtrlState), 1, "2011", {"6211", "2211"}},
        {"echo off", OP(setSerialEchoCtrlState), 0, "2211", {"6011", "2011"}},
        {"backspace off", OP(setSerialDelBkspState), 0, "2d11", {"6111", "2111"}},
        {"backspace on", OP(setSerialDelBkspState), 1, "0811", {"4411", "0411"}},
        {"handshake on", OP(setSerialHandshakeState), 1, "0011", {"4111", "0111"}},
        {"line editing, state 2", OP(setSerialLineEditState), 2, "2011", {"4011", "0011"}},
    };
    for (const Case& c : cases) {
        Seed("serial.2.29.0", c.stored);
        ClearLog();
        EXPECT_EQ(c.set(T(), c.state), 0u) << c.name;
        EXPECT_EQ(Written("1d"), c.writes) << c.name;
        auto reads = Calls("HBRIDGEGetSerialConfigurationParameter");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0]["param"], "1d");
        // The parameter has 2 bytes, and the reply has one more in front.
        EXPECT_EQ(reads[0]["length"], "03");
        EXPECT_EQ(reads[0]["set"], "00");
        EXPECT_EQ(reads[0]["block"], "00");
    }
}

TEST_F(SerialTest, TerminalSwitchesRead)
{
    // 27 is 0010 0111: bits 5, 1 and 0 are set and field 3:2 is 01, so all four are on. 48 has bit
    // 6 set and field 3:2 at 10, and neither counts as a switch being on.
    struct Case {
        const char* stored;
        uint32_t echo, handshake, lineEdit, backspace;
    } cases[] = {
        {"2711", 1, 1, 1, 1},
        {"2d11", 0, 1, 1, 0},   // delete control 11b is not backspace
        {"4811", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Seed("serial.2.29.0", c.stored);
        const std::pair<GetState, uint32_t> gets[] = {{OP(getSerialEchoCtrlState), c.echo},
                                                      {OP(getSerialHandshakeState), c.handshake},
                                                      {OP(getSerialLineEditState), c.lineEdit},
                                                      {OP(getSerialDelBkspState), c.backspace}};
        for (const auto& [get, want] : gets) {
            uint32_t v = 7;
            EXPECT_EQ(get(T(), &v), 0u);
            EXPECT_EQ(v, want) << c.stored;
        }
    }
}

TEST_F(SerialTest, ATerminalSwitchStopsAtTheFirstFailure)
{
    // The rule hits the first of the two writes, so the one with bit 6 clear must not follow.
    Fault("HBRIDGESetSerialConfigurationParameter", "cc=cc");
    EXPECT_EQ(OP(setSerialEchoCtrlState)(T(), 1), 11u);
    EXPECT_EQ(Written("1d").size(), 1u);

    ClearLog();
    // Refusing the read leaves nothing to modify. The trace then shows two return codes, one from
    // the inner parameter read and one from the setter that passes it on.
    Fault("HBRIDGEGetSerialConfigurationParameter", "cc=80");
    std::string trace = Trace([&] { EXPECT_EQ(OP(setSerialHandshakeState)(T(), 1), 11u); });
    EXPECT_TRUE(Written("1d").empty());
    EXPECT_NE(trace.find("\nHBRIDGEGetSerialConfigurationParameter IPMI Completion Code: 0x1080 -- "
                         "Command Specific completion code\n\n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::getSerialCfgParam Return Code: 11 -- Command failed\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::setSerialHandshakeState Return Code: 11 -- Command failed\n\n"),
              std::string::npos);
}

TEST_F(SerialTest, NewlineSequencesKeepTheOtherNibble)
{
    // The second byte holds the output sequence in its upper half and the input sequence in its
    // lower half. The calls build on each other: 15, 25, 21, 31, 32. The first byte, 27, must stay
    // as it is throughout.
    Seed("serial.2.29.0", "2715");
    EXPECT_EQ(OP(setSerialNewLineSeq)(T(), 2), 0u);
    EXPECT_EQ(Written("1d").back(), "2725");
    EXPECT_EQ(OP(setSerialInputNewLineSeq)(T(), 1), 0u);
    EXPECT_EQ(Written("1d").back(), "2721");
    EXPECT_EQ(OP(setSerialNewLineSeq)(T(), 0x13), 0u);   // masked to the 4-bit field
    EXPECT_EQ(Written("1d").back(), "2731");
    EXPECT_EQ(OP(setSerialInputNewLineSeq)(T(), 0xF2), 0u);
    EXPECT_EQ(Written("1d").back(), "2732");
    uint32_t out = 0, in = 0;
    EXPECT_EQ(OP(getSerialNewLineSeq)(T(), &out), 0u);
    EXPECT_EQ(OP(getSerialInputNewLineSeq)(T(), &in), 0u);
    EXPECT_EQ(out, 3u);
    EXPECT_EQ(in, 2u);
}

TEST_F(SerialTest, FlowControlStaysInPlace)
{
    Seed("serial.2.7.0", "5f0a");
    uint32_t flow = 0;
    EXPECT_EQ(OP(getSerialFlowCtrl)(T(), &flow), 0u);
    // The value is bits 7:6 left in position, so 5f gives 40 and not 1. The setter takes the same
    // form, which lets a value that was read be written back unshifted.
    EXPECT_EQ(flow, 0x40u);
    // The low six bits are kept: 5f becomes 1f + 80 = 9f.
    EXPECT_EQ(OP(setSerialFlowCtrl)(T(), 0x80), 0u);
    EXPECT_EQ(Written("07").back(), "9f0a");
    EXPECT_EQ(OP(setSerialFlowCtrl)(T(), 0x7F), 0u);   // only bits 7:6 are flow control
    EXPECT_EQ(Written("07").back(), "5f0a");
}

TEST_F(SerialTest, BitRates)
{
    Seed("serial.2.7.0", "40f6");
    EXPECT_EQ(OP(setSerialBaudRate)(T(), 19200), 0u);
    EXPECT_EQ(Written("07").back(), "4007");   // the whole byte 1, byte 0 kept

    ClearLog();
    EXPECT_EQ(OP(setSerialBaudRate)(T(), 300), 4u);
    // The rate is checked only after the parameter has been read, so a refused rate still costs
    // one read. The count has to be taken before the next call adds its own.
    EXPECT_EQ(Calls("HBRIDGEGetSerialConfigurationParameter").size(), 1u);
    EXPECT_TRUE(Written("07").empty());
    EXPECT_EQ(OP(setSerialBaudRate)(T(), 0), 4u);   // rate 0 is for serial over LAN only

    // Only the low half of byte 1 selects the rate: 3a reads as a, which is 115200. Codes without
    // a rate, such as 5 and 0, give status 13, and the output is not compared then.
    struct Case {
        const char* stored;
        uint32_t status;
        uint32_t rate;
    } cases[] = {{"003a", 0, 115200}, {"0006", 0, 9600}, {"0008", 0, 38400}, {"0005", 13, 0}, {"0000", 13, 0}};
    for (const Case& c : cases) {
        Seed("serial.2.7.0", c.stored);
        uint32_t rate = 0;
        EXPECT_EQ(OP(getSerialBaudRate)(T(), &rate), c.status) << c.stored;
        if (c.status == 0) {
            EXPECT_EQ(rate, c.rate) << c.stored;
        }
    }
}

TEST_F(SerialTest, ConnectionMode)
{
    // The mode is bits 2:0, so fc reads as 4. A field that is none of the known modes, such as 5
    // or 0, gives status 12.
    struct Case {
        const char* stored;
        uint32_t status;
        uint32_t mode;
    } cases[] = {{"04", 0, 4}, {"01", 0, 1}, {"fc", 0, 4}, {"05", 12, 0}, {"00", 12, 0}};
    for (const Case& c : cases) {
        Seed("serial.2.3.0", c.stored);
        uint32_t mode = 0;
        EXPECT_EQ(OP(getSerialConnectMode)(T(), &mode), c.status) << c.stored;
        if (c.status == 0) {
            EXPECT_EQ(mode, c.mode) << c.stored;
        }
    }
    // Seeded again because the loop ended with 00. The five upper bits, f8, must survive both
    // writes: f8 + 1 = f9, then 0c is cut to 4 and gives fc.
    Seed("serial.2.3.0", "fc");
    EXPECT_EQ(OP(setSerialConnectMode)(T(), 1), 0u);
    EXPECT_EQ(Written("03").back(), "f9");
    EXPECT_EQ(OP(setSerialConnectMode)(T(), 0x0C), 0u);   // masked to bits 2:0
    EXPECT_EQ(Written("03").back(), "fc");
    EXPECT_EQ(Calls("HBRIDGEGetSerialConfigurationParameter")[0]["length"], "02");
}

TEST_F(SerialTest, ChannelPrivilegeLimitGoesToBothSettings)
{
    // The top two bits of e2 must not be sent back, so the access byte goes out as 22. The limit 4
    // is sent as 44 for the non-volatile and 84 for the volatile setting.
    Seed("chan.2.access.nv", "e204");
    std::string trace = Trace([&] { EXPECT_EQ(OP(setSerialChanPrivLimit)(T(), 4), 0u); });
    auto reads = Calls("HBRIDGEGetChannelAccessInfo");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]["channel"], "02");
    EXPECT_EQ(reads[0]["access"], "40");
    auto sets = Calls("HBRIDGESetChannelAccessInfo");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]["access"], "22");
    EXPECT_EQ(sets[0]["privilege"], "44");
    EXPECT_EQ(sets[1]["access"], "22");
    EXPECT_EQ(sets[1]["privilege"], "84");
    EXPECT_NE(trace.find("\nHBRIDGESetChannelAccessInfo:\naccessChannelNumber: 0x02 \nchannelDataByte: 0x22 "
                         "\nchannelLimits: 0x44 \n\n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nHBRIDGEGetChannelAccessInfo:\naccessChannelNumber: 0x02\nchannelData: 0x40\n\n"),
              std::string::npos);
    uint32_t limit = 0;
    EXPECT_EQ(OP(getSerialChanPrivLimit)(T(), &limit), 0u);
    EXPECT_EQ(limit, 4u);
    // The stored non-volatile access byte differs from this 02, so a copy of it into the volatile
    // settings would show here.
    EXPECT_EQ(Stored("chan.2.access.v"), "0204");   // the volatile access settings untouched

    // Limit 0, or one whose 4-bit field is 0: refused, nothing sent.
    ClearLog();
    EXPECT_EQ(OP(setSerialChanPrivLimit)(T(), 0), 4u);
    EXPECT_EQ(OP(setSerialChanPrivLimit)(T(), 0x10), 4u);
    EXPECT_TRUE(Calls().empty());

    // The second write is sent only after the first took; its failure leaves
    // the first in effect.
    Fault("HBRIDGESetChannelAccessInfo", "cc=cc", 1, {"privilege=83"});
    EXPECT_EQ(OP(setSerialChanPrivLimit)(T(), 3), 11u);
    EXPECT_EQ(Calls("HBRIDGESetChannelAccessInfo").size(), 2u);
    EXPECT_EQ(OP(getSerialChanPrivLimit)(T(), &limit), 0u);
    EXPECT_EQ(limit, 3u);
    ClearLog();
    // Without a match the rule takes the first write, and the second is never sent.
    Fault("HBRIDGESetChannelAccessInfo", "cc=cc");
    EXPECT_EQ(OP(setSerialChanPrivLimit)(T(), 2), 11u);
    EXPECT_EQ(Calls("HBRIDGESetChannelAccessInfo").size(), 1u);
}

TEST_F(SerialTest, WithoutASerialChannelTheRequestsFail)
{
    // Without its info record the serial channel cannot be found. The request is still sent, with
    // channel 00, and it is the answer to it that fails.
    Unseed("chan.2.info");
    uint32_t rate = 0;
    EXPECT_EQ(OP(getSerialBaudRate)(T(), &rate), 11u);
    auto reads = Calls("HBRIDGEGetSerialConfigurationParameter");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]["channel"], "00");
}

TEST_F(SerialTest, NullOutputsSendNothing)
{
    const GetState gets[] = {OP(getSerialChanPrivLimit),   OP(getSerialEchoCtrlState), OP(getSerialHandshakeState),
                             OP(getSerialLineEditState),   OP(getSerialBaudRate),      OP(getSerialConnectMode),
                             OP(getSerialDelBkspState),    OP(getSerialFlowCtrl),      OP(getSerialInputNewLineSeq),
                             OP(getSerialNewLineSeq)};
    // The null check comes before any request, as the empty log at the end proves; a null table is
    // refused in the same way.
    for (GetState get : gets) EXPECT_EQ(get(T(), nullptr), 4u);
    EXPECT_EQ(OP(setSerialEchoCtrlState)(nullptr, 1), 4u);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace families
