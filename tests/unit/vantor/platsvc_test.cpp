// libplatsvc stand-in: the behaviour its callers rely on.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platsvc.h"
#include "proc.hpp"

using namespace std::chrono_literals;

namespace {

// ---- conversion ----

struct ToValueCase {
    const char* text;
    u32 type;
    bool ok;
    // Compared only for rows with ok set; the 0 in failing rows is a filler.
    s64 value;
};

// Reads a converted value back at its own width and extends it to 64 bits, so one signed column
// can hold every expected number. The mask drops modifiers, so SM_VT_U32 with SM_VT_MOD_ANYBASE is
// read as a plain U32. A base type without a case is read as 8 bytes; a narrower type added to the
// table needs its own case here.
s64 Widen(const void* p, u32 type) {
    switch (type & SM_VT_BASE_MASK) {
    case SM_VT_BOOLN: case SM_VT_U16: { u16 v; std::memcpy(&v, p, 2); return v; }
    case SM_VT_S8: { s8 v; std::memcpy(&v, p, 1); return v; }
    case SM_VT_U8: { u8 v; std::memcpy(&v, p, 1); return v; }
    case SM_VT_S16: { s16 v; std::memcpy(&v, p, 2); return v; }
    case SM_VT_S32: { s32 v; std::memcpy(&v, p, 4); return v; }
    case SM_VT_U32: { u32 v; std::memcpy(&v, p, 4); return v; }
    default: { s64 v; std::memcpy(&v, p, 8); return v; }
    }
}

TEST(PlatsvcConversion, TextToTypedValue) {
    // The rows fix the parsing rules: the hexadecimal type demands a 0x prefix and at least one
    // digit, each type checks its own range, and the whole text must be consumed, so a leading
    // blank or trailing letters fail. With SM_VT_MOD_ANYBASE the prefix picks the base as in C:
    // 017 is octal, 1 * 8 + 7 = 15, while 17 stays decimal.
    const ToValueCase cases[] = {
        {"0x03", SM_VT_U8_HEX, true, 3},      {"0X0a", SM_VT_U8_HEX, true, 10},
        {"03", SM_VT_U8_HEX, false, 0},       {"0x", SM_VT_U8_HEX, false, 0},
        {"0x100", SM_VT_U8_HEX, false, 0},    {"12", SM_VT_U8, true, 12},
        {"256", SM_VT_U8, false, 0},          {"-1", SM_VT_U32, false, 0},
        {"4294967295", SM_VT_U32, true, 4294967295LL},
        {"-2147483648", SM_VT_S32, true, -2147483648LL}, {"2147483648", SM_VT_S32, false, 0},
        {"-129", SM_VT_S8, false, 0},         {"-128", SM_VT_S8, true, -128},
        {"12abc", SM_VT_S32, false, 0},       {"", SM_VT_S32, false, 0},
        {" 5", SM_VT_S32, false, 0},          {"0x1F", SM_VT_U32 | SM_VT_MOD_ANYBASE, true, 31},
        {"017", SM_VT_U32 | SM_VT_MOD_ANYBASE, true, 15}, {"17", SM_VT_U32 | SM_VT_MOD_ANYBASE, true, 17},
        {"TRUE", SM_VT_BOOLN, true, 1},       {"false", SM_VT_BOOLN, true, 0},
        {"1", SM_VT_BOOLN, true, 1},          {"yes", SM_VT_BOOLN, false, 0},
    };
    for (const auto& c : cases) {
        u8 buf[8] = {};
        // The size goes in as the room available and comes back as the size used or needed, so it
        // is set anew for each row.
        u32 size = sizeof buf;
        const s32 st = SMXLTUTF8ToTypeValue(c.text, buf, &size, c.type);
        EXPECT_EQ(st == SM_STATUS_SUCCESS, c.ok) << c.text << " type " << c.type;
        if (c.ok && st == SM_STATUS_SUCCESS) {
            EXPECT_EQ(Widen(buf, c.type), c.value) << c.text;
        }
    }
}

TEST(PlatsvcConversion, TypedValueToText) {
    char out[256];
    // Converts one value and checks the size contract on the way: n goes in as the room in out and
    // comes back as the bytes written, NUL included. For "-8" that is 3.
    auto text = [&](const void* v, u32 size, u32 type) {
        u32 n = sizeof out;
        EXPECT_EQ(SMXLTTypeValueToUTF8(v, size, out, &n, type), SM_STATUS_SUCCESS);
        EXPECT_EQ(n, std::strlen(out) + 1);
        return std::string(out);
    };
    const s8 m8 = -8;
    const u8 ten = 10;
    const booln t = TRUE;
    const d64 d = 6.4;
    const s64 big = -64;
    EXPECT_EQ(text(&m8, 1, SM_VT_S8), "-8");
    // Hexadecimal numbers get no leading zero, unlike the binary forms below, which print two
    // digits for each byte.
    EXPECT_EQ(text(&ten, 1, SM_VT_U8_HEX), "0xA");
    EXPECT_EQ(text(&t, 2, SM_VT_BOOLN), "TRUE");
    EXPECT_EQ(text(&d, 8, SM_VT_D64), "6.4");
    EXPECT_EQ(text(&big, 8, SM_VT_S64), "-64");
    // The size of 3 leaves out the literal's NUL, so just H, e and l appear, as 48, 65 and 6C.
    EXPECT_EQ(text("Hel", 3, SM_VT_BINARY), "48656C");
    EXPECT_EQ(text("Hel", 3, SM_VT_BINARY_HEXLIST), "0x48,0x65,0x6C");
    EXPECT_EQ(text("Hel", 3, SM_VT_BINARY_HEXDUMP),
              "00000000  48 65 6C                                          |Hel|\n");

    // A buffer too small, or none, answers the size needed.
    u32 n = 0;
    // No buffer and a size of 0 make a pure size query: 5 characters and the NUL give 6. The short
    // buffer of 3 bytes below gets the same answer, so a caller can allocate n bytes and call
    // again.
    EXPECT_EQ(SMXLTTypeValueToUTF8("Hello", 5, nullptr, &n, SM_VT_ASTRING), SM_STATUS_DATA_OVERRUN);
    EXPECT_EQ(n, 6u);
    n = 3;
    EXPECT_EQ(SMXLTTypeValueToUTF8("Hello", 5, out, &n, SM_VT_ASTRING), SM_STATUS_DATA_OVERRUN);
    EXPECT_EQ(n, 6u);
    u16 small = 0;
    // The same contract holds in the other direction: one byte cannot hold a U16, and the size
    // comes back as 2.
    n = 1;
    EXPECT_EQ(SMXLTUTF8ToTypeValue("7", &small, &n, SM_VT_U16), SM_STATUS_DATA_OVERRUN);
    EXPECT_EQ(n, 2u);
}

TEST(PlatsvcConversion, SixteenBitTextRoundTrip) {
    ustring wide[32];
    u32 n = sizeof wide;
    ASSERT_EQ(SMXLTUTF8ToTypeValue("Hello, \xC3\xBCWorld", wide, &n, SM_VT_USTRING), SM_STATUS_SUCCESS);
    // Sizes count bytes, not characters. The two UTF-8 bytes C3 BC become one 16-bit unit, so
    // there are 7 units before it, 1 for it and 5 after it, plus the NUL: 14 units of 2 bytes.
    EXPECT_EQ(n, 14u * 2);  // 13 characters and the NUL
    char back[64];
    u32 m = sizeof back;
    ASSERT_EQ(SMXLTTypeValueToUTF8(wide, n, back, &m, SM_VT_USTRING), SM_STATUS_SUCCESS);
    EXPECT_STREQ(back, "Hello, \xC3\xBCWorld");
}

// ---- name/value words ----

TEST(PlatsvcNvp, LookupByNameWithoutCase) {
    // The words are chosen around "text": "texts" is longer and the later lookup of "tex" is
    // shorter, and neither may match, because the whole name up to the equals sign is compared.
    // The fourth argument TRUE ignores case and finds "Text=abc" first; FALSE passes over it to
    // "text=second".
    astring w0[] = "Text=abc", w1[] = "texts=no", w2[] = "text=second", w3[] = "empty=", w4[] = "flag";
    astring* words[] = {w0, w1, w2, w3, w4};
    EXPECT_STREQ(SMNVPGetUTF8ParamValueByUTF8Name(5, words, "text", TRUE), "abc");
    EXPECT_STREQ(SMNVPGetUTF8ParamValueByUTF8Name(5, words, "text", FALSE), "second");
    // An empty value is an empty string, while a word without an equals sign gives null like a
    // missing name, so callers can tell "empty=" from "flag".
    EXPECT_STREQ(SMNVPGetUTF8ParamValueByUTF8Name(5, words, "EMPTY", TRUE), "");
    EXPECT_EQ(SMNVPGetUTF8ParamValueByUTF8Name(5, words, "flag", TRUE), nullptr);
    EXPECT_EQ(SMNVPGetUTF8ParamValueByUTF8Name(5, words, "tex", TRUE), nullptr);

    astring n0[] = "NUM=42", n1[] = "bad=4x";
    astring* nums[] = {n0, n1};
    s32 v = -1;
    u32 size = sizeof v;
    EXPECT_EQ(SMNVPUTF8ToTypeValue(2, nums, "num", TRUE, &v, &size, SM_VT_S32), SM_STATUS_SUCCESS);
    EXPECT_EQ(v, 42);
    // A word that is there but does not convert fails otherwise than a word that is absent: "4x"
    // is found and rejected, "none" gets the not-found status of its own.
    EXPECT_NE(SMNVPUTF8ToTypeValue(2, nums, "bad", TRUE, &v, &size, SM_VT_S32), SM_STATUS_SUCCESS);
    EXPECT_EQ(SMNVPUTF8ToTypeValue(2, nums, "none", TRUE, &v, &size, SM_VT_S32), SM_STATUS_NVP_NOT_FOUND);
}

TEST(PlatsvcNvp, EnumerationMask) {
    // Each name in the comma list is looked up without regard to case and its bits are combined:
    // sbwe gives 0x01 and DDVS gives 0x10, together 0x11. A single unknown name makes the whole
    // list a bad parameter, and an absent word has a third status.
    const SMEnumNVPair table[] = {{"all", 0x1F}, {"sbwe", 0x01}, {"ddvs", 0x10}};
    astring w0[] = "failures=sbwe,DDVS", w1[] = "bad=sbwe,nope";
    astring* words[] = {w0, w1};
    u32 mask = 0;
    EXPECT_EQ(SMNVPGetEnums32Value(2, words, "failures", TRUE, table, 3, &mask), SM_STATUS_SUCCESS);
    EXPECT_EQ(mask, 0x11u);
    EXPECT_EQ(SMNVPGetEnums32Value(2, words, "bad", TRUE, table, 3, &mask), SM_STATUS_BAD_PARAMETER);
    EXPECT_EQ(SMNVPGetEnums32Value(2, words, "missing", TRUE, table, 3, &mask), SM_STATUS_NOT_FOUND);
}

TEST(PlatsvcStrings, GrowableStringKeepsNulsAndGrows) {
    SMSSUTF8Str s{};
    // The start size of 4 is too small for the first piece already, so both appends depend on
    // growth. The sizes 6 and 7 include each piece's NUL, which makes the length 13, and the
    // capacity has to stay at least one byte above that.
    ASSERT_EQ(SMSSUTF8StrAlloc(&s, 4), SM_STATUS_SUCCESS);
    ASSERT_EQ(SMSSUTF8StrNCatUTF8Str(&s, "first", 6), SM_STATUS_SUCCESS);
    ASSERT_EQ(SMSSUTF8StrNCatUTF8Str(&s, "second", 7), SM_STATUS_SUCCESS);
    EXPECT_EQ(s.length, 13u);
    EXPECT_GE(s.capacity, 14u);
    // Both sides are built with an explicit length; comparing them as C strings would stop at the
    // first NUL and miss the second piece.
    EXPECT_EQ(std::string(s.pStr, s.length), std::string("first\0second\0", 13));
    SMSSUTF8StrFree(&s);
    EXPECT_EQ(s.pStr, nullptr);
}

TEST(PlatsvcMemory, ZeroBytesStillGiveABlock) {
    // A request for nothing still returns a block that has to be freed, so a caller may treat null
    // as a failure whatever the size was.
    void* p = SMAllocMem(0);
    EXPECT_NE(p, nullptr);
    SMFreeMem(p);
}

// ---- INI files ----

class PlatsvcIni : public ::testing::Test {
protected:
    std::string Path(const std::string& name = "test.ini") const { return dir_.file(name); }
    // A null key asks for the list of keys in a section, and a null section as well asks for the
    // list of sections. On success the text keeps the full reported size, with inner and closing
    // NULs, which is why the expected strings are built with lengths; on failure it is empty.
    s32 ReadText(const char* section, const char* key, std::string& out, const std::string& path) const {
        char buf[512] = {};
        u32 size = sizeof buf;
        const s32 st = SMReadINIPathFileValue(section, key, SM_INI_TYPE_ASTRING, buf, &size, nullptr, 0,
                                              path.c_str(), TRUE);
        out.assign(buf, st == SM_STATUS_SUCCESS ? size : 0);
        return st;
    }
    // A null value with size 0 deletes the key, and a null key with it deletes the whole section.
    // Other values are passed with their NUL counted, and the target is the fixture's test.ini in
    // each case.
    s32 WriteText(const char* section, const char* key, const char* value) const {
        return SMWriteINIPathFileValue(section, key, SM_INI_TYPE_ASTRING, value,
                                       value ? static_cast<u32>(std::strlen(value) + 1) : 0, Path().c_str(), TRUE);
    }
    testsupport::TempDir dir_;
};

TEST_F(PlatsvcIni, ListsAndStatuses) {
    std::string out;
    // A missing file is reported before anything else, whichever of the three kinds of read is
    // asked for.
    EXPECT_EQ(ReadText(nullptr, nullptr, out, Path()), SM_STATUS_INI_FILE_NOT_FOUND);
    EXPECT_EQ(ReadText("A", nullptr, out, Path()), SM_STATUS_INI_FILE_NOT_FOUND);
    EXPECT_EQ(ReadText("A", "k", out, Path()), SM_STATUS_INI_FILE_NOT_FOUND);

    // A key above the first section header belongs to no section, so this file counts as having
    // none, which is a different status from having no file.
    testsupport::WriteFile(Path("none.ini"), "; comments only\nstray=before any section\n");
    EXPECT_EQ(ReadText(nullptr, nullptr, out, Path("none.ini")), SM_STATUS_INI_SECTION_NOT_FOUND);

    // Holds several edge cases at once: blanks around keys and values, a section with nothing but
    // a comment, and a second header that differs from the first only in case.
    testsupport::WriteFile(Path(), "# head\n[First]\n a = 1 \n\tb=two words\n[Empty]\n; nothing\n[first]\nc=3\n");
    EXPECT_EQ(ReadText(nullptr, nullptr, out, Path()), SM_STATUS_SUCCESS);
    // The list is each name with its NUL and one more NUL at the end: 5 + 1 + 5 + 1 + 1 = 13
    // bytes. The repeated [first] is not listed again, and its key c is missing from the key list
    // below.
    EXPECT_EQ(out, std::string("First\0Empty\0\0", 13));
    EXPECT_EQ(ReadText("FIRST", nullptr, out, Path()), SM_STATUS_SUCCESS);
    EXPECT_EQ(out, std::string("a\0b\0\0", 5));
    EXPECT_EQ(ReadText("Empty", nullptr, out, Path()), SM_STATUS_INI_SECTION_EMPTY);
    EXPECT_EQ(ReadText("Missing", nullptr, out, Path()), SM_STATUS_INI_SECTION_NOT_FOUND);
    EXPECT_EQ(ReadText("First", "B", out, Path()), SM_STATUS_SUCCESS);
    EXPECT_EQ(out, std::string("two words\0", 10));
    // When a key is asked for, a missing key and a missing section share one status; the section
    // status belongs to listing only.
    EXPECT_EQ(ReadText("First", "zz", out, Path()), SM_STATUS_NOT_FOUND);
    EXPECT_EQ(ReadText("Missing", "a", out, Path()), SM_STATUS_NOT_FOUND);

    // Too small a buffer answers the size needed; a missing key the default.
    char small[2];
    u32 size = sizeof small;
    EXPECT_EQ(SMReadINIPathFileValue("First", "b", SM_INI_TYPE_ASTRING, small, &size, nullptr, 0, Path().c_str(), TRUE),
              SM_STATUS_DATA_OVERRUN);
    // "two words" has 9 characters, and the NUL makes 10.
    EXPECT_EQ(size, 10u);
    u32 value = 0, fallback = 7;
    size = sizeof value;
    EXPECT_EQ(SMReadINIPathFileValue("First", "zz", SM_INI_TYPE_U32, &value, &size, &fallback, sizeof fallback,
                                     Path().c_str(), TRUE),
              SM_STATUS_NOT_FOUND);
    // The default is copied out although the status says not found, so a caller that passes one
    // can use the value without treating that status as an error.
    EXPECT_EQ(value, 7u);
}

TEST_F(PlatsvcIni, WritesKeepTheRestOfTheFile) {
    // The first write creates the file, with access for its owner only.
    EXPECT_EQ(WriteText("Main", "key", "v1"), SM_STATUS_SUCCESS);
    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::ReadFile(Path()), "[Main]\nkey=v1\n");

