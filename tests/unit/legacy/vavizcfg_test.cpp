// The legacy configuration helpers on their own: the client-side value
// checks, the MD5 form of passwords, the setoid escapes, the parsers of the
// controller's answers and the removal of secret lines from a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "proc.hpp"
#include "vavizcfg.h"

namespace {

// Each row gives a type code and a value to verifyDataSize. A null message means the value must be
// accepted with 0; otherwise the call must return 1 and write exactly that text.
TEST(LegacyCfgValues, ChecksByTypeCode)
{
    // The longest string type 0xb1 takes. It is a named object because the table keeps only its
    // c_str() pointer, which must stay valid through the loop.
    const std::string long254(254, 'x');
    struct Case {
        uint8_t type;
        const char* value;
        const char* message;   // nullptr: accepted
    };
    // Too few dots gives the format message; with enough dots, an empty, non-numeric, oversized or
    // extra field gives the range message. Integers follow their prefix: 0377 is octal 255 and
    // passes, while 089 fails because 8 is no octal digit. Type 0x41 checks digits only, so a
    // twenty-digit number passes where 0x31 stops at 255.
    const Case cases[] = {
        {0x11, "10.0.0.1", nullptr},
        {0x11, "255.255.255.255", nullptr},
        {0x11, "1.2.3", "invalid IP field, expecting dotted decimal, a.b.c.d format\n"},
        {0x11, "", "invalid IP field, expecting dotted decimal, a.b.c.d format\n"},
        {0x11, "1.2.3.256", "invalid IP field, expecting dotted decimal format range of 0-255\n"},
        {0x11, "1..3.4", "invalid IP field, expecting dotted decimal format range of 0-255\n"},
        {0x11, "1.2.3.4.5", "invalid IP field, expecting dotted decimal format range of 0-255\n"},
        {0x11, "1.2.3.x", "invalid IP field, expecting dotted decimal format range of 0-255\n"},
        {0x21, "TRUE", nullptr},
        {0x21, "0", nullptr},
        {0x21, "true", "invalid entry, expecting <0 | 1 | TRUE | FALSE>\n"},
        {0x31, "255", nullptr},
        {0x31, "0xff", nullptr},
        {0x31, "0377", nullptr},
        {0x31, "256", "invalid integer \"256\", only 8 bit, 0-255 is allowed\n"},
        {0x31, "-1", "invalid integer \"-1\", only 8 bit, 0-255 is allowed\n"},
        {0x31, "12a", "invalid integer \"12a\"\n"},
        {0x31, "", "invalid integer \"\"\n"},
        {0x41, "99999999999999999999", nullptr},
        {0x41, "0x", "invalid integer \"0x\"\n"},
        {0x41, "089", "invalid integer \"089\"\n"},
        {0x51, "abc", nullptr},
        {0x51, "abcd", "invalid string length of 4, expected up to 3 characters\n"},
        {0xb1, long254.c_str(), nullptr},
        {0x01, "anything at all", nullptr},
    };
    for (const Case& c : cases) {
        // The starting text makes a refusal that writes no message fail the comparison below.
        char message[256] = "untouched";
        int rc = verifyDataSize(c.type, c.value, message, sizeof message);
        EXPECT_EQ(rc, c.message ? 1 : 0) << int(c.type) << " " << c.value;
        if (c.message) {
            EXPECT_STREQ(message, c.message);
        }
    }
    std::string long255(255, 'x');
    char message[256];
    // One character over the limit that long254 just meets, so the two values together fix the
    // boundary at 254.
    EXPECT_EQ(verifyDataSize(0xb1, long255.c_str(), message, sizeof message), 1);
    EXPECT_STREQ(message, "invalid string length of 255, expected up to 254 characters\n");
}

TEST(LegacyCfgValues, PasswordDigestAndEscapes)
{
    uint8_t digest[16];
    // Sixteen digest bytes become 32 upper-case hex digits plus the terminator.
    char hex[33];
    ASSERT_EQ(md5_encrypt("abc", digest), 0);
    bin2hex(digest, sizeof digest, hex);
    EXPECT_STREQ(hex, "900150983CD24FB0D6963F7D28E17F72");
    // An empty password is hashed like any other value; it is not refused.
    ASSERT_EQ(md5_encrypt("", digest), 0);
    bin2hex(digest, sizeof digest, hex);
    EXPECT_STREQ(hex, "D41D8CD98F00B204E9800998ECF8427E");

    std::string out;
    // Both kinds of quote and the backslash each gain a backslash, so the seven characters here
    // become ten.
    ASSERT_TRUE(configEscapeValue("a\"b\\c'd", &out));
    EXPECT_EQ(out, "a\\\"b\\\\c\\'d");
    // A line feed or carriage return has no escaped form: the function returns false.
    EXPECT_FALSE(configEscapeValue("a\nb", &out));
    EXPECT_FALSE(configEscapeValue("a\rb", &out));

    // The object name matters, not just the group number: group 0x61 appears below with both a
    // secret and a plain object.
    EXPECT_TRUE(vavizCfgSecret(0x83, "cfgDemandDialPppPassword"));
    EXPECT_TRUE(vavizCfgSecret(0xbd, "cfgUserAdminPassword"));
    EXPECT_TRUE(vavizCfgSecret(0x61, "cfgKivTuneGenericFtpPasswd"));
    EXPECT_TRUE(vavizCfgSecret(0x81, "cfgUserAdminPageAlphaPassword"));
    EXPECT_FALSE(vavizCfgSecret(0x61, "cfgKivTuneGenericFtpUser"));
}

TEST(LegacyCfgTable, StaticGroups)
{
    uint8_t id = 0, column = 0, max = 0;
    const SPCMP_COLUMN_ENTRY* columns = nullptr;
    ASSERT_EQ(spcmpGetGroupIdByName("cfgOobSnmp", &id, &columns), 0);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(spcmpGetColumnIdByName(columns, "cfgOobSnmpAgentEnable", &column), 0);
    EXPECT_EQ(column, 3);
    // An empty name finds no column. An unknown column gives 255, an unknown group 254, and group
    // names are case-sensitive.
    EXPECT_EQ(spcmpGetColumnIdByName(columns, "", &column), 255);
    EXPECT_EQ(spcmpGetGroupIdByName("cfgoobsnmp", &id, &columns), 254);
    EXPECT_EQ(getGroupIndexMax(&max, 8), 0);
    EXPECT_EQ(max, 16);
    EXPECT_EQ(getGroupIndexMax(&max, 4), 0);
    EXPECT_EQ(max, 1);
    // An unknown group number returns 1, unlike the name lookups above.
    EXPECT_EQ(getGroupIndexMax(&max, 99), 1);
    int groups = 0, userColumns = 0;
    // An entry with id 0 ends the group table, and the column tables end the same way.
    for (const SPCMP_GROUP_ENTRY* g = groupTbl; g->id; ++g) ++groups;
    ASSERT_EQ(spcmpGetGroupIdByName("cfgUserAdmin", &id, &columns), 0);
    // Column ids must run 1, 2, 3 with no gap or change of order, so inserting a column in the
    // middle means renumbering those after it.
    for (const SPCMP_COLUMN_ENTRY* c = columns; c->id; ++c) EXPECT_EQ(c->id, ++userColumns);
    EXPECT_EQ(groups, 18);
    EXPECT_EQ(userColumns, 31);
}

TEST(LegacyCfgAnswers, GroupListAndObjectLines)
{
    SpcmpGroupList groups;
    // The number fields are hexadecimal: the 10 in the second row is read as a maximum index of
    // 16.
    const char list[] = "01 00 00 peltaInfo\n08 10 03 cfgUserAdmin\nzz\n09 10 03 cfgTraps";
    ASSERT_EQ(getconfigParseGroupList(list, sizeof list, &groups, 64), 0);
    ASSERT_EQ(groups.rows.size(), 2u);   // a malformed line is skipped, an unended last one not taken
    EXPECT_STREQ(groups.rows[1].name, "cfgUserAdmin");
    EXPECT_EQ(groups.rows[1].maxIndex, 16);
    EXPECT_EQ(groups.rows[1].keyObject, 3u);
    // The last argument caps the rows. Reaching it is no error, and the list is replaced, not
    // appended to.
    ASSERT_EQ(getconfigParseGroupList(list, sizeof list, &groups, 1), 0);
    EXPECT_EQ(groups.rows.size(), 1u);

    SpcmpObjectList objects;
    // The fifth field is the type and the sixth the access. Everything after the name is the
    // value, so inner blanks stay while the CR before the line feed goes.
    const char lines[] = "04 00 01 03 00 02 cfgNicCapabilities 0\n"
                         "04 00 02 01 21 03 cfgNicEnable 1\n"
                         "04 00 05 01 11 03 cfgNicGateway 10.0.0.1 x\r\n"
                         "04 00 06 01\n"
                         "04 00 07 01 21 03 never 1\n";
    ASSERT_EQ(getconfigParseObjects(lines, sizeof lines, &objects, 64), 0);
    ASSERT_EQ(objects.size(), 2u);   // Capabilities skipped; the short line ends the parse
    EXPECT_STREQ(objects[0].name, "cfgNicEnable");
    EXPECT_EQ(objects[0].type, 0x21);
    EXPECT_EQ(objects[0].access, 3);
    EXPECT_STREQ(objects[1].value, "10.0.0.1 x");
    std::string longName = "04 00 02 01 21 03 " + std::string(300, 'n') + " 1\n";
    // A name too long for its field fails with 37 instead of being cut short. The added 1 counts
    // the terminator, as sizeof does above.
    EXPECT_EQ(getconfigParseObjects(longName.c_str(), longName.size() + 1, &objects, 64), 37);
}

TEST(LegacyCfgAnswers, ObjectZeroPairing)
{
    uint8_t id = 0;
    const SPCMP_COLUMN_ENTRY* columns = nullptr;
    ASSERT_EQ(spcmpGetGroupIdByName("cfgLanNetworking", &id, &columns), 0);
    SpcmpObjectList objects;
    // These values carry no names. Each ends with CR and takes its name from the column at the
    // same position, so the third becomes cfgNicIpAddress.
    const char whole[] = "0\r1\r10.0.0.2\r255.0.0.0\r10.0.0.1\r0\r";
    ASSERT_EQ(getconfigPairColumns(whole, sizeof whole, columns, &objects, 64), 0);
    ASSERT_EQ(objects.size(), 6u);
    EXPECT_STREQ(objects[2].name, "cfgNicIpAddress");
    EXPECT_STREQ(objects[2].value, "10.0.0.2");
    // Fewer values than columns, and a tail without CR, end the pairing.
    const char partial[] = "0\r1\r10.0.0.2";
    ASSERT_EQ(getconfigPairColumns(partial, sizeof partial, columns, &objects, 64), 0);
    EXPECT_EQ(objects.size(), 2u);
    std::string big = "0\r" + std::string(600, 'v') + "\r";
    // The first value would pair, but the 600-character one does not fit, so the call returns 37
    // and leaves no partial list.
    EXPECT_EQ(getconfigPairColumns(big.c_str(), big.size() + 1, columns, &objects, 64), 37);
    EXPECT_TRUE(objects.empty());
}

TEST(LegacyCfgFile, SecretLinesRemovedWhole)
{
    testsupport::TempDir dir;
    std::string f = dir.file("c.cfg");
    std::string longLine = "k=" + std::string(400, 'x') + "\n";
    std::ofstream(f) << "[g]\na=1\nsecret=2\n" << longLine << "last=3";
    chmod(f.c_str(), 0600);
    ASSERT_EQ(configRemovePasswordsFromFile(f.c_str(), {3, 5}), 0);
    EXPECT_EQ(testsupport::ReadFile(f), "[g]\na=1\n" + longLine);
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A link is not read through, and nothing else is left behind.
    std::string link = dir.file("l.cfg");
    ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
    EXPECT_EQ(configRemovePasswordsFromFile(link.c_str(), {1}), 255);
    EXPECT_EQ(configRemovePasswordsFromFile(dir.file("none").c_str(), {1}), 255);
    // With no lines to remove, the call returns 255 as it does for a bad path, and the file stays
    // unchanged.
    EXPECT_EQ(configRemovePasswordsFromFile(f.c_str(), {}), 255);
    EXPECT_EQ(testsupport::ReadFile(f), "[g]\na=1\n" + longLine);
}

}  // namespace
