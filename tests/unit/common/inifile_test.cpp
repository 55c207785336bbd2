/*
 * Tests of the INI reader, the in-memory tree of sections and keys, and the writer. Most tests
 * write a text to a temporary directory or build a tree by calls, then compare keys, line numbers,
 * status codes or the saved bytes. A tree that was opened or created belongs to the test, which
 * releases it with inifileClose; section and key pointers lead into that tree and are used before
 * the close. Failing calls are checked for what they leave untouched as well as for their status.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "inifile.h"
#include "proc.hpp"

namespace {

// The framework builds a new fixture for each test, so each one has its own directory and cannot
// see files of another.
class IniFileTest : public testing::Test {
protected:
    // Writes content to a file of the temporary directory and opens it.
    uint32_t Open(const std::string& content, IniFile** out)
    {
        // The name is the same at each call, so a second Open overwrites the first file. Trees
        // opened earlier must therefore hold their own copy of the content.
        const std::string path = dir_.file("in.ini");
        testsupport::WriteFile(path, content);
        return inifileOpen(path.c_str(), out);
    }
    IniFile* OpenOk(const std::string& content)
    {
        IniFile* file = nullptr;
        // A fatal assertion needs a function returning void, so a failure is only recorded here
        // and callers check for null themselves.
        EXPECT_EQ(Open(content, &file), INI_OK);
        return file;
    }
    static std::vector<std::string> Keys(IniSection* s)
    {
        std::vector<std::string> keys;
        // The index runs until the getter returns null, so the walk relies on null for an index
        // past the last key rather than on keyCount.
        for (uint32_t i = 0; IniKey* k = inifileGetKey(s, i); ++i) {
            keys.push_back(std::string(inifileGetKeyName(k)) + "=" + inifileGetKeyValue(k) + "@" +
                           std::to_string(inifileGetKeyLineNumber(k)));
        }
        return keys;
    }
    testsupport::TempDir dir_;
};

TEST_F(IniFileTest, SectionsKeysCommentsAndLineNumbers)
{
    // The blank before the trailing note goes too, leaving abc as the value. Section lookup by
    // name is case-sensitive.
    IniFile* f = OpenOk("[cfgLanNetworking]\ncfgNicEnable = 1\ncfgDNSDomainName=abc ; note\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sectionCount, 1u);
    IniSection* s = inifileGetSection(f, 0);
    EXPECT_STREQ(inifileGetSectionName(s), "cfgLanNetworking");
    EXPECT_EQ(inifileGetSectionLineNumber(s), 1);
    EXPECT_EQ(Keys(s), (std::vector<std::string>{"cfgNicEnable=1@2", "cfgDNSDomainName=abc@3"}));
    EXPECT_EQ(inifileGetNumKeys(s), 2u);
    EXPECT_STREQ(inifileGetKeyValueByName(f, "cfgLanNetworking", "cfgDNSDomainName"), "abc");
    EXPECT_EQ(inifileGetKeyValueByName(f, "cfglannetworking", "cfgDNSDomainName"), nullptr);
    EXPECT_EQ(inifileClose(f), INI_OK);
}

TEST_F(IniFileTest, WhatTheReaderSkipsDropsAndKeeps)
{
    IniFile* f = OpenOk(
        "\xEF\xBB\xBF# a byte-order mark first\n"
        "  [  A b  ] trailing\n"       // name trimmed, rest ignored
        "# comment=1\n"
        "   ; comment=2\n"
        "x = a\tb = c \r\n"            // TAB removed, '=' kept in the value
        "\t# behind a TAB\n"
        "\n"
        "y=\n"
        "[A b]\n"
        "z= 1 2 \n");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->sectionCount, 2u);
    IniSection* first = inifileGetSection(f, 0);
    EXPECT_STREQ(inifileGetSectionName(first), "A b");
    EXPECT_EQ(inifileGetSectionLineNumber(first), 2);
    EXPECT_EQ(Keys(first), (std::vector<std::string>{"x=ab = c@5", "y=@8"}));
    // Duplicate sections stay apart; the lookup finds the first.
    EXPECT_EQ(inifileGetSectionByName(f, "A b"), first);
    EXPECT_EQ(Keys(inifileGetSection(f, 1)), (std::vector<std::string>{"z=1 2@10"}));
    EXPECT_EQ(inifileGetSection(f, 2), nullptr);
    inifileClose(f);
}

TEST_F(IniFileTest, CrLfFileParsesLikeLfFile)
{
    IniFile* lf = OpenOk("[s]\na=1\nb = 2\n");
    IniFile* crlf = OpenOk("[s]\r\na=1\r\nb = 2\r\n");
    // Both trees came from the same path, and the first was loaded before the second text replaced
    // it.
    ASSERT_TRUE(lf && crlf);
    EXPECT_EQ(Keys(inifileGetSection(lf, 0)), Keys(inifileGetSection(crlf, 0)));
    inifileClose(lf);
    inifileClose(crlf);
}

TEST_F(IniFileTest, OverLongLineOrNulByteIsRefused)
{
    // With the two characters of a= the line is exactly INI_MAX_TEXT long, so the CR and LF after
    // it must not count towards the limit.
    const std::string longest(INI_MAX_TEXT - 2, 'v');
    IniFile* f = OpenOk("[s]\na=" + longest + "\r\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(inifileGetKeyValue(inifileGetKey(inifileGetSection(f, 0), 0))), longest);
    inifileClose(f);

    // The pointer starts as its own address, a value that is not null, so finding null afterwards
    // proves that the failed open cleared it.
    IniFile* out = reinterpret_cast<IniFile*>(&out);
    EXPECT_EQ(Open("[s]\na=" + longest + "v\nb=1\n", &out), INI_ERR_LINE_TOO_LONG);
    EXPECT_EQ(out, nullptr);
    // A comment is held to the limit too, so the length is checked before the line is skipped.
    EXPECT_EQ(Open("[s]\n; " + std::string(5000, 'c') + "\n", &out), INI_ERR_LINE_TOO_LONG);
    // The explicit length carries the bytes behind the NUL into the file; built from the literal
    // alone, the string would end at a=1. A NUL byte shares the status of a line that is too long.
    EXPECT_EQ(Open(std::string("[s]\na=1\0b\n", 11), &out), INI_ERR_LINE_TOO_LONG);
    EXPECT_EQ(out, nullptr);
}

TEST_F(IniFileTest, OpenErrors)
{
    IniFile* out = nullptr;
    EXPECT_EQ(inifileOpen(nullptr, &out), INI_ERR_OPEN);
    EXPECT_EQ(inifileOpen(dir_.file("missing").c_str(), &out), INI_ERR_OPEN);
    EXPECT_EQ(inifileOpen((std::string("/").append(255, 'p')).c_str(), &out), INI_ERR_OPEN);
    // The file exists here, so the refusal can come only from the null output pointer.
    testsupport::WriteFile(dir_.file("x"), "[s]\n");
    EXPECT_EQ(inifileOpen(dir_.file("x").c_str(), nullptr), INI_ERR_OPEN);
    // Only a regular file is read: a directory is refused at the open.
    EXPECT_EQ(inifileOpen(dir_.path().c_str(), &out), INI_ERR_OPEN);
    EXPECT_EQ(out, nullptr);
}

// Every line either loads or refuses the file, naming that line: nothing
// is left out in silence.
TEST_F(IniFileTest, LinesThatWouldBeLeftOutRefuseTheFile)
{
    const std::string path = dir_.file("bad.ini");
    // The line is the 1-based number of the refused line, or 0 where the file as a whole lacks a
    // section and no single line is at fault.
    struct Case {
        std::string text;
        uint32_t status;
        uint32_t line;
    };
    // In the last row the third line holds nothing but a byte-order mark: it is no blank line
    // there and counts as a syntax error. The too-long row has 2 + INI_MAX_TEXT - 1 characters,
    // one over the limit.
    const Case cases[] = {
        {"orphan=1\n[s]\na=1\n", INI_ERR_NO_SECTION, 1},
        {"; only comments\n\n# and blanks\n", INI_ERR_NO_SECTION, 0},
        {"", INI_ERR_NO_SECTION, 0},
        {"[s]\na=1\nno equals here\n", INI_ERR_SYNTAX, 3},
        {"[s]\n[open\n", INI_ERR_SYNTAX, 2},
        {"[s]\n\xEF\xBB\xBF[t]\n", INI_ERR_SYNTAX, 2},   // a mark only counts first
        {"[s]\na=" + std::string(INI_MAX_TEXT - 1, 'v') + "\n", INI_ERR_LINE_TOO_LONG, 2},
        {"\xEF\xBB\xBF[s]\na=1\n\xEF\xBB\xBF", INI_ERR_SYNTAX, 3},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(path, c.text);
        IniFile* out = reinterpret_cast<IniFile*>(&out);
        // A start value that no row expects shows that the reader sets the line, also when it
        // reports 0.
        uint32_t line = 99;
        EXPECT_EQ(inifileOpen(path.c_str(), &out, &line), c.status) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(out, nullptr);
    }
    // The mark does not count against the first line's length.
    IniFile* f = OpenOk("\xEF\xBB\xBF[" + std::string(INI_MAX_TEXT - 2, 's') + "]\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(strlen(inifileGetSectionName(inifileGetSection(f, 0))), INI_MAX_TEXT - 2);
    inifileClose(f);
    // The text is a phrase to follow the name of a line. A failed open concerns no line and has
    // none.
    EXPECT_STREQ(inifileRefusalText(INI_ERR_NO_SECTION), "is a key outside any section");
    EXPECT_EQ(inifileRefusalText(INI_ERR_OPEN), nullptr);
}

// A variant reader: revived comments, dropped placeholders.
TEST_F(IniFileTest, ReadRulesReviveCommentsAndDropValues)
{
    const std::string path = dir_.file("v.ini");
    testsupport::WriteFile(path, "[s]\n## # keepIndex=2\n#other=1\nw=******** (Write-Only)\nv=1\n");
    const IniReadRules rules{[](const char* line) { return strstr(line, "Index") != nullptr; },
                             "******** (Write-Only)"};
    std::FILE* in = std::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    IniFile* f = nullptr;
    EXPECT_EQ(inifileRead(in, path.c_str(), &rules, &f, nullptr), INI_OK);
    // The stream stays with the caller, who closes it after the read; the tree is used afterwards
    // without it.
    std::fclose(in);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Keys(inifileGetSection(f, 0)), (std::vector<std::string>{"keepIndex=2@2", "v=1@5"}));
    EXPECT_STREQ(f->path, path.c_str());
    inifileClose(f);
}

// Entries with an empty name stay in memory but are not written. The unnamed section still leaves
// its empty line, so two empty lines stand between A and B, one for it and one before [B].
TEST_F(IniFileTest, SaveFormatSkipsEmptyNames)
{
    IniFile* f = inifileCreate();
    ASSERT_NE(f, nullptr);
    IniSection* a = inifileAddNewSection(f, "A");
    inifileSetKeyValueByHandle(a, "a", "1");
    inifileSetKeyValueByHandle(a, "", "hidden");
    inifileSetKeyValueByHandle(a, "b", "x=y");
    inifileAddNewSection(f, "");
    IniSection* b = inifileAddNewSection(f, "B");
    inifileSetKeyValueByHandle(b, "c", "");
    EXPECT_EQ(inifileGetSectionLineNumber(b), 0);
    const std::string path = dir_.file("out.ini");
    EXPECT_EQ(inifileSave(f, path.c_str()), INI_OK);
    EXPECT_EQ(testsupport::ReadFile(path), "[A]\na=1\nb=x=y\n\n\n[B]\nc=\n");
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The saved file is readable and writable by its owner alone, whatever wider mode the process
    // mask would allow.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Saved and read back, the named entries come back.
    IniFile* again = nullptr;
    ASSERT_EQ(inifileOpen(path.c_str(), &again), INI_OK);
    EXPECT_EQ(again->sectionCount, 2u);
    EXPECT_STREQ(inifileGetKeyValueByName(again, "A", "b"), "x=y");
    inifileClose(again);

    // A symlink is not written through; an unwritable path is status 11.
    testsupport::WriteFile(dir_.file("victim"), "keep");
    ASSERT_EQ(symlink(dir_.file("victim").c_str(), dir_.file("link").c_str()), 0);
    EXPECT_EQ(inifileSave(f, dir_.file("link").c_str()), INI_ERR_WRITE);
    EXPECT_EQ(testsupport::ReadFile(dir_.file("victim")), "keep");
    EXPECT_EQ(inifileSave(f, dir_.file("no/such/dir").c_str()), INI_ERR_WRITE);
    EXPECT_EQ(inifileSave(nullptr, path.c_str()), INI_ERR_NULL);
    inifileClose(f);
}

TEST_F(IniFileTest, SaveHasNoEmptyLineBeforeTheFirstWrittenSection)
{
    IniFile* f = inifileCreate();
    ASSERT_NE(f, nullptr);
    // An unnamed section ahead of the first written one leaves no empty line, so the file starts
    // at [A]. The one between A and B does, as in the test above.
    inifileAddNewSection(f, "");
    inifileSetKeyValueByHandle(inifileAddNewSection(f, "A"), "a", "1");
    inifileAddNewSection(f, "");
    inifileAddNewSection(f, "B");
    const std::string path = dir_.file("out.ini");
    EXPECT_EQ(inifileSave(f, path.c_str()), INI_OK);
    EXPECT_EQ(testsupport::ReadFile(path), "[A]\na=1\n\n\n[B]\n");
    inifileClose(f);
}

TEST_F(IniFileTest, SetKeyReplacesOrAppendsAndBoundsLengths)
{
    IniFile* f = inifileCreate();
    IniSection* s = inifileAddNewSection(f, "s");
    EXPECT_EQ(inifileSetKeyValueByHandle(s, "k", "1"), INI_OK);
    // Setting an existing name replaces the value in place, so the count stays at 1.
    EXPECT_EQ(inifileSetKeyValueByHandle(s, "k", "2"), INI_OK);
    EXPECT_EQ(s->keyCount, 1u);
    EXPECT_STREQ(inifileGetKeyValue(inifileGetKeyByName(s, "k")), "2");

    // The limit applies to the name and the value separately here, and exactly INI_MAX_TEXT is
    // accepted. The reader instead limits the whole line, with name, '=' and value together.
    const std::string max(INI_MAX_TEXT, 'm');
    const std::string over(INI_MAX_TEXT + 1, 'o');
    EXPECT_EQ(inifileSetKeyValueByHandle(s, max.c_str(), max.c_str()), INI_OK);
    EXPECT_EQ(inifileSetKeyValueByHandle(s, over.c_str(), "v"), INI_ERR_KEY_NAME);
    EXPECT_EQ(inifileSetKeyValueByHandle(s, "k", over.c_str()), INI_ERR_VALUE);
    EXPECT_STREQ(inifileGetKeyValue(inifileGetKeyByName(s, "k")), "2");
    EXPECT_EQ(inifileSetKeyValueByHandle(s, nullptr, "v"), INI_ERR_NULL);
    EXPECT_EQ(inifileSetKeyValueByHandle(s, "k", nullptr), INI_ERR_NULL);
    // A null handle fails the record check and gives INI_ERR_MAGIC, whereas a null name or value
    // gives INI_ERR_NULL.
    EXPECT_EQ(inifileSetKeyValueByHandle(nullptr, "k", "v"), INI_ERR_MAGIC);

    EXPECT_EQ(inifileAddNewSection(f, over.c_str()), nullptr);
    EXPECT_NE(inifileAddNewSection(f, max.c_str()), nullptr);
    EXPECT_NE(inifileAddNewSection(f, "s"), nullptr);  // repeated names stay separate
    EXPECT_EQ(f->sectionCount, 3u);

    // The call by name adds a missing section, which makes the count 4. With two sections named s,
    // setting and looking up both go to an existing one and agree on the value 3.
    EXPECT_EQ(inifileSetKeyValueByName(f, "new", "a", "1"), INI_OK);
    EXPECT_EQ(inifileSetKeyValueByName(f, "s", "k", "3"), INI_OK);
    EXPECT_STREQ(inifileGetKeyValueByName(f, "s", "k"), "3");
    EXPECT_EQ(f->sectionCount, 4u);
    EXPECT_EQ(inifileSetKeyValueByName(f, over.c_str(), "a", "1"), INI_ERR_SECTION_NAME);
    EXPECT_EQ(inifileSetKeyValueByName(f, "t", over.c_str(), "1"), INI_ERR_KEY_NAME);
    EXPECT_EQ(inifileSetKeyValueByName(f, "t", "a", over.c_str()), INI_ERR_VALUE);
    // No section t has appeared: name, key and value are all checked before a section is added, so
    // a refused call changes nothing.
    EXPECT_EQ(f->sectionCount, 4u);
    EXPECT_EQ(inifileSetKeyValueByName(nullptr, "t", "a", "1"), INI_ERR_NULL);
    inifileClose(f);
}

TEST_F(IniFileTest, RemoveKeyRelinks)
{
    IniFile* f = OpenOk("[s]\na=1\nb=2\nc=3\n[t]\nd=4\n");
    IniSection* s = inifileGetSection(f, 0);
    IniSection* t = inifileGetSection(f, 1);
    // The key is looked up in the section's own list, and 1 means it was not found there. Success
    // is 0.
    EXPECT_EQ(inifileRemoveKey(t, inifileGetKey(s, 0)), 1u);  // not a key of t
    EXPECT_EQ(inifileRemoveKey(s, inifileGetKey(s, 1)), 0u);
    EXPECT_EQ(Keys(s), (std::vector<std::string>{"a=1@2", "c=3@4"}));
    EXPECT_EQ(s->keyCount, 2u);
    EXPECT_EQ(inifileRemoveKey(s, nullptr), 1u);
    // The last key removed, the next one still goes at the end.
    EXPECT_EQ(inifileRemoveKey(s, inifileGetKey(s, 1)), 0u);
    EXPECT_EQ(inifileSetKeyValueByHandle(s, "e", "5"), INI_OK);
    EXPECT_EQ(inifileSetKeyValueByHandle(s, "f", "6"), INI_OK);
    EXPECT_EQ(Keys(s), (std::vector<std::string>{"a=1@2", "e=5@0", "f=6@0"}));
    EXPECT_EQ(inifileRemoveKey(s, inifileGetKey(s, 0)), 0u);
    EXPECT_EQ(Keys(s), (std::vector<std::string>{"e=5@0", "f=6@0"}));
    inifileClose(f);
    IniFile* created = inifileCreate();
    IniSection* empty = inifileAddNewSection(created, "e");
    // The stray key carries the right magic but is in no list. It lives on the stack, so accepting
    // it on its magic alone would release memory that was not allocated.
    IniKey stray{};
    stray.magic = INIKEY_MAGIC;
    EXPECT_EQ(inifileRemoveKey(empty, &stray), 1u);
    inifileClose(created);
}

// Each kind of record is recognised by its magic. Getters answer a wrong kind as they answer a
// missing one: null for pointers, 0 for the count and -1 for a line number, which differs from the
// 0 of a created record.
TEST_F(IniFileTest, WrongRecordKindIsTreatedAsMissing)
{
    IniFile* f = inifileCreate();
    IniSection* s = inifileAddNewSection(f, "s");
    inifileSetKeyValueByHandle(s, "k", "v");
    IniKey* k = inifileGetKey(s, 0);
    auto* sectionAsFile = reinterpret_cast<IniFile*>(s);
    auto* keyAsSection = reinterpret_cast<IniSection*>(k);
    EXPECT_EQ(inifileClose(sectionAsFile), INI_ERR_MAGIC);
    EXPECT_EQ(inifileSave(sectionAsFile, dir_.file("x").c_str()), INI_ERR_MAGIC);
    EXPECT_EQ(inifileGetSection(sectionAsFile, 0), nullptr);
    EXPECT_EQ(inifileGetSectionName(keyAsSection), nullptr);
    EXPECT_EQ(inifileGetSectionLineNumber(keyAsSection), -1);
    EXPECT_EQ(inifileGetNumKeys(keyAsSection), 0u);
    EXPECT_EQ(inifileSetKeyValueByHandle(keyAsSection, "a", "b"), INI_ERR_MAGIC);
    EXPECT_EQ(inifileGetKeyName(reinterpret_cast<IniKey*>(s)), nullptr);
    EXPECT_EQ(inifileGetKeyLineNumber(nullptr), -1);
    EXPECT_EQ(inifileAddNewSection(sectionAsFile, "x"), nullptr);
    EXPECT_EQ(inifileClose(nullptr), INI_ERR_NULL);
    // The refused close above released nothing, so the real handle still closes normally.
    EXPECT_EQ(inifileClose(f), INI_OK);
}

TEST(IniTextHelpers, StripAndTrim)
{
    // The helpers edit the text in place, so they need writable arrays rather than literals.
    char text[] = "\ta\tb\t";
    inifileStripChar(text, '\t');
    EXPECT_STREQ(text, "ab");
    char left[] = "   x y ";
    inifileTrimLeft(left);
    // The array itself now starts with x, so the rest of the text was moved to the front of the
    // buffer.
    EXPECT_STREQ(left, "x y ");
    inifileTrimRight(left);
    EXPECT_STREQ(left, "x y");
    char blanks[] = "   ";
    // A text of nothing but blanks must stop at its first character and come out empty.
    inifileTrimRight(blanks);
    EXPECT_STREQ(blanks, "");
    char tabs[] = "\tx\t";
    inifileTrimRight(tabs);  // only blanks are trimmed
    EXPECT_STREQ(tabs, "\tx\t");
    // Null is ignored; the calls have no result to check, and returning at all is the test.
    inifileStripChar(nullptr, 'a');
    inifileTrimLeft(nullptr);
    inifileTrimRight(nullptr);
}

}  // namespace