    // A semicolon after a value starts no comment: it is part of the value, and replacing the key
    // drops it. Comments are whole lines and have to survive.
    testsupport::WriteFile(Path(), "; keep me\n[Main]\nkey=v1 ; not a comment\n# and me\n\n[Other]\nx=1\n");
    EXPECT_EQ(WriteText("main", "KEY", "v2"), SM_STATUS_SUCCESS);
    EXPECT_EQ(WriteText("Main", "added", "3"), SM_STATUS_SUCCESS);
    EXPECT_EQ(WriteText("New", "n", ""), SM_STATUS_SUCCESS);
    // The key keeps the spelling it had in the file even though it was written as KEY. The added
    // key goes straight after the last key of its section, before the comment and the blank line,
    // and the new section is appended after a blank line of its own.
    EXPECT_EQ(testsupport::ReadFile(Path()),
              "; keep me\n[Main]\nkey=v2\nadded=3\n# and me\n\n[Other]\nx=1\n\n[New]\nn=\n");

    // Deleting is not silent when repeated: the second attempt reports that there was nothing to
    // delete, for a key and for a section alike.
    EXPECT_EQ(WriteText("Main", "added", nullptr), SM_STATUS_SUCCESS);
    EXPECT_EQ(WriteText("Main", "added", nullptr), SM_STATUS_INI_NOTHING_TO_DELETE);
    EXPECT_EQ(WriteText("Other", nullptr, nullptr), SM_STATUS_SUCCESS);
    EXPECT_EQ(WriteText("Other", nullptr, nullptr), SM_STATUS_INI_NOTHING_TO_DELETE);
    EXPECT_EQ(testsupport::ReadFile(Path()), "; keep me\n[Main]\nkey=v2\n# and me\n\n[New]\nn=\n");
}

