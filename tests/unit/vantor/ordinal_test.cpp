// The alias ordinal allocator over INI fixtures.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "proc.hpp"
#include "vncmd.h"

namespace {

// Each test gets a zeroed control block whose error stream is a temporary file, so the messages
// the allocator prints can be compared as text.
class Ordinals : public ::testing::Test {
protected:
    void SetUp() override {
        err_ = std::tmpfile();
        ctl_.pErrStream = err_;
    }
    void TearDown() override { std::fclose(err_); }
    s32 Next(const char* item, const char* section, u32 flags = 0, const std::string& path = Fixture()) {
        return FindNextOrdinal(&ctl_, item, flags, path.c_str(), section);
    }
    static std::string Fixture() { return testsupport::SourcePath("tests/unit/vantor/fixtures/aliases.ini"); }
    // Rewinding does not empty the stream, so a second call returns the earlier messages too. The
    // read runs to end of file, which lets the stream be written again afterwards; text past 1023
    // bytes is cut.
    std::string Errors() {
        std::fflush(err_);
        std::rewind(err_);
        char buf[1024] = {};
        return std::string(buf, std::fread(buf, 1, sizeof buf - 1, err_));
    }
    VNCmdControl ctl_{};
    FILE* err_ = nullptr;
};

TEST_F(Ordinals, LowestFreeOrdinal) {
    EXPECT_EQ(Next("new", "Empty Section"), 0);
    EXPECT_EQ(Next("new", "No Such Section"), 0);
    EXPECT_EQ(Next("new", "Gap", 0, "/nonexistent/aliases.ini"), 0);
    EXPECT_EQ(Next("new", "Gap"), 2);
    // Lower-case hexadecimal and decimal ordinals both count.
    EXPECT_EQ(Next("new", "Mixed Forms"), 1);
    // Keys whose ordinal reads as neither are no entries.
    EXPECT_EQ(Next("new", "Not A Number"), 1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(Ordinals, DuplicatesAreRefusedUnlessUpdating) {
    EXPECT_EQ(Next("second", "Gap"), VNCMD_ORDINAL_DUPLICATE);
    EXPECT_EQ(Errors(), "Error! Duplicate alias name (second) found\n");
    EXPECT_EQ(Next("second", "Gap", VNCMD_ORDINAL_FLAG_UPDATE), 1);
    EXPECT_EQ(Next("Second", "Gap"), 2);  // names compare exactly
    // The entry named 10 sits at ordinal 10, while a new name in this section gets 1. The answer
    // therefore comes from the entry found, not from the search for a free ordinal.
    EXPECT_EQ(Next("10", "Mixed Forms", VNCMD_ORDINAL_FLAG_UPDATE), 10);
    // An entry whose key carries no ordinal cannot be updated in place.
    EXPECT_EQ(Next("no ordinal", "Mixed Forms", VNCMD_ORDINAL_FLAG_UPDATE), 1);
}

TEST_F(Ordinals, OrdinalOutOfBoundsFails) {
    // Ordinals run from 0 to 63, so the 64 read here is the first one refused; the max in the
    // message is an exclusive bound.
    EXPECT_EQ(Next("new", "Out Of Bounds"), -1);
    EXPECT_EQ(Errors(), "Alias ordinal read: 64 is out of bounds, max: 64\n");
}

TEST_F(Ordinals, FullSectionFails) {
    testsupport::TempDir dir;
    std::string ini = "[Full]\n";
    for (int i = 0; i < 64; ++i) {
        char line[64];
        // i = 10 gives epialias.0x0A=item10 and the last, 63, gives 0x3F, so no ordinal stays
        // free.
        std::snprintf(line, sizeof line, "epialias.0x%02X=item%d\n", i, i);
        ini += line;
    }
    testsupport::WriteFile(dir.file("full.ini"), ini);
    EXPECT_EQ(Next("new", "Full", 0, dir.file("full.ini")), -1);
    // Updating an existing name needs no free ordinal, so it works in a full section.
    EXPECT_EQ(Next("item63", "Full", VNCMD_ORDINAL_FLAG_UPDATE, dir.file("full.ini")), 63);
}

TEST_F(Ordinals, EachCallStartsFromItsOwnSection) {
    // The map is cleared at every call: what one section uses does not
    // leak into the next allocation of the same process.
    EXPECT_EQ(Next("new", "Gap"), 2);
    EXPECT_EQ(Next("new", "Empty Section"), 0);
    testsupport::TempDir dir;
    const std::string path = dir.file("two.ini");
    // The file does not exist yet, and the call only answers an ordinal. The entry that takes 0 is
    // written by the test itself, its size of 2 counting the NUL.
    EXPECT_EQ(Next("a", "First", 0, path), 0);
    const char* value = "a";
    ASSERT_EQ(SMWriteINIPathFileValue("First", "epialias.0x00", SM_INI_TYPE_ASTRING, value, 2, path.c_str(), TRUE), 0);
    EXPECT_EQ(Next("b", "Second", 0, path), 0);
    EXPECT_EQ(Next("b", "First", 0, path), 1);
}

TEST_F(Ordinals, MissingArguments) {
    EXPECT_EQ(FindNextOrdinal(nullptr, "x", 0, Fixture().c_str(), "Gap"), -1);
    EXPECT_EQ(FindNextOrdinal(&ctl_, nullptr, 0, Fixture().c_str(), "Gap"), -1);
    EXPECT_EQ(FindNextOrdinal(&ctl_, "x", 0, nullptr, "Gap"), -1);
    EXPECT_EQ(FindNextOrdinal(&ctl_, "x", 0, Fixture().c_str(), nullptr), -1);
}

}  // namespace
