// IPv6 alert destinations through slots 283 and 284.
#include <cstring>
#include <string>
#include <vector>

#include "family_fixture.h"

namespace families {
namespace {

// Drives the setter and the getter of a text destination through the interface table and judges
// them by the logged requests and by the text that comes back. A write goes out in blocks of at
// most 18 bytes, and block 0 carries a length byte. A read starts with block 0 and goes on only
// while that length calls for more. The log grows through a whole test, so it is cleared before
// the steps whose requests are counted.
class Ipv6AlertTest : public FamilyTest {
protected:
    // "length/data" of every block written.
    std::vector<std::string> Blocks() const { return Values("HBRIDGESetSystemInfoParameter", {"length", "data"}); }
    // "set selector/block selector/reply length" of every read.
    std::vector<std::string> Reads() const
    {
        return Values("HBRIDGEGetSystemInfoParameter", {"set", "block", "length"});
    }

    std::string Read(uint8_t destination, uint32_t status = 0)
    {
        char text[40];
        // The fill makes a missing terminator visible: memchr would then find no zero in the 40
        // bytes, and strnlen keeps the copy inside the buffer.
        std::memset(text, 'E', sizeof text);
        EXPECT_EQ(KIVIPMI_OP(T(), getPetIpv6AlertDest)(T(), destination, text), status);
        // On an expected failure the buffer is not looked at, so the empty result says nothing
        // about what the getter left there.
        if (status != 0) return {};
        EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
        return std::string(text, strnlen(text, sizeof text));
    }
};

using Blocks_t = std::vector<std::string>;

#define OP(name) KIVIPMI_OP(T(), name)

TEST_F(Ipv6AlertTest, TextsAreWrittenInBlocksOfTheirExactLength)
{
    // Block 0 puts 7 bytes before up to 11 characters: block number, destination, 00, the text
    // length plus 3, and three zeros. Later blocks put 2 bytes before up to 16 characters. The 39
    // characters of destination 3 split into 11 + 16 + 12, with length byte 39 + 3 = 2a and a last
    // block of 2 + 12 = 0e bytes.
    struct Case {
        uint8_t destination;
        std::string text;
        Blocks_t blocks;
    } cases[] = {
        {1, "fe80::1:2:3", {"12/0001000e000000" + HexOf("fe80::1:2:3")}},
        {2, "fe80::1:2:34", {"12/0002000f000000" + HexOf("fe80::1:2:3"), "03/0102" + HexOf("4")}},
        {3, "2001:0db8:0000:0000:0000:0000:0000:0001",
         {"12/0003002a000000" + HexOf("2001:0db8:0"), "12/0103" + HexOf("000:0000:0000:00"),
          "0e/0203" + HexOf("00:0000:0001")}},
        {4, "", {"07/00040003000000"}},
    };
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(OP(setPetIpv6AlertDest)(T(), c.destination, c.text.c_str()), 0u) << c.text;
        EXPECT_EQ(Blocks(), c.blocks) << c.text;
        for (const std::string& p : Values("HBRIDGESetSystemInfoParameter", {"param"})) EXPECT_EQ(p, "f0");
        ClearLog();
        EXPECT_EQ(Read(c.destination), c.text);
    }
    // Reading the 39 characters back: block 0 with 19, then 16 and 12
    // characters (plus the three bytes in front).
    ClearLog();
    EXPECT_EQ(Read(3), "2001:0db8:0000:0000:0000:0000:0000:0001");
    EXPECT_EQ(Reads(), (std::vector<std::string>{"00/03/13", "01/03/13", "02/03/0f"}));
    // An empty text is one request.
    ClearLog();
    EXPECT_EQ(Read(4), "");
    EXPECT_EQ(Reads().size(), 1u);
}

TEST_F(Ipv6AlertTest, ALengthByteBelowThreeIsAnEmptyText)
{
    for (const char* length : {"00", "01", "02"}) {
        // The key is decimal: 240 is the parameter logged as f0. Taking 3 from such a length would
        // go below zero, so the characters stored behind it must not come back.
        Seed("sysinfo.240.0.2", std::string("000200") + length + "000000" + HexOf("fe80::9"));
        ClearLog();
        EXPECT_EQ(Read(2), "") << length;
        EXPECT_EQ(Reads().size(), 1u);
    }
}

TEST_F(Ipv6AlertTest, TheOutputHoldsAtMost39Characters)
{
    std::string text(252, 'a');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    // 252 + 3 = ff is the largest value the length byte can hold. Block 0 and fifteen full blocks
    // take 11 + 240 characters, and the last one needs a 17th block.
    EXPECT_EQ(OP(setPetIpv6AlertDest)(T(), 1, text.c_str()), 0u);
    EXPECT_EQ(Blocks().size(), 17u);
    EXPECT_EQ(Blocks()[0].substr(0, 11), "12/000100ff");
    // The getter cuts the text to 39 characters plus the terminator and still reports success.
    EXPECT_EQ(Read(1), text.substr(0, 39));
    // A text the length byte cannot describe is refused.
    ClearLog();
    EXPECT_EQ(OP(setPetIpv6AlertDest)(T(), 1, (text + "x").c_str()), 4u);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(OP(setPetIpv6AlertDest)(T(), 1, nullptr), 4u);
    EXPECT_EQ(OP(getPetIpv6AlertDest)(T(), 1, nullptr), 4u);
}

TEST_F(Ipv6AlertTest, FailuresStopTheTransfer)
{
    // The second block refused: the first stays written.
    Fault("HBRIDGESetSystemInfoParameter", "cc=cc", 1, {"length=03"});
    std::string trace = Trace([&] { EXPECT_EQ(OP(setPetIpv6AlertDest)(T(), 2, "fe80::1:2:34"), 11u); });
    EXPECT_EQ(Blocks().size(), 2u);
    EXPECT_NE(trace.find("]: \nsetSysInfoParamType:\n\n"), std::string::npos);
    EXPECT_NE(trace.find("]: smstatus: 0\n"), std::string::npos);
    EXPECT_NE(trace.find("]: smstatus: 10cc\n"), std::string::npos);
    EXPECT_NE(trace.find("\nHBRIDGESetSystemInfoParameter Return Status: 0x10CC\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::setPetIpv6AlertDest Return Code: 11 -- Command failed\n\n"), std::string::npos);

    // The rule was used up above, so this write completes. It leaves 12 characters, one more than
    // block 0 holds, which forces the read of set 01 that fails next.
    ASSERT_EQ(OP(setPetIpv6AlertDest)(T(), 2, "fe80::1:2:34"), 0u);
    Fault("HBRIDGEGetSystemInfoParameter", "cc=c9", 1, {"set=01"});
    ClearLog();
    trace = Trace([&] { EXPECT_EQ(Read(2, 11), ""); });
    EXPECT_NE(trace.find("]: \ngetSysInfoParamType3:\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::getPetIpv6AlertDest Return Code: 11 -- Command failed\n\n"), std::string::npos);
}

}  // namespace
}  // namespace families