// A write changes the lines it is about and nothing else: each line keeps
// its line end, a file without a final newline stays without one, and a
// section that goes leaves the comments above the next section.
TEST_F(PlatsvcIni, WritesKeepLineEndsAndTheNextSectionsComments) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;  // none deletes
        const char* after;
    };
    // In the second row the added line gets \r\n although the line before it ends in \n, and that
    // line is left as it was. In the third the old last line gains an end because it is no longer
    // last, and the new one goes without. Deleting the last key, as in the sixth, takes the end
    // off the line before it. The section deletions remove header and keys but keep each comment
    // that follows them.
    const Case cases[] = {
        {"[A]\r\nk=1\r\nj=2\r\n", "A", "k", "5", "[A]\r\nk=5\r\nj=2\r\n"},
        {"[A]\r\nk=1\n[B]\r\nx=1", "A", "n", "2", "[A]\r\nk=1\nn=2\r\n[B]\r\nx=1"},
        {"[A]\r\nk=1", "A", "n", "2", "[A]\r\nk=1\r\nn=2"},
        {"[A]\nk=1", "B", "x", "1", "[A]\nk=1\n\n[B]\nx=1"},
        {"[A]\nk=1", "A", "k", "7", "[A]\nk=7"},
        {"[A]\r\nk=1\r\nj=2", "A", "j", nullptr, "[A]\r\nk=1"},
        {"[A]\nk=1\n\n; about B\n[B]\nx=1\n", "A", nullptr, nullptr, "; about B\n[B]\nx=1\n"},
        {"[A]\nk=1\n\n[B]\nx=1\n; of B\n\n# about C\n; too\n[C]\ny=2\n", "B", nullptr, nullptr,
         "[A]\nk=1\n\n; of B\n\n# about C\n; too\n[C]\ny=2\n"},
        {"[A]\nk=1\n\n[B]\nx=1", "B", nullptr, nullptr, "[A]\nk=1\n"},
        {"[A]\r\n\r\n[B]\r\nx=1\r\n", "B", nullptr, nullptr, "[A]\r\n\r\n"},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(Path(), c.before);
        // The file is replaced by the row's own text before the write, so rows do not depend on
        // each other; the comparison is of the whole file, byte for byte, to catch changes to
        // lines the write was not about.
        EXPECT_EQ(WriteText(c.section, c.key, c.value), SM_STATUS_SUCCESS) << c.before;
        EXPECT_EQ(testsupport::ReadFile(Path()), c.after) << c.before;
    }
}

