// System Info parameters and FRU product data through slots 0 to 3.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "family_fixture.h"

namespace families {
namespace {

// Built with an explicit length, so Byte(0) is a string of one zero character and survives
// concatenation.
std::string Byte(unsigned v) { return std::string(1, static_cast<char>(v)); }

// Tests seed parameters or the FRU product area, call an operation, then compare its output with
// the seed and the logged requests with the sets that text needs.
class SystemTest : public FamilyTest {
protected:
    // A string parameter as the host leaves it: set 0 holds the encoding, the
    // length (`declared`, the text's own length by default) and 14 bytes; the
    // later sets 16 bytes each.
    void SeedString(unsigned param, const std::string& text, unsigned encoding = 0, int declared = -1)
    {
        // The parameter number is decimal in the key but hex in the log: 197 here is c5 there.
        const std::string key = "sysinfo." + std::to_string(param) + ".";
        std::string set0 = Byte(0) + Byte(encoding) + Byte(declared < 0 ? text.size() : unsigned(declared)) +
                           text.substr(0, 14);
        // Selector, encoding, length and 14 characters make 17 bytes. Short texts are padded with
        // zeros so that a set has its full size.
        set0.resize(17, '\0');
        Seed(key + "0.0", HexOf(set0));
        // Set n starts at character 14 + 16 * (n - 1). A text of 30 ends with set 1, since set 2
        // would start at 30; a text of 31 needs set 2 for one character. Sets left by an earlier,
        // longer text are not removed.
        for (unsigned set = 1; 14 + 16 * (set - 1) < text.size(); ++set) {
            std::string data = Byte(set) + text.substr(14 + 16 * (set - 1), 16);
            data.resize(17, '\0');
            Seed(key + std::to_string(set) + ".0", HexOf(data));
        }
    }

    // The set selectors read of one parameter, in order.
    std::vector<std::string> SetsRead(const char* param)
    {
        std::vector<std::string> sets;
        for (const Call& c : Calls("HBRIDGEGetSystemInfoParameter")) {
            if (c["param"] != param) continue;
            // Checked here so that the tests need to compare nothing but the set selectors.
            EXPECT_EQ(c["revonly"], "00");
            EXPECT_EQ(c["block"], "00");
            sets.push_back(c["set"]);
        }
        return sets;
    }

    void SeedFru(const std::string& areaHex) { Seed("fru.0.product", areaHex); }

