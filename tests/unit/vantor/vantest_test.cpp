// Unit tests of vantest's shared services: the step-line printer, the event
// text, and the object dump file's writer and reader.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "captured.hpp"
#include "proc.hpp"
#include "vantest.hpp"

namespace {

// Checks vantest's step lines, event text and object dump files by the exact text or bytes they
// give. For the step lines, a helper sets up fresh test data on a captured stream, runs the given
// steps and returns what was printed, so tests can count columns. Event tests build raw events in
// a byte buffer. Dump tests write records and read them back, or put malformed ones on disk to see
// the reader refuse them.
std::string Steps(void (*fn)(FTestData&)) {
    Captured cap;
    FTestData d;
    VNCmdControl ctl{};
    ctl.pOutStream = cap.out;
    FTestDataInit(&d, &ctl);
    fn(d);
    return Captured::Read(cap.out);
}

TEST(VantestFTest, TagsAtColumnsSeventyToSeventySeven) {
    const std::string out = Steps([](FTestData& d) {
        FTestBeginOutf(&d, "Testing %s", "short");
        FTestEndOutf(&d, 0);
        FTestBeginOutf(&d, "w");
        FTestEndOutf(&d, 302);
        // Statuses that are neither 0 nor the warning 302 share one tag, whether negative or
        // positive.
        for (const s32 st : {-1, 1, 272}) {
            FTestBeginOutf(&d, "f");
            FTestEndOutf(&d, st);
        }
    });
    const std::string first = out.substr(0, out.find('\n'));
    // 13 characters of text and 56 dots fill columns 1 to 69, and the 8-character tag ends at 77.
    ASSERT_EQ(first.size(), 77u);
    EXPECT_EQ(first.substr(0, 13), "Testing short");
    EXPECT_EQ(first.substr(69), "[  OK  ]");
    EXPECT_EQ(first.substr(13, 56), std::string(56, '.'));
    // A line: the text, dots up to column 69, the tag.
    auto line = [](char text, const char* tag) { return std::string(1, text).append(68, '.').append(tag).append("\n"); };
    EXPECT_NE(out.find(line('w', "[ WARN ]")), std::string::npos);
    // Each line is 77 characters and a newline, so the three failures are the last 3 * 78
    // characters.
    EXPECT_EQ(out.substr(out.size() - 3 * 78),
              line('f', "[FAILED]").append(line('f', "[FAILED]")).append(line('f', "[FAILED]")));
}

TEST(VantestFTest, LongTitlesWrapAndUnwrappedTextStays) {
    const std::string out = Steps([](FTestData& d) {
        // The title breaks after 66 characters. The remaining 4 are followed by 65 dots, so the
        // tag still starts at column 70.
        FTestBeginOutf(&d, "%s", std::string(70, 'a').c_str());
        FTestEndOutf(&d, 0);
        // The flag covers a single output call: the 100 letters pass unbroken and the call clears
        // it.
        d.flags |= FTEST_FLAG_UNWRAPPED;
        FTestOutf(&d, "%s\n", std::string(100, 'b').c_str());
        EXPECT_EQ(d.flags & FTEST_FLAG_UNWRAPPED, 0u);
        EXPECT_EQ(FTestOutf(&d, "%s", ""), 0);
        EXPECT_EQ(FTestOutf(&d, "%s", std::string(3000, 'c').c_str()), 0);  // too long: dropped whole
    });
    EXPECT_EQ(out, std::string(66, 'a') + "\n" + "aaaa" + std::string(65, '.') + "[  OK  ]\n" + std::string(100, 'b') +
                       "\n");
}

TEST(VantestEvents, BodiesAreReadOnlyInsideTheEvent) {
    unsigned char ev[40] = {};
    auto make = [&ev](u16 type, u32 total) {
        // Cleared first so that no body bytes of the previous event remain. The total size goes at
        // 0 and the type at 4, in a header of 16 bytes.
        std::memset(ev, 0, sizeof ev);
        std::memcpy(ev, &total, 4);
        std::memcpy(ev + 4, &type, 2);
    };
    make(4, 16 + 4);  // a status change needs 12 bytes of body
    std::string t = SamConEventText(ev, 20);
    EXPECT_NE(t.find("Data Consumer recieved non-base event body: 00000000  00 00 00 00"), std::string::npos) << t;
    // The total equals the header size, so there is a header to print but no body.
    make(13, 16);
    t = SamConEventText(ev, 16);
    EXPECT_NE(t.find("non-base event body: None\n"), std::string::npos);
    t = SamConEventText(ev, 8);  // below the header: no body at all
    EXPECT_NE(t.find("non-base event body: None\n"), std::string::npos);
    EXPECT_EQ(t.find("Type: "), std::string::npos);
    // 24 bytes leave two 4-byte OIDs after the header, the parent at 16 and the object at 20.
    // Setting their lowest bytes gives 00000002 and 00000007.
    make(1, 24);
    ev[16] = 2;
    ev[20] = 7;
    t = SamConEventText(ev, 24);
    EXPECT_NE(t.find("DATA_EVENT_SINGLEPARENT_CREATE_OBJ_BY_OID\nparentID: 00000002 created by: "), std::string::npos);
    EXPECT_NE(t.find("objID: 00000007 created by: "), std::string::npos);
}

class VantestDump : public ::testing::Test {
protected:
    std::string Path(const char* n) const { return dir_.file(n); }
    testsupport::TempDir dir_;
};

TEST_F(VantestDump, WritesAndReadsBack) {
    BinObjDumpIO* w = BinObjDumpIOWriteOpen(Path("d.bin").c_str(), VNBINOBJDUMP_TAG);
    ASSERT_NE(w, nullptr);
    const unsigned char data[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(BinObjDumpIOWrite(w, "N", 9, data, sizeof data), 0);
    EXPECT_EQ(BinObjDumpIOWrite(w, "N", 9, nullptr, 0), SM_STATUS_BAD_PARAMETER);
    // With its NUL this name takes 65536 bytes, and the record is refused.
    EXPECT_EQ(BinObjDumpIOWrite(w, std::string(65535, 'n').c_str(), 9, data, 1), SM_STATUS_BAD_PARAMETER);
    // Closed before the file is measured, so that buffered bytes have reached it.
    BinObjDumpIOReadWriteClose(w);
    // Thirteen characters would fill the 13-byte file header and leave no room for a NUL.
    EXPECT_EQ(BinObjDumpIOWriteOpen(Path("t.bin").c_str(), "thirteen-char"), nullptr);
    // File header, record header, "N" with its NUL, and the data. The sum also shows that the two
    // refused writes left nothing behind.
    EXPECT_EQ(testsupport::ReadFile(Path("d.bin")).size(), 13u + 12 + 2 + 5);

    // The tag is compared without regard to letter case.
    BinObjDumpIO* r = BinObjDumpIOReadOpen(Path("d.bin").c_str(), "VANTEST.EXE");
    ASSERT_NE(r, nullptr);
    // The record belongs to the caller and is released with SMFreeMem; the name and data are read
    // from it before that.
    void* rec = BinObjDumpIORead(r);
    ASSERT_NE(rec, nullptr);
    u32 len = 0;
    EXPECT_STREQ(BinObjDumpGetObjectName(rec), "N");
    EXPECT_EQ(BinObjDumpGetObjectType(rec), 9);
    EXPECT_EQ(std::memcmp(BinObjDumpGetBinary(rec, &len), data, 5), 0);
    EXPECT_EQ(len, 5u);
    SMFreeMem(rec);
    // The end of the file gives null, just as a malformed record does.
    EXPECT_EQ(BinObjDumpIORead(r), nullptr);
    BinObjDumpIOReadWriteClose(r);
}

TEST_F(VantestDump, RefusesMalformedRecords) {
    // The explicit length keeps the two NULs that pad the tag to 13 bytes.
    const std::string head("vantest.exe\0\0", 13);
    auto rec = [](u32 length, u32 offset, const std::string& rest) {
        std::string r(12, '\0');
        // The record header is 12 bytes, with the record length at 0 and the data offset at 8,
        // both counted from the record's start. A one-letter name puts the data at 12 + 2 = 14.
        std::memcpy(r.data(), &length, 4);
        std::memcpy(r.data() + 8, &offset, 4);
        return r + rest;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // In the second case the byte before offset 16 is "d" where the name's NUL belongs. Length 12
    // leaves no room for even an empty name, and the cut record claims 30 bytes but has 13.
    const Case cases[] = {
        {"over 16 MiB", rec((16u << 20) + 1, 14, std::string(2, '\0'))},
        {"no NUL before the data", rec(20, 16, "abcdEFGH")},
        {"offset past the end", rec(16, 17, "ab\0\0")},
        {"length below 13", rec(12, 12, "")},
        {"cut", rec(30, 14, "a")},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(Path("m.bin"), head + c.bytes);
        BinObjDumpIO* r = BinObjDumpIOReadOpen(Path("m.bin").c_str(), VNBINOBJDUMP_TAG);
        // The file header is valid, so opening succeeds and the refusal has to come from the read.
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_EQ(BinObjDumpIORead(r), nullptr) << c.what;
        BinObjDumpIOReadWriteClose(r);
    }
    // One byte short of the file header, so here it is the open that fails.
    testsupport::WriteFile(Path("s.bin"), head.substr(0, 12));
    EXPECT_EQ(BinObjDumpIOReadOpen(Path("s.bin").c_str(), VNBINOBJDUMP_TAG), nullptr);
}

}  // namespace