// A file that is a symbolic link is written at its target, which stays
// where it is; a link that leads out of the library's folders is refused.
TEST_F(PlatsvcIni, WritesThroughALinkUpdateItsTarget) {
    // Moves the library's fixed folders under the temporary directory. It has to be set before the
    // write, because whether a link's target is acceptable depends on those folders.
    setenv("PLATSVC_ROOT", dir_.path().c_str(), 1);
    const std::string folder = dir_.path() + "/etc/opt/lumaret/vantor/ini";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dir_.path() + "/var/opt/lumaret/vantor");
    const std::string target = dir_.path() + "/var/opt/lumaret/vantor/real.ini";
    const std::string link = folder + "/linked.ini";
    testsupport::WriteFile(target, "[A]\nk=1\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const char value[] = "2";
    EXPECT_EQ(SMWriteINIPathFileValue("A", "k", SM_INI_TYPE_ASTRING, value, sizeof value, link.c_str(), TRUE), 0);
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. A write that replaced the path
    // with a new file would leave correct contents but turn the link into an ordinary file, and
    // this is what notices.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testsupport::ReadFile(target), "[A]\nk=2\n");

    // This file lies directly in the temporary directory, outside the folders made above. The link
    // to it sits in a proper folder, so the refusal must come from where the link leads and not
    // from the path given.
    const std::string outside = Path("outside.ini");
    const std::string away = folder + "/away.ini";
    testsupport::WriteFile(outside, "[A]\nk=1\n");
    ASSERT_EQ(symlink(outside.c_str(), away.c_str()), 0);
    EXPECT_EQ(SMWriteINIPathFileValue("A", "k", SM_INI_TYPE_ASTRING, value, sizeof value, away.c_str(), TRUE),
              SM_STATUS_ACCESS_DENIED);
    EXPECT_EQ(testsupport::ReadFile(outside), "[A]\nk=1\n");
    ASSERT_EQ(lstat(away.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The environment belongs to the process, and later tests would otherwise compose their paths
    // under a directory that is gone.
    unsetenv("PLATSVC_ROOT");
}

TEST_F(PlatsvcIni, RefusesTextThatWouldChangeTheFileStructure) {
    // Each call offers one text that would read back as something else: a line break that starts a
    // new section, an equals sign that would move the end of the key, a bracket that would close
    // the header early, a key that would become a comment, and a section without a name.
    EXPECT_EQ(WriteText("Main", "key", "a\n[Injected]\nx=1"), SM_STATUS_BAD_PARAMETER);
    EXPECT_EQ(WriteText("Main", "k=ey", "v"), SM_STATUS_BAD_PARAMETER);
    EXPECT_EQ(WriteText("Ma]in", "key", "v"), SM_STATUS_BAD_PARAMETER);
    EXPECT_EQ(WriteText("Main", ";key", "v"), SM_STATUS_BAD_PARAMETER);
    EXPECT_EQ(WriteText("", "key", "v"), SM_STATUS_BAD_PARAMETER);
    std::string out;
    // The refusals come before the file is touched: after five of them it has not even been
    // created.
    EXPECT_EQ(ReadText(nullptr, nullptr, out, Path()), SM_STATUS_INI_FILE_NOT_FOUND);
}

TEST_F(PlatsvcIni, TypedValuesRoundTrip) {
    // Above 2147483647, the largest signed 32-bit number, so it survives the round trip only if it
    // is written and parsed as unsigned.
    const u32 u = 4000000000u;
    const s32 s = -5;
    const booln b = TRUE;
    ASSERT_EQ(SMWriteINIPathFileValue("T", "u", SM_INI_TYPE_U32, &u, sizeof u, Path().c_str(), TRUE), 0);
    ASSERT_EQ(SMWriteINIPathFileValue("T", "s", SM_INI_TYPE_S32, &s, sizeof s, Path().c_str(), TRUE), 0);
    ASSERT_EQ(SMWriteINIPathFileValue("T", "b", SM_INI_TYPE_BOOLN, &b, sizeof b, Path().c_str(), TRUE), 0);
    EXPECT_EQ(testsupport::ReadFile(Path()), "[T]\nu=4000000000\ns=-5\nb=TRUE\n");
    u32 u2 = 0;
    s32 s2 = 0;
    booln b2 = FALSE;
    u32 size = sizeof u2;
    EXPECT_EQ(SMReadINIPathFileValue("T", "u", SM_INI_TYPE_U32, &u2, &size, nullptr, 0, Path().c_str(), TRUE), 0);
    // The size is in and out, and the types differ in width, so it is set again before each read.
    size = sizeof s2;
    EXPECT_EQ(SMReadINIPathFileValue("T", "s", SM_INI_TYPE_S32, &s2, &size, nullptr, 0, Path().c_str(), TRUE), 0);
    size = sizeof b2;
    EXPECT_EQ(SMReadINIPathFileValue("T", "b", SM_INI_TYPE_BOOLN, &b2, &size, nullptr, 0, Path().c_str(), TRUE), 0);
    EXPECT_EQ(u2, u);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(b2, TRUE);
}

// Callers read a file key by key; what the library keeps of a file must
// never answer for a file that changed, even in place, at the same size and
// with its old modification time put back.
TEST_F(PlatsvcIni, AFileChangedInPlaceIsReadAfresh) {
    const std::string path = Path();
    testsupport::WriteFile(path, "[A]\nk=1\n");
    std::string out;
    // This read gives the library the chance to keep something of the file; without it the second
    // read would prove nothing.
    ASSERT_EQ(ReadText("A", "k", out, path), SM_STATUS_SUCCESS);
    EXPECT_EQ(out, std::string("1\0", 2));
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The bytes are [A], a line break, k and =, which puts the 1 at offset 6. Overwriting that
    // single byte keeps both the inode and the size.
    ASSERT_EQ(pwrite(fd, "2", 1, 6), 1);
    // Puts the access and modification times back. The status change time cannot be set this way,
    // so it still moves.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // Guards the test's own premise: if the inode or the size had changed, noticing the new
    // contents would be easy and the case would not be covered.
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);

    ASSERT_EQ(ReadText("A", "k", out, path), SM_STATUS_SUCCESS);
    EXPECT_EQ(out, std::string("2\0", 2));
    astring* v = SMReadINISectionKeyUTF8Value("A", "k", nullptr, path.c_str(), TRUE);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "2");
    // The text returned is an allocation that the caller owns and has to hand back here.
    SMFreeGeneric(v);

    // The value as text ends at a NUL, as the value read copies it out.
    testsupport::WriteFile(path, std::string("[A]\nk=a\0b\n", 10));
    ASSERT_EQ(ReadText("A", "k", out, path), SM_STATUS_SUCCESS);
    // The typed read gives the whole value, 3 bytes with the inner NUL and then the closing one, 4
    // in all. Read as a C string it ends after the a, which is what the second reader returns.
    EXPECT_EQ(out, std::string("a\0b\0", 4));
    v = SMReadINISectionKeyUTF8Value("A", "k", nullptr, path.c_str(), TRUE);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "a");
    SMFreeGeneric(v);
}