    std::string Reseller()
    {
        SysInfoRecord r;
        // The fill makes a missing terminator visible: byte 63 must have been set to zero by the
        // call, even for a short name.
        std::memset(&r, 0xEE, sizeof r);
        EXPECT_EQ(KIVIPMI_OP(T(), getSysInfo)(T(), &r), 0u);
        EXPECT_EQ(r.resellerName[63], '\0');
        return std::string(r.resellerName);
    }
};

using GetText = uint32_t (*)(KivIpmi*, uint32_t*, char*);

#define OP(name) KIVIPMI_OP(T(), name)

std::string Chars(size_t n)
{
    std::string s;
    // The alphabet's 26 letters do not line up with sets of 16, so a set read twice or out of
    // place changes the text.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST_F(SystemTest, StringParametersAreReadSetBySet)
{
    struct Case {
        const char* name;
        GetText get;
        unsigned param;
        const char* paramHex;
        size_t length;
        std::vector<std::string> sets;
        // What the caller gets, which is less than the stored length when the read is limited. 62
        // is 14 + 3 * 16, exactly sets 00 to 03; 254 is 14 + 15 * 16, exactly sets 00 to 0f, so
        // the 255th character is dropped.
        size_t textLength;
    } cases[] = {
        {"host name of 8", OP(getHostname), 2, "02", 8, {"00"}, 8},
        {"BIOS version of 14", OP(getBiosVersion), 1, "01", 14, {"00"}, 14},
        {"BIOS version of 30", OP(getBiosVersion), 1, "01", 30, {"00", "01"}, 30},
        {"BIOS version of 31", OP(getBiosVersion), 1, "01", 31, {"00", "01", "02"}, 31},
        // Operating-system names are read to 62 characters.
        {"OS name of 100", OP(getOsName), 4, "04", 100, {"00", "01", "02", "03"}, 62},
        {"OS name of 62", OP(getOsName), 4, "04", 62, {"00", "01", "02", "03"}, 62},
        // Set 15 is the last the buffer holds.
        {"host name of 255", OP(getHostname), 2, "02", 255,
         {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "0a", "0b", "0c", "0d", "0e", "0f"}, 254},
    };
    for (const Case& c : cases) {
        const std::string text = Chars(c.length);
        SeedString(c.param, text);
        ClearLog();
        uint32_t encoding = 7;
        char out[256];
        std::memset(out, 'E', sizeof out);
        EXPECT_EQ(c.get(T(), &encoding, out), 0u) << c.name;
        EXPECT_EQ(encoding, 0u);
        EXPECT_EQ(SetsRead(c.paramHex), c.sets) << c.name;
        EXPECT_EQ(std::string(out), text.substr(0, c.textLength)) << c.name;
        // 0x12 is 18: the parameter revision and the 17 bytes of a set.
        for (const Call& call : Calls("HBRIDGEGetSystemInfoParameter")) EXPECT_EQ(call["length"], "12");
    }
}

TEST_F(SystemTest, TheKivsLengthStaysInTheBufferOfALimitedRead)
{
    SeedString(4, Chars(100));
    uint32_t encoding = 7;
    char out[256];
    std::string trace = Trace([&] { EXPECT_EQ(OP(getOsName)(T(), &encoding, out), 0u); });
    // 0x64 is the stored length of 100, although the caller gets 62 characters.
    EXPECT_NE(trace.find("]: String Len = 0x64\n\n"), std::string::npos);
    // The dump shows the buffer's encoding and length bytes: 00 64.
    size_t dump = trace.find("getSysInfoParamType1 returned data:\n");
    // The next search starts at this position, so the test stops if the heading is absent.
    ASSERT_NE(dump, std::string::npos);
    EXPECT_NE(trace.find("00 64 61 62", dump), std::string::npos);
}

TEST_F(SystemTest, OtherEncodingsGiveTheLengthByteAndTheRawBytes)
{
    SeedString(1, "ab\xC3\xA9", 1);
    uint32_t encoding = 7;
    char out[256];
    EXPECT_EQ(OP(getBiosVersion)(T(), &encoding, out), 0u);
    EXPECT_EQ(encoding, 1u);
    // In this encoding the text is preceded by its length in bytes, 4, so callers must look at the
    // encoding before they use the buffer. The literal is split because "ab" would otherwise be
    // read as more hex digits of \x04.
    EXPECT_EQ(std::string(out, 5), "\x04" "ab\xC3\xA9");
    EXPECT_EQ(out[5], '\0');
    EXPECT_EQ(out[255], '\0');
}

TEST_F(SystemTest, ATextEndsAtItsLengthOrItsFirstZero)
{
    // The length says 5; the set holds more.
    SeedString(2, "kivhost-and-more", 0, 5);
    uint32_t encoding = 7;
    char out[256];
    EXPECT_EQ(OP(getHostname)(T(), &encoding, out), 0u);
    EXPECT_STREQ(out, "kivho");
    // Five characters fit in set 0, so the declared length, not the stored text, decides how many
    // sets are read.
    EXPECT_EQ(SetsRead("02"), (std::vector<std::string>{"00"}));
    // A length of 40 over a text of 3: what was returned, up to its zero.
    SeedString(2, "abc", 0, 40);
    EXPECT_EQ(OP(getHostname)(T(), &encoding, out), 0u);
    EXPECT_STREQ(out, "abc");
}

TEST_F(SystemTest, AFailedSetFailsTheRead)
{
    SeedString(1, Chars(40));
    // Forty characters take sets 00, 01 and 02, so the fault hits the last read, after two good
    // ones. The partial text is not reported as a success.
    Fault("HBRIDGEGetSystemInfoParameter", "cc=c9", 1, {"set=02"});
    uint32_t encoding = 7;
    char out[256];
    EXPECT_EQ(OP(getBiosVersion)(T(), &encoding, out), 11u);
    Fault("HBRIDGEGetSystemInfoParameter", "cc=c9", 1, {"set=00"});
    std::string trace = Trace([&] { EXPECT_EQ(OP(getHostname)(T(), &encoding, out), 11u); });
    EXPECT_NE(trace.find("\nHBRIDGEGetSystemInfoParameter IPMI Completion Code: 0x10C9 -- Parameter out of range\n\n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::getSysInfoParamType1 Return Code: 11 -- Command failed\n\n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::getHostname Return Code: 11 -- Command failed\n\n"), std::string::npos);
    EXPECT_EQ(OP(getOsName)(T(), nullptr, out), 4u);
    EXPECT_EQ(OP(getOsName)(T(), &encoding, nullptr), 4u);
}

TEST_F(SystemTest, SystemRecordGathersFruAndTheMakersParameters)
{
    SysInfoRecord r;
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_EQ(OP(getSysInfo)(T(), &r), 0u);
    EXPECT_STREQ(r.resellerName, "Kivsim");
    EXPECT_EQ(r.descriptionEncoding, 0);
    EXPECT_STREQ(r.description, "Simulated server");
    // The field has no room for a terminator, so it must be read with an explicit length, never as
    // a C string.
    EXPECT_EQ(std::string(r.serviceTag, 7), "SIM0001");   // seven characters, no terminator
    EXPECT_EQ(r.systemRevision, 0x01);

    auto fru = Calls("HBRIDGEReadFRUData");
    ASSERT_EQ(fru.size(), 1u);
    EXPECT_EQ(fru[0]["slave"], "20");
    EXPECT_EQ(fru[0]["channel"], "00");
    EXPECT_EQ(fru[0]["device"], "00");
    EXPECT_EQ(fru[0]["area"], "04");
    EXPECT_EQ(fru[0]["record"], "00");
    std::vector<std::string> reads;
    for (const Call& c : Calls("HBRIDGEGetSystemInfoParameter")) reads.push_back(c["param"] + "/" + c["length"]);
    // The 16-character description needs two sets of d1. The service tag asks for 9 bytes
    // (revision, count, seven characters) and the revision for 2. The order matters: a failure
    // leaves later fields unread.
    EXPECT_EQ(reads, (std::vector<std::string>{"d1/12", "d1/12", "c5/09", "f4/02"}));
}

TEST_F(SystemTest, ServiceTagTakesItsCountOfCharactersAtMostSeven)
{
    struct Case {
        // A count byte, then seven characters. Count 9 is cut to 7; count 3 takes ABC and ignores
        // the rest; a zero character ends the tag early even when the count is 7.
        const char* stored;
        std::string tag;
    } cases[] = {
        {"0741424344454647", "ABCDEFG"},
        {"0941424344454647", "ABCDEFG"},
        {"0341424344454647", std::string("ABC") + std::string(4, '\0')},
        {"0741420044454647", std::string("AB") + std::string(5, '\0')},
    };
    for (const Case& c : cases) {
        Seed("sysinfo.197.0.0", c.stored);
        SysInfoRecord r;
        // With this fill, the zeros expected after a short tag can only come from the call.
        std::memset(&r, 0xEE, sizeof r);
        EXPECT_EQ(OP(getSysInfo)(T(), &r), 0u);
        EXPECT_EQ(std::string(r.serviceTag, 7), c.tag) << c.stored;
    }
}

TEST_F(SystemTest, AnUnreadableRevisionIsFFAndNotAFailure)
{
    // Only parameter f4 fails, so the rest of the record is read as usual.
    Fault("HBRIDGEGetSystemInfoParameter", "cc=cb", 1, {"param=f4"});
    SysInfoRecord r;
    std::string trace = Trace([&] { EXPECT_EQ(OP(getSysInfo)(T(), &r), 0u); });
    EXPECT_EQ(r.systemRevision, 0xFF);
    EXPECT_NE(trace.find("\nSystem Revision returned error, setting revision number to default val\n\n"),
              std::string::npos);

    // The service tag failing fails the record; what was filled stays.
    Fault("HBRIDGEGetSystemInfoParameter", "cc=cb", 1, {"param=c5"});
    // Filled again so that the description checked below must come from this call. It is read
    // before the service tag and therefore survives the failure.
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_EQ(OP(getSysInfo)(T(), &r), 11u);
    EXPECT_STREQ(r.description, "Simulated server");
    EXPECT_EQ(OP(getSysInfo)(T(), nullptr), 4u);
}

TEST_F(SystemTest, FruManufacturerNameInEachEncoding)
{
    struct Case {
        // Version, length in units of 8 bytes, language, then the type/length byte: the top two
        // bits give the encoding, the low six the byte count. 83 is 6-bit packed, 3 bytes. In e1
        // d8 96 the lowest six bits come first: 21, 23, 2d, 25 hex, and adding 20 hex to each
        // gives "ACME".
        const char* area;
        std::string name;
    } cases[] = {
        {"0101 00 c4 41434d45", "ACME"},        // 8-bit text
        {"0101 00 83 e1d896 00", "ACME"},       // 6-bit packed: three bytes, four characters
        {"0101 00 41 21 000000", "12"},         // BCD plus, low nibble first
        {"0101 00 42 a9 cb 0000", "9 -."},
        {"0101 00 02 4142 0000", "AB"},         // binary, copied as it is
        {"0101 00 c0 00000000", ""},
        // A count beyond the area: only what the area holds.
        {"0101 00 c8 41424344", "ABCD"},
        {"0101 00 86 e1d896 00", "ACME    "},   // a last group completed with zeros
    };
    for (const Case& c : cases) {
        SeedFru(c.area);
        EXPECT_EQ(Reseller(), c.name) << c.area;
    }
}

TEST_F(SystemTest, ALongManufacturerNameIsCutTo63Characters)
{
    // 63 bytes of 8-bit text in an area of 9 x 8 bytes.
    std::string area = "0109 00 ff";
    // ff means 8-bit text with a count of 63, the largest the six-bit count can hold; it just fits
    // the field with its terminator.
    for (int i = 0; i < 63; ++i) area += "5a";
    // 72 bytes less 4 of header and 63 of name leave 5, at two hex digits a byte.
    area += std::string(2 * (72 - 4 - 63), '0');
    SeedFru(area);
    EXPECT_EQ(Reseller(), std::string(63, 'Z'));
    // 6-bit packed: 63 bytes would give 84 characters.
    area = "0109 00 bf";
    // Zero bits decode to spaces. 63 bytes hold 21 groups of three, four characters each, so 84
    // characters must be cut to 63.
    for (int i = 0; i < 63; ++i) area += "00";
    area += std::string(2 * (72 - 4 - 63), '0');
    SeedFru(area);
    EXPECT_EQ(Reseller(), std::string(63, ' '));
}

TEST_F(SystemTest, FruFailuresAndAnEmptyReply)
{
    // A missing reply still counts as success, with an empty name: Reseller checks for status 0.
    Fault("HBRIDGEReadFRUData", "noreply");
    EXPECT_EQ(Reseller(), "");

    // The call above also read the parameters, which would break the empty check at the end.
    ClearLog();
    // Four timeouts use up all the attempts, so the operation fails with 11. The test really
    // waits, at least four seconds in all.
    Fault("HBRIDGEReadFRUData", "timeout", 4);
    auto start = std::chrono::steady_clock::now();
    SysInfoRecord r;
    EXPECT_EQ(OP(getSysInfo)(T(), &r), 11u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(Calls("HBRIDGEReadFRUData").size(), 4u);
    // FRU data comes first, so its failure ends the gathering before a parameter is requested.
    EXPECT_TRUE(Calls("HBRIDGEGetSystemInfoParameter").empty());
}

}  // namespace
}  // namespace families
