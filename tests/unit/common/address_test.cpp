/*
 * Table-driven tests of the text checks for IPv4 and IPv6 addresses, domain names and e-mail
 * addresses, and of the two converters that write a parsed address to a caller's buffer. A row
 * pairs an input with the expected result, 1 for accepted and 0 for refused, and one loop per
 * table runs the function on each row. The converters are also checked for what they leave in the
 * buffer and for a buffer of the wrong size.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "strlib.h"
#include "trace_capture.h"

namespace {

// The text is borrowed, not copied, and may be null; strings built at run time must outlive the
// table that points to them.
struct Verdict {
    const char* text;
    uint32_t valid;
};

TEST(StrIsIpAddress, ExactlyFourDecimalFields)
{
    // Fields run from 0 to 255 with no sign, blank or line end around them. 1.2.3.4444444444 has a
    // last field beyond 32 bits, so a wrapped value must not pass for a valid one.
    const std::vector<Verdict> cases = {
        {"1.2.3.4", 1},
        {"0.0.0.0", 1},
        {"255.255.255.255", 1},
        {"001.002.003.004", 1},   // leading zeros are decimal
        {"10.0.0.09", 1},
        {"256.1.1.1", 0},
        {"1.2.3.256", 0},
        {"1.2.3.4.5", 0},
        {"1.2.3.1000", 0},
        {"1.2.3", 0},
        {"11.22.333", 0},         // three fields
        {"11.22.33.", 0},
        {"1..2.34", 0},           // empty field
        {".1.2.3", 0},
        {"1.2.3.4.", 0},
        {"0x1.2.3.4", 0},
        {"1.2.3.-4", 0},
        {" 1.2.3.4", 0},
        {"1.2.3.4 ", 0},
        {"1.2.3.4\n", 0},
        {"1.2.3.\xB4", 0},
        {"1234.1.1.1", 0},
        {"1.2.3.4444444444", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrIsIpAddress(c.text), c.valid) << (c.text ? c.text : "(null)");
    }
}

TEST(StrToIpAddress, FourPiecesIntoFourBytes)
{
    std::array<uint8_t, 4> out{};
    EXPECT_EQ(StrToIpAddress("10.0.0.1", out.data(), 4), 1u);
    EXPECT_EQ(out, (std::array<uint8_t, 4>{10, 0, 0, 1}));
    EXPECT_EQ(StrToIpAddress("192.168.1.254", out.data(), 4), 1u);
    EXPECT_EQ(out, (std::array<uint8_t, 4>{192, 168, 1, 254}));

    // The nines show partial writes: if fields were stored as they are parsed, the text 1.2.3
    // would leave 1, 2, 3, 9 behind.
    out = {9, 9, 9, 9};
    for (const char* text : {"1..2.34", ".1.2.3", "1.2.3.", "1.2.3", "1.2.3.4.5", "1.2.3.1000", ""}) {
        EXPECT_EQ(StrToIpAddress(text, out.data(), 4), 0u) << text;
    }
    EXPECT_EQ(out, (std::array<uint8_t, 4>{9, 9, 9, 9}));  // untouched on failure

    // The size must be exactly 4: a roomier buffer of 6 bytes is refused as well. The three calls
    // share one trace, so the check after them does not tell which one logged.
    std::array<uint8_t, 6> six{};
    const std::string trace = CaptureTrace([&] {
        EXPECT_EQ(StrToIpAddress("10.0.0.1", six.data(), 6), 0u);
        EXPECT_EQ(StrToIpAddress(nullptr, six.data(), 4), 0u);
        EXPECT_EQ(StrToIpAddress("10.0.0.1", nullptr, 4), 0u);
    });
    EXPECT_TRUE(HasAssertLine(trace, "strlib.cpp"));
}

TEST(StrIsValidDomainName, Rules)
{
    // A name needs a letter and a dot, no empty label and no leading hyphen. The underscore is
    // 0x5F, above '@' at 0x40, while '/' at 0x2F lies between the dot and the digits and is
    // refused.
    const std::vector<Verdict> cases = {
        {"a.b", 1},
        {"a-b.c", 1},
        {"a_b.c", 1},            // above '@': not restricted
        {"kiv1.example.com", 1},
        {"1.2.3.4", 0},          // no letter
        {"ab", 0},               // no dot
        {"a..b", 0},
        {"-a.b", 0},
        {".a.b", 0},
        {"a b.c", 0},
        {"a@b.c", 0},
        {"a/b.c", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrIsValidDomainName(c.text), c.valid) << (c.text ? c.text : "(null)");
    }
}

TEST(StrIsValidEmailAddress, Rules)
{
    // The length limit is 128 characters: 64 + 1 + 60 + 3 = 128 passes, one more 'b' gives 129 and
    // fails.
    const std::string local(64, 'a');
    const std::string at128 = local + "@" + std::string(60, 'b') + ".cc";
    const std::string at129 = local + "@" + std::string(61, 'b') + ".cc";
    ASSERT_EQ(at128.size(), 128u);
    // Unlike a domain name, the part after '@' needs no dot, so a@b passes. A line end refuses the
    // text even where a valid address stands before it.
    const std::vector<Verdict> cases = {
        {"admin@example.com", 1},
        {"X@Y.Z", 1},
        {"a.b_c-d@e-f.g", 1},
        {"a@b", 1},
        {at128.c_str(), 1},
        {at129.c_str(), 0},
        {"admin", 0},
        {"admin@", 0},
        {".admin@example.com", 0},
        {"admin.@example.com", 0},
        {"admin@example.com.", 0},
        {"admin@-example.com", 0},
        {"a@@b.c", 0},
        {"a@b@c.d", 0},
        {"@a@b.c", 0},           // no local part
        {"@", 0},
        {"a b@c.d", 0},
        {"a@c.d ", 0},
        {"a@c.d\nrcpt@evil.example", 0},
        {"a\xE9@c.d", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrIsValidEmailAddress(c.text), c.valid) << (c.text ? c.text : "(null)");
    }
}

TEST(StrExtractAddrFields, Expansion)
{
    char out[STR_IPV6_EXPANDED_SIZE];
    struct Case {
        const char* text;
        const char* expanded;   // null: refused
    };
    // The gap fills up to eight groups: 1::2:3 names three, so it stands for five zero groups.
    // Extra leading zeros are dropped, so 00001 passes where the five significant digits of 12345
    // do not, and letters come out in lower case.
    const std::vector<Case> cases = {
        {"::2", "0000:0000:0000:0000:0000:0000:0000:0002"},
        {"2001:db8::1", "2001:0db8:0000:0000:0000:0000:0000:0001"},
        {"1:2:3:4:5:6:7:8", "0001:0002:0003:0004:0005:0006:0007:0008"},
        {"ABCD:0:0:0:0:0:0:FFFF", "abcd:0000:0000:0000:0000:0000:0000:ffff"},
        {"1::2:3", "0001:0000:0000:0000:0000:0000:0002:0003"},
        {"1:2:3:4:5:6::7", "0001:0002:0003:0004:0005:0006:0000:0007"},
        {"00001::1", "0001:0000:0000:0000:0000:0000:0000:0001"},
        {"::", nullptr},
        {"1::", nullptr},
        {"1:::2", nullptr},
        {"1::2::3", nullptr},
        {"12345::1", nullptr},
        {"1:2:3:4:5:6:7", nullptr},
        {"1:2:3:4:5:6:7:8:9", nullptr},
        {"1:2:3:4:5:6:7::8", nullptr},     // the gap must stand for a group
        {"1:2:3:4:5:6:7:8::9", nullptr},
        {":1:2:3:4:5:6:7", nullptr},
        {":1::2", nullptr},
        {"1::2:", nullptr},
        {"1:2:3:4:5:6:7:8:", nullptr},
        {"1.2.3.4", nullptr},
        {"g::1", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const uint32_t r = StrExtractAddrFields(c.text, out);
        EXPECT_EQ(r, c.expanded != nullptr ? 1u : 0u) << (c.text ? c.text : "(null)");
        // The buffer is shared by the rows, so after a refusal it may still hold an earlier row's
        // text and is not compared.
        if (r == 1 && c.expanded != nullptr) {
            EXPECT_STREQ(out, c.expanded);
        }
    }
    // Eight groups of 4 digits and 7 colons make 39 characters, which leaves no room here for the
    // terminator.
    char small[39];
    EXPECT_EQ(StrExtractAddrFields("::2", small, sizeof small), 0u);
}

TEST(StrIsValidIPv6Address, UsableKivAddresses)
{
    // Loopback is refused in both spellings, and so are addresses from fe80 up to feff and ff02,
    // while fe7f just below passes. The 41-character row is refused for its length, since the
    // converter accepts extra leading zeros such as 00001.
    const std::vector<Verdict> cases = {
        {"::2", 1},
        {"2001:db8::1", 1},
        {"0:0:0:0:0:0:0:0", 1},     // only the exact text "::" is refused
        {"fe7f::1", 1},
        {"::", 0},
        {"::1", 0},
        {"0:0:0:0:0:0:0:1", 0},
        {"fe80::1", 0},
        {"fec0::1", 0},
        {"feff::1", 0},
        {"ff02::1", 0},
        {"1:2:3:4:5:6:7", 0},
        {"1::", 0},
        {"1:::2", 0},
        {"1::2::3", 0},
        {"12345::1", 0},
        {"2001:0db8:0000:0000:0000:0000:0000:000001", 0},  // 41 characters
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrIsValidIPv6Address(c.text), c.valid) << (c.text ? c.text : "(null)");
    }
}

}  // namespace