// ---- paths ----

TEST(PlatsvcPaths, ComposedUnderTheTestRoot) {
    testsupport::TempDir root;
    // The root is given with a trailing slash, and the expected paths have just one slash at the
    // joint, so composing them must not double it.
    setenv("PLATSVC_ROOT", (root.path() + "/").c_str(), 1);
    char path[256];
    u32 size = sizeof path;
    ASSERT_EQ(SMGetPathByProductIDandType(SM_PRODUCT_ID_VANTOR, SM_PATH_TYPE_INI, path, &size), SM_STATUS_SUCCESS);
    EXPECT_EQ(std::string(path), root.path() + "/etc/opt/lumaret/vantor");
    // Adds a subfolder and a file name to the product's folder in one step and returns an
    // allocated string, unlike the call above, which fills the caller's buffer.
    astring* file = SMMakePathFileNameByPIDAndType(SM_PRODUCT_ID_INST_SVC, SM_PATH_TYPE_INI, "ini", "vanlra.ini");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file), root.path() + "/etc/opt/lumaret/instsvc/ini/vanlra.ini");
    SMFreeGeneric(file);
    size = sizeof path;
    EXPECT_EQ(SMGetPathByProductIDandType(SM_PRODUCT_ID_LUROOT, SM_PATH_TYPE_INST, path, &size), SM_STATUS_SUCCESS);
    EXPECT_EQ(std::string(path), root.path() + "/opt/lumaret");
    size = sizeof path;
    // An unknown product is not found, while a known product with an unknown path type is a bad
    // parameter.
    EXPECT_EQ(SMGetPathByProductIDandType(33, SM_PATH_TYPE_INST, path, &size), SM_STATUS_NOT_FOUND);
    EXPECT_EQ(SMGetPathByProductIDandType(34, 3, path, &size), SM_STATUS_BAD_PARAMETER);
    size = 4;
    EXPECT_EQ(SMGetPathByProductIDandType(34, SM_PATH_TYPE_VDAT, path, &size), SM_STATUS_DATA_OVERRUN);
    // The size needed covers the root, the fixed part and the NUL, so it depends on how long the
    // temporary path is.
    EXPECT_EQ(size, root.path().size() + std::strlen("/var/opt/lumaret/vantor") + 1);
    unsetenv("PLATSVC_ROOT");
}

// ---- synchronisation ----

s64 MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

TEST(PlatsvcSync, SemaphoreCountsAndTimesOut) {
    void* sem = SMSemaphoreCreate(nullptr, 0);
    ASSERT_NE(sem, nullptr);
    // A wait of 0 only polls: it times out at once when the count is zero.
    EXPECT_EQ(SMSemaphoreAcquire(sem, 0), SM_STATUS_TIMEOUT);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SMSemaphoreAcquire(sem, 60), SM_STATUS_TIMEOUT);
    // The bound lies 10 ms below the wait asked for, which leaves room for timer rounding while
    // still showing that the call did block.
    EXPECT_GE(MsSince(t0), 50);
    // The refused release must leave the count alone; the next one confirms it by reporting a
    // previous count of 0.
    EXPECT_EQ(SMSemaphoreRelease(sem, -1, nullptr), SM_STATUS_BAD_PARAMETER);
    s32 previous = -1;
    EXPECT_EQ(SMSemaphoreRelease(sem, 2, &previous), SM_STATUS_SUCCESS);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(SMSemaphoreAcquire(sem, 0), SM_STATUS_SUCCESS);
    // The count goes from 2 to 1 to 0. This wait has no limit but returns at once because one unit
    // is left; the poll after it finds none.
    EXPECT_EQ(SMSemaphoreAcquire(sem, SM_WAIT_MSECS_INFINITE), SM_STATUS_SUCCESS);
    EXPECT_EQ(SMSemaphoreAcquire(sem, 0), SM_STATUS_TIMEOUT);
    EXPECT_EQ(SMSemaphoreDestroy(sem), SM_STATUS_SUCCESS);
}

// Global because a signal handler receives nothing but the signal number.
void* gSignalSem = nullptr;
// Runs inside a signal handler, so SMSemaphoreRelease has to restrict itself to what is allowed
// there: taking a lock that the interrupted code holds would hang.
void ReleaseFromHandler(int) { SMSemaphoreRelease(gSignalSem, 1, nullptr); }

TEST(PlatsvcSync, SemaphoreReleasedFromASignalHandlerWakesAWaiter) {
    gSignalSem = SMSemaphoreCreate(nullptr, 0);
    ASSERT_NE(gSignalSem, nullptr);
    struct sigaction sa {};
    sa.sa_handler = ReleaseFromHandler;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, nullptr), 0);
    // Starts at -1 so that a waiter that never stored its result does not pass as success.
    std::atomic<s32> got{-1};
    std::thread waiter([&] { got = SMSemaphoreAcquire(gSignalSem, 10000); });
    // Gives the waiter time to block, so the release has someone to wake. If the thread is slower
    // than that the test still passes, because the count keeps the release until it is acquired.
    std::this_thread::sleep_for(50ms);
    // raise delivers to the calling thread and returns after the handler has run, so the release
    // comes from this thread while the other one waits.
    raise(SIGUSR1);
    waiter.join();
    EXPECT_EQ(got.load(), SM_STATUS_SUCCESS);
    // The handler goes before the semaphore does, so a late signal cannot reach a destroyed
    // object.
    signal(SIGUSR1, SIG_DFL);
    SMSemaphoreDestroy(gSignalSem);
}

