/*
 * Checks the text formats that name objects and carry settings: object paths such as "C.A=1",
 * parsed into a flat buffer of offsets, and comma-separated name=value lists that are searched and
 * extended as plain text. Path tests go through Parse, which hands back the status together with
 * the filled buffer so that the accessors can be tried on good and failed results alike. Both
 * formats reserve ',' and '=', and the writing functions refuse them inside names and values,
 * since the readers could not tell them from separators.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objpath.h"

namespace {

// Keeps the status beside the buffer it describes. It can be returned by value because the parsed
// path holds offsets from the buffer start, which stay right when the bytes move. The pointer from
// path() is valid as long as this object is.
struct ParsedPath {
    CIM_STATUS status;
    alignas(8) unsigned char buffer[256];
    const ObjectPath* path() const { return reinterpret_cast<const ObjectPath*>(buffer); }
};

// The size is what ObjectPathInit is told, not the real capacity, so it may be lowered to test
// limits but must not exceed 256.
ParsedPath Parse(const char* text, uint16_t size = 256)
{
    // Clearing the buffer gives the accessors defined bytes to look at when parsing fails before
    // it has written anything.
    ParsedPath parsed{};
    parsed.status = ObjectPathInit(parsed.buffer, size, text);
    return parsed;
}

TEST(ObjectPath, KeyedPathWithoutHostTakesTheDefaultNamespace)
{
    ParsedPath p = Parse("OEM_QARN_User.UserID=3");
    ASSERT_EQ(p.status, CIM_OK);
    // A missing host is an empty text, not a null pointer, unlike a missing key below.
    EXPECT_STREQ(ObjectPathGetHost(p.path()), "");
    EXPECT_STREQ(ObjectPathGetNamespace(p.path()), "root/cimv2");
    EXPECT_STREQ(ObjectPathGetClassName(p.path()), "OEM_QARN_User");
    ASSERT_EQ(ObjectPathGetKeyCount(p.path()), 1u);
    EXPECT_STREQ(ObjectPathGetKeyName(p.path(), 0), "UserID");
    EXPECT_STREQ(ObjectPathGetPropertyValue(p.path(), "UserID"), "3");
    EXPECT_EQ(ObjectPathGetPropertyValue(p.path(), "userid"), nullptr);
}

TEST(ObjectPath, HostAndNamespaceInFront)
{
    ParsedPath p = Parse("h/root/x:OEM_QARN_User.UserID=3");
    ASSERT_EQ(p.status, CIM_OK);
    EXPECT_STREQ(ObjectPathGetHost(p.path()), "h");
    // The first '/' ends the host and the ':' ends the namespace, so the namespace keeps its own
    // slash.
    EXPECT_STREQ(ObjectPathGetNamespace(p.path()), "root/x");
    EXPECT_STREQ(ObjectPathGetClassName(p.path()), "OEM_QARN_User");
    EXPECT_STREQ(ObjectPathGetPropertyValue(p.path(), "UserID"), "3");
}

TEST(ObjectPath, KeyParts)
{
    struct Case {
        const char* text;
        CIM_STATUS status;
        uint32_t keys;
    } cases[] = {
        {"OEM_QARN_User", CIM_INVALID_PARAMETER, 0},       // no '.'
        {"OEM_QARN_User.", CIM_OK, 0},
        {"C.A=1,B=2", CIM_OK, 2},
        {"C.A=1,B=2,C", CIM_OK, 2},                         // trailing entry without '='
        {"C.A=1=2", CIM_INVALID_PARAMETER, 0},             // a value holding '='
        {"C.A B=1", CIM_INVALID_PARAMETER, 0},             // a blank in a key name
    };
    for (const Case& c : cases) {
        ParsedPath p = Parse(c.text);
        EXPECT_EQ(p.status, c.status) << c.text;
        // Also read after a refused text: the accessor must then answer 0 and not report keys that
        // were parsed before the error.
        EXPECT_EQ(ObjectPathGetKeyCount(p.path()), c.keys) << c.text;
    }
    ParsedPath two = Parse("C.A=1,B=2");
    EXPECT_STREQ(ObjectPathGetPropertyValue(two.path(), "B"), "2");
}

TEST(ObjectPath, BufferLimits)
{
    ParsedPath p = Parse("OEM_QARN_User.UserID=3", 24);
    EXPECT_EQ(p.status, CIM_BUFFER_TOO_SMALL);
    // Header, host NUL, "root/cimv2", "C", one key slot, "A", "1": 24+1+11+2+8+2+2 = 50.
    EXPECT_EQ(Parse("C.A=1", 50).status, CIM_OK);
    // One byte less than the 50 just counted. The result is kept in a variable because its buffer
    // is inspected after the failure.
    ParsedPath tight = Parse("C.A=1", 49);
    EXPECT_EQ(tight.status, CIM_BUFFER_TOO_SMALL);
    EXPECT_EQ(ObjectPathGetClassName(tight.path()), nullptr);   // no magic
    EXPECT_EQ(ObjectPathInit(nullptr, 64, "C.A=1"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Parse(nullptr).status, CIM_INVALID_PARAMETER);
    EXPECT_EQ(Parse("C.A=1", 0).status, CIM_INVALID_PARAMETER);
    EXPECT_EQ(ObjectPathGetPropertyValue(nullptr, "A"), nullptr);
}

TEST(ObjectPath, LayoutHoldsOffsetsFromTheBufferStart)
{
    ParsedPath p = Parse("C.A=1");
    ASSERT_EQ(p.status, CIM_OK);
    uint32_t words[6];
    memcpy(words, p.buffer, sizeof words);
    EXPECT_EQ(words[0], OBJECT_PATH_MAGIC);
    EXPECT_EQ(words[1], 24u);                   // host: the empty text behind the header
    EXPECT_EQ(words[2], 25u);                   // "root/cimv2"
    EXPECT_EQ(words[3], 36u);                   // "C"
    // Just the low 16 bits are compared, which are the first two bytes of the word on a
    // little-endian machine. The upper half is left unchecked.
    EXPECT_EQ(words[4] & 0xFFFF, 1u);           // key count
    // "C" and its terminator occupy 36 and 37. The 8-byte key slot at 38 is followed by "A" at 46
    // and "1" at 48, ending at 50, the smallest size accepted above.
    EXPECT_EQ(words[5], 38u);                   // key array
    EXPECT_STREQ(reinterpret_cast<const char*>(p.buffer) + 36, "C");
}

TEST(ObjectPath, FormatRefusesSeparatorsInKeyParts)
{
    char out[64];
    EXPECT_EQ(ObjectPathFormat(out, sizeof out, "OEM_QARN_MessageLog", "Name", "SEL"), CIM_OK);
    EXPECT_STREQ(out, "OEM_QARN_MessageLog.Name=SEL");
    // Written out unchecked, this value would give "C.Name=a,B=2", which parses as two keys.
    EXPECT_EQ(ObjectPathFormat(out, sizeof out, "C", "Name", "a,B=2"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(ObjectPathFormat(out, sizeof out, "C", "Na=me", "1"), CIM_INVALID_PARAMETER);
    // A refusal empties the output, so the path formatted earlier cannot be taken for the result.
    EXPECT_STREQ(out, "");
    // The full text has 22 characters and needs 23 bytes with its terminator.
    EXPECT_EQ(ObjectPathFormat(out, 8, "OEM_QARN_User", "UserID", "3"), CIM_VALUE_TOO_BIG);
}

// The size counts the terminator: "12" fits into 3 bytes and "123" does not. Names must match as a
// whole, so "O" skips "OU" and "Enabled" does not match the tail of "IPv6Enabled".
TEST(NvPairList, GetValueMatchesWholeNames)
{
    struct Case {
        const char* list;
        const char* name;
        uint16_t size;
        uint32_t status;
        const char* value;
    } cases[] = {
        {"O=Org,OU=Unit", "OU", 64, NVPAIR_OK, "Unit"},
        {"OU=Unit,O=Org", "O", 64, NVPAIR_OK, "Org"},
        {"a=1,,b=2", "b", 64, NVPAIR_MALFORMED, ""},   // an entry without '='
        {"a=1=2", "a", 64, NVPAIR_MALFORMED, ""},
        {"a=123", "a", 3, NVPAIR_TOO_LONG, ""},
        {"a=12", "a", 3, NVPAIR_OK, "12"},
        {"", "a", 64, NVPAIR_NOT_FOUND, ""},
        {"a=1", "b", 64, NVPAIR_NOT_FOUND, ""},
        {"a=", "a", 64, NVPAIR_OK, ""},
        {"IPv6Enabled=1", "Enabled", 64, NVPAIR_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        // With no zero byte left in the buffer, the text comparison proves that the function
        // terminates the output itself, on errors as well.
        memset(out, 'x', sizeof out);
        EXPECT_EQ(NvPairListGetValue(c.list, c.name, c.size, out), c.status) << c.list;
        EXPECT_STREQ(out, c.value) << c.list;
    }
}

// Unlike the value lookup, this accepts entries without '=', so "0,1,2" is a list of three names.
// An index beyond the last entry gives NVPAIR_NO_ENTRY, while one that lands on the empty end of
// the text gives NVPAIR_END.
TEST(NvPairList, GetNameByPosition)
{
    struct Case {
        const char* list;
        uint16_t index;
        uint8_t size;
        uint32_t status;
        const char* name;
    } cases[] = {
        {"a=1,b=2", 0, 64, NVPAIR_OK, "a"},
        {"a=1,b=2", 1, 64, NVPAIR_OK, "b"},
        {"a=1,b=2", 2, 64, NVPAIR_NO_ENTRY, ""},
        {"a=1,", 1, 64, NVPAIR_END, ""},
        {"", 0, 64, NVPAIR_END, ""},
        {",a=1", 0, 64, NVPAIR_OK, ""},                 // empty name
        {"abc=1", 0, 3, NVPAIR_TOO_LONG, ""},
        {"ab=1", 0, 3, NVPAIR_OK, "ab"},
        {"a=1", 0, 1, NVPAIR_TOO_LONG, ""},
        {"0,1,2", 2, 64, NVPAIR_OK, "2"},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(NvPairListGetName(c.list, c.index, c.size, out), c.status) << c.list;
        EXPECT_STREQ(out, c.name) << c.list;
    }
    char out[8];
    EXPECT_EQ(NvPairListGetName(nullptr, 0, sizeof out, out), NVPAIR_MALFORMED);
}

TEST(NvPairList, LongValueTakesA32BitSize)
{
    std::string list = "Key=" + std::string(70000, 'k');
    std::vector<char> out(70001);
    // 70000 characters and the terminator. Squeezed into the uint16_t used by the shorter variant,
    // 70001 would become 4465.
    EXPECT_EQ(NvPairListGetLongValue(list.c_str(), "Key", 70001, out.data()), NVPAIR_OK);
    EXPECT_EQ(strlen(out.data()), 70000u);
    EXPECT_EQ(NvPairListGetLongValue(list.c_str(), "Key", 70000, out.data()), NVPAIR_TOO_LONG);
}

TEST(NvPairList, AppendRefusesValuesThatWouldChangeTheList)
{
    // The two entries take 18 + 1 + 14 = 33 characters. Adding ",G=1" makes 37 and leaves no byte
    // for the terminator.
    char list[37] = "";   // room for the two entries below and not a third
    EXPECT_EQ(NvPairListAppend(list, sizeof list, "IpAddress", "10.0.0.1"), CIM_OK);
    EXPECT_EQ(NvPairListAppend(list, sizeof list, "Mask", "255.0.0.0"), CIM_OK);
    EXPECT_STREQ(list, "IpAddress=10.0.0.1,Mask=255.0.0.0");
    EXPECT_EQ(NvPairListAppend(list, sizeof list, "Gateway", "1.2.3.4,Admin=1"),
              CIM_INVALID_PARAMETER);
    // This entry would be too long as well, so the status shows that the characters are checked
    // before the room.
    EXPECT_EQ(NvPairListAppend(list, sizeof list, "Gateway", "a=b"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(NvPairListAppend(list, sizeof list, "Gate,way", "1"), CIM_INVALID_PARAMETER);
    // ",=1" would just fit into the 37 bytes, so this one is refused for its empty name alone.
    EXPECT_EQ(NvPairListAppend(list, sizeof list, "", "1"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(NvPairListAppend(list, sizeof list, "G", "1"), CIM_VALUE_TOO_BIG);
    EXPECT_STREQ(list, "IpAddress=10.0.0.1,Mask=255.0.0.0");
}

}  // namespace