TEST(PlatsvcSync, NamedSemaphoreIsSharedByName) {
    // The name is used exactly as it stands: backslashes are neither separators nor folded into
    // slashes.
    const char* name = "C:\\mydirname\\PlatsvcUnitTestSemaphore";
    void* created = SMSemaphoreCreate(name, 0);
    ASSERT_NE(created, nullptr);
    void* opened = SMSemaphoreOpen(name);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(SMSemaphoreOpen("C:/mydirname/PlatsvcUnitTestSemaphore"), nullptr);  // another name
    // Released through one handle and acquired through the other, which shows that both refer to a
    // single count.
    EXPECT_EQ(SMSemaphoreRelease(opened, 1, nullptr), SM_STATUS_SUCCESS);
    EXPECT_EQ(SMSemaphoreAcquire(created, 0), SM_STATUS_SUCCESS);
    SMSemaphoreDestroy(opened);
    SMSemaphoreDestroy(created);
    EXPECT_EQ(SMSemaphoreOpen(name), nullptr);  // the creator removed it
}

TEST(PlatsvcSync, MutexIsNotRecursive) {
    // The same steps run for an unnamed and a named mutex. The cast is needed because a bare
    // nullptr and a string literal have no common type from which the list could be deduced.
    for (const char* name : {static_cast<const char*>(nullptr), "Platsvc Unit Test Mutex"}) {
        void* m = SMMutexCreate(name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(SMMutexLock(m, SM_WAIT_MSECS_INFINITE), SM_STATUS_SUCCESS);
        EXPECT_EQ(SMMutexLock(m, 0), SM_STATUS_TIMEOUT);
        // A wait of 1 ms is tried next to the poll of 0, so both a plain attempt and a timed one
        // are covered.
        EXPECT_EQ(SMMutexLock(m, 1), SM_STATUS_TIMEOUT);
        if (name != nullptr) {
            void* o = SMMutexOpen(name);
            ASSERT_NE(o, nullptr);
            // A second handle obtained by name sees the lock held through the first.
            EXPECT_EQ(SMMutexLock(o, 0), SM_STATUS_TIMEOUT);
            SMMutexDestroy(o);
        }
        EXPECT_EQ(SMMutexUnLock(m), SM_STATUS_SUCCESS);
        EXPECT_NE(SMMutexUnLock(m), SM_STATUS_SUCCESS);  // not locked
        // The failed unlock must do no harm: the mutex can still be taken, and only once, as
        // before.
        EXPECT_EQ(SMMutexLock(m, 0), SM_STATUS_SUCCESS);
        SMMutexUnLock(m);
        SMMutexDestroy(m);
    }
}

TEST(PlatsvcSync, EventsAutoAndManualReset) {
    // The second argument selects manual reset and the third the initial state. This event starts
    // set and resets itself: the first wait uses the signal up and the second times out.
    void* autoEvt = SMEventCreate(nullptr, FALSE, TRUE);
    ASSERT_NE(autoEvt, nullptr);
    EXPECT_EQ(SMEventWait(autoEvt, 0), SM_STATUS_SUCCESS);
    EXPECT_EQ(SMEventWait(autoEvt, 1), SM_STATUS_TIMEOUT);
    SMEventSet(autoEvt);
    EXPECT_EQ(SMEventWait(autoEvt, SM_WAIT_MSECS_INFINITE), SM_STATUS_SUCCESS);
    SMEventDestroy(autoEvt);

    void* manual = SMEventCreate("Platsvc Unit Test Event", TRUE, FALSE);
    ASSERT_NE(manual, nullptr);
    void* opened = SMEventOpen("Platsvc Unit Test Event");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(SMEventOpen("no such event"), nullptr);
    EXPECT_EQ(SMEventWait(opened, 0), SM_STATUS_TIMEOUT);
    // With manual reset a single set satisfies both waits, through either handle, until one of
    // them resets it.
    SMEventSet(manual);
    EXPECT_EQ(SMEventWait(opened, 0), SM_STATUS_SUCCESS);
    EXPECT_EQ(SMEventWait(manual, 0), SM_STATUS_SUCCESS);
    SMEventReset(opened);
    EXPECT_EQ(SMEventWait(manual, 0), SM_STATUS_TIMEOUT);
    SMEventDestroy(opened);
    SMEventDestroy(manual);
    EXPECT_EQ(SMEventOpen("Platsvc Unit Test Event"), nullptr);
}

TEST(PlatsvcSync, ReadWriteLock) {
    void* l = SMRWLCreate();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(SMRWLAcquireReadLock(l, SM_WAIT_MSECS_INFINITE), SM_STATUS_SUCCESS);
    // The conflicting requests come from other threads, so that two different holders are
    // involved. A second reader gets in beside the first, but a writer has to wait and gives up
    // after 20 ms.
    std::thread other([&] {
        EXPECT_EQ(SMRWLAcquireReadLock(l, 0), SM_STATUS_SUCCESS);
        EXPECT_EQ(SMRWLReleaseReadLock(l), SM_STATUS_SUCCESS);
        EXPECT_EQ(SMRWLAcquireWriteLock(l, 20), SM_STATUS_TIMEOUT);
    });
    other.join();
    EXPECT_EQ(SMRWLReleaseReadLock(l), SM_STATUS_SUCCESS);
    // Succeeds without waiting once both readers have released, which also shows that the writer
    // that timed out left no claim behind.
    EXPECT_EQ(SMRWLAcquireWriteLock(l, 0), SM_STATUS_SUCCESS);
    std::thread reader([&] { EXPECT_EQ(SMRWLAcquireReadLock(l, 10), SM_STATUS_TIMEOUT); });
    reader.join();
    EXPECT_EQ(SMRWLReleaseWriteLock(l), SM_STATUS_SUCCESS);
    SMRWLDestroy(l);
}

// Global rather than local because nobody joins the released thread, which could otherwise write
// to the stack of a test that has ended.
std::atomic<int> gThreadRuns{0};
s32 SlowThread(void* ctx) {
    // Sleeps before counting, so that a stop that did not wait for the thread would find the count
    // still 0.
    std::this_thread::sleep_for(30ms);
    static_cast<std::atomic<int>*>(ctx)->fetch_add(1);
    return 0;
}

TEST(PlatsvcSync, ThreadStopWaitsForTheThread) {
    std::atomic<int> done{0};
    void* t = SMThreadStart(SlowThread, &done);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SMThreadStop(t), SM_STATUS_SUCCESS);
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(SMThreadStartAndRelease(SlowThread, &gThreadRuns), SM_STATUS_SUCCESS);
    // There is no handle to wait on, so the count is polled, for about 200 * 5 ms = 1 second at
    // least before giving up.
    for (int i = 0; i < 200 && gThreadRuns.load() == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(gThreadRuns.load(), 1);
}

// ---- libraries and the export context ----

TEST(PlatsvcLibraries, LoadLinkAndTaggedLoads) {
    // The library under test serves as its own sample. It is already loaded in this process, so
    // loading it again gives the same copy, and the symbol's address can be compared with the one
    // linked here.
    const std::string self = testsupport::LibDir() + "/libplatsvc.so";
    void* lib = SMLibLoad(self.c_str());
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(SMLibLinkToExportFN(lib, "SMLibLoad"), reinterpret_cast<void*>(&SMLibLoad));
    EXPECT_EQ(SMLibLinkToExportFN(lib, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(SMLibUnLinkFromExportFN(lib, "SMLibLoad"), SM_STATUS_SUCCESS);
    EXPECT_EQ(SMLibUnLoad(lib), SM_STATUS_SUCCESS);
    EXPECT_EQ(SMLibLoad("/nonexistent/libnothing.so"), nullptr);

    // Each tag keeps a load of its own, even for the same file, so unloading t2 does not concern
    // t1.
    EXPECT_NE(SMFLibLinkToExportFN("t1", self.c_str(), "SMThreadYield"), nullptr);
    EXPECT_NE(SMFLibLinkToExportFN("t2", self.c_str(), "SMThreadYield"), nullptr);
    EXPECT_EQ(SMFLibLinkToExportFN("t3", self.c_str(), "NoSuchSymbol"), nullptr);
    EXPECT_EQ(SMFLibUnLoad("t2"), SM_STATUS_SUCCESS);
    // The tag is forgotten with the first unload; a second one finds nothing.
    EXPECT_EQ(SMFLibUnLoad("t2"), SM_STATUS_NOT_FOUND);
    // t1 is left for the library to unload at exit.
}

TEST(PlatsvcExportContext, SetGetReset) {
    void* original = SMGetExportContext();
    ASSERT_NE(original, nullptr);
    // Only its address matters, as a value that differs from the default context. It lives on this
    // stack, so the default has to be back before the test ends; both a null and the reset call
    // restore it.
    int mine = 0;
    SMSetExportContext(&mine);
    EXPECT_EQ(SMGetExportContext(), &mine);
    SMSetExportContext(nullptr);
    EXPECT_EQ(SMGetExportContext(), original);
    SMSetExportContext(&mine);
    SMResetExportContext();
    EXPECT_EQ(SMGetExportContext(), original);
}

// ---- products, lists, record locks, file-access preparation ----

TEST(PlatsvcProducts, SidTable) {
    for (const auto& [id, sid] : std::vector<std::pair<s32, std::string>>{{34, "vantor"}, {35, "instsvc"}, {45, "suptlib"}}) {
        char buf[16];
        u32 size = sizeof buf;
        ASSERT_EQ(SMProductIDToSID(id, buf, &size), SM_STATUS_SUCCESS);
        EXPECT_EQ(buf, sid);
        // The table is checked in both directions, so an id and its name have to agree.
        EXPECT_EQ(SMSIDToProductID(sid.c_str()), id);
    }
    char small[2];
    u32 size = sizeof small;
    EXPECT_EQ(SMProductIDToSID(34, small, &size), SM_STATUS_DATA_OVERRUN);
    // "vantor" has 6 characters, and the NUL makes 7.
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(SMProductIDToSID(99, small, &size), SM_STATUS_NOT_FOUND);
    // The name is matched without regard to case; a name that is unknown or empty gives 0, which
    // stands for no product.
    EXPECT_EQ(SMSIDToProductID("VANTOR"), 34);
    EXPECT_EQ(SMSIDToProductID("pextal"), 0);
    EXPECT_EQ(SMSIDToProductID(""), 0);
}

TEST(PlatsvcLists, CommaSeparatedValues) {
    struct Case {
        const char* csv;
        std::vector<std::string> items;
    };
    // Blanks around items are trimmed, and empty items count: n commas make n + 1 items, so an
    // empty text is one empty item and a lone comma is two.
    for (const Case& c : std::vector<Case>{{"1,2", {"1", "2"}}, {" a , b ,c", {"a", "b", "c"}}, {"x", {"x"}},
                                           {"1,,2", {"1", "", "2"}}, {"", {""}}, {",", {"", ""}}}) {
        u32 count = 0;
        astring* list = SMUTF8CSVToUTF8List(c.csv, &count);
        ASSERT_NE(list, nullptr);
        std::vector<std::string> items;
        const char* p = list;
        // The list is each item with its NUL, then one more NUL. The count has to drive the loop,
        // because an empty item looks like the end: "1,,2" is stored as 1, NUL, NUL, 2, NUL, NUL,
        // and stopping at an empty string would lose the 2.
        for (u32 i = 0; i < count; ++i, p += std::strlen(p) + 1) items.emplace_back(p);
        EXPECT_EQ(items, c.items) << c.csv;
        EXPECT_EQ(*p, '\0');
        SMFreeGeneric(list);
    }
    u32 count = 0;
    EXPECT_EQ(SMUTF8CSVToUTF8List(nullptr, &count), nullptr);
}

TEST(PlatsvcFileLocks, AnotherProcessWaitsABoundedTime) {
    testsupport::TempDir dir;
    const std::string path = dir.file("locked");
    testsupport::WriteFile(path, "");
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // One pipe runs each way: the child says on the first that it holds the lock, the parent says
    // on the second that it may go.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // POSIX record locks belong to a process and do not conflict within it, so a second process
    // has to hold the lock.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int cfd = open(path.c_str(), O_RDWR);
        char c = OSSuptLockFileByFD(cfd, TRUE, 0) == SM_STATUS_SUCCESS ? 'y' : 'n';
        // The read blocks until the parent has finished its checks, which keeps the lock held
        // meanwhile. The child leaves with _exit so that it runs neither the rest of the tests nor
        // the exit handlers it inherited.
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OSSuptLockFileByFD(fd, TRUE, 100), SM_STATUS_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    // The other lock mode is refused too while the child holds the file, and a wait of 0 answers
    // immediately.
    EXPECT_EQ(OSSuptLockFileByFD(fd, FALSE, 0), SM_STATUS_TIMEOUT);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    // The child has been reaped by now and its lock went with it, so the same request that timed
    // out before succeeds.
    EXPECT_EQ(OSSuptLockFileByFD(fd, TRUE, 1000), SM_STATUS_SUCCESS);
    EXPECT_EQ(OSSuptUnLockFileByFD(fd), SM_STATUS_SUCCESS);
    EXPECT_EQ(OSSuptLockFileByFD(-1, TRUE, 0), SM_STATUS_BAD_PARAMETER);
    for (int p : {fd, ready[0], ready[1], done[0], done[1]}) close(p);
}

TEST(PlatsvcPrepFileAccess, IsLoggedAndAnsweredWithoutTouchingTheFile) {
    testsupport::TempDir state;
    setenv("KIVSIM_STATE", state.path().c_str(), 1);
    const std::string file = state.file("data.ini");
    // The stored 7 is a decoy: the answer expected below is 0, so it cannot have come from the
    // file.
    testsupport::WriteFile(file, "[VANCONF]\nprepfileaccess=7\n");
    // An unusual mode, so that a call that set permissions on the file would show in the check
    // below.
    chmod(file.c_str(), 0604);
    u32 value = 99;
    const u32 dflt = 0;
    u32 size = sizeof value;
    // Section and key differ in case from the file and from the later calls, so the special
    // handling has to match without regard to case.
    EXPECT_EQ(SMReadINIPathFileValue("vanconf", "PrepFileAccess", SM_INI_TYPE_U32, &value, &size, &dflt, sizeof dflt,
                                     file.c_str(), TRUE),
              SM_STATUS_SUCCESS);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(testsupport::ReadFile(file), "[VANCONF]\nprepfileaccess=7\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    // The whole log is compared, so the call must be recorded exactly once, with the path as it
    // was passed.
    EXPECT_EQ(testsupport::ReadFile(state.file("requests.log")),
              "{\"face\":\"platsvc\",\"op\":\"prepfileaccess\",\"args\":{\"file\":\"" + file + "\"},\"status\":0}\n");
    // Other keys of the section are read as ever.
    size = sizeof value;
    // The key has just one more character than the special one. It must not be matched by its
    // beginning, so it goes to the file, where it does not exist.
    EXPECT_EQ(SMReadINIPathFileValue("VANCONF", "prepfileaccessx", SM_INI_TYPE_U32, &value, &size, nullptr, 0,
                                     file.c_str(), TRUE),
              SM_STATUS_NOT_FOUND);
}

}  // namespace

namespace {

// ---- SDO writes, hash ids, mutex re-lock ----

TEST(PlatsvcSDOWrite, GrowingValueMovesToTheEndAndTheTailShrinksInPlace) {
    SMSDOConfig* c = SMSDOConfigAlloc();
    ASSERT_NE(c, nullptr);
    const u32 a = 1, b = 2;
    ASSERT_EQ(SMSDOConfigAddData(c, 1, SM_SDO_TYPE_U32, &a, 4, FALSE), 0);
    ASSERT_EQ(SMSDOConfigAddData(c, 2, SM_SDO_TYPE_U32, &b, 4, FALSE), 0);
    EXPECT_EQ(SMSDOConfigAddData(c, 2, SM_SDO_TYPE_U32, &a, 4, FALSE), SM_STATUS_UNSUCCESSFUL);  // no replace
    std::vector<u8> buf(256);
    u32 size = static_cast<u32>(buf.size());
    ASSERT_EQ(SMSDOConfigToBinary(c, buf.data(), &size), 0);
    const u32 base = size;
    const u64 big = 0x1122334455667788ull;
    // Goes in as the capacity of the buffer and comes back as the size of the binary, so it is
    // reset before each write.
    u32 room = static_cast<u32>(buf.size());
    ASSERT_EQ(SMSDOBinarySetData(buf.data(), &room, 1, SM_SDO_TYPE_U64, &big, 8), 0);  // grows: moves
    // The new 8 bytes are added at the end and the old 4 are not reclaimed, so the growth is 8 and
    // not 4.
    EXPECT_EQ(room, base + 8);
    room = static_cast<u32>(buf.size());
    ASSERT_EQ(SMSDOBinarySetData(buf.data(), &room, 1, SM_SDO_TYPE_U8, &big, 1), 0);  // now last: shrinks
    // The value is now last and can shrink where it is: its 8 bytes become 1, and base + 8 - 7 is
    // base + 1.
    EXPECT_EQ(room, base + 1);
    u8 attr = 0;
    u32 v = 0, vs = sizeof v;
    // Item 2 was never written, so reading it back shows that moving and shrinking item 1 left its
    // neighbour intact.
    ASSERT_EQ(SMSDOBinaryGetDataByID(buf.data(), 2, &attr, &v, &vs), 0);
    EXPECT_EQ(v, 2u);
    // Too little room: 16 with the size needed, the binary unchanged.
    room = base + 1;
    const std::vector<u8> huge(300, 'x');
    EXPECT_EQ(SMSDOBinarySetData(buf.data(), &room, 2, SM_SDO_TYPE_ASTRING, huge.data(), 300), SM_STATUS_DATA_OVERRUN);
    // The size is read from the binary itself and still matches the last successful write, so the
    // refused one changed nothing.
    EXPECT_EQ(SMSDOBinaryGetSize(buf.data(), 0), base + 1);
    SMSDOConfigFree(c);
}

TEST(PlatsvcHashIDs, LowestHighestAndBoundaries) {
    std::vector<u8> t(SMHashTableBytesNeeded(15));
    // The ids 1 to 15 take one bit each, which needs 2 bytes. Ids start at 1 because 0 is the
    // answer for a full table, as both searches show below.
    ASSERT_EQ(t.size(), 2u);
    ASSERT_EQ(SMClearHashTable(t.data(), 15), 0);
    for (u32 n = 1; n <= 15; ++n) ASSERT_EQ(SMAcquireHashID(t.data(), 15, SM_HASH_TYPE_LOWEST_AVAILABLE), n);
    EXPECT_EQ(SMAcquireHashID(t.data(), 15, SM_HASH_TYPE_LOWEST_AVAILABLE), 0u);
    EXPECT_EQ(SMAcquireHashID(t.data(), 15, SM_HASH_TYPE_HIGHEST_AVAILABLE), 0u);
    ASSERT_EQ(SMReleaseHashID(t.data(), 15, 3), 0);
    EXPECT_EQ(SMVerifyHashID(t.data(), 15, 3), SM_STATUS_NOT_FOUND);
    EXPECT_EQ(SMReleaseHashID(t.data(), 15, 16), SM_STATUS_BAD_PARAMETER);
    // The search finds the next id in use after the one given: 3 has just been released, so the
    // answer after 2 is 4.
    EXPECT_EQ(SMFindNextHashID(t.data(), 15, 2), 4u);
    EXPECT_EQ(SMGetMaxInUseID(t.data(), 15), 15u);
    // The gap left by the release is filled first, although ids above it are taken.
    EXPECT_EQ(SMAcquireHashID(t.data(), 15, SM_HASH_TYPE_LOWEST_AVAILABLE), 3u);
}

// The holder gets a time-out rather than a second lock. Code that holds such a mutex must
// therefore not lock it again with an infinite wait, which could not end.
TEST(PlatsvcSyncObjects, AHeldMutexTimesOutForItsHolder) {
    void* m = SMMutexCreate(nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(SMMutexLock(m, SM_WAIT_MSECS_INFINITE), 0);
    EXPECT_EQ(SMMutexLock(m, 0), SM_STATUS_TIMEOUT);
    EXPECT_EQ(SMMutexLock(m, 1), SM_STATUS_TIMEOUT);
    EXPECT_EQ(SMMutexUnLock(m), 0);
    EXPECT_NE(SMMutexUnLock(m), 0);  // not locked
    SMMutexDestroy(m);
}

}  // namespace
