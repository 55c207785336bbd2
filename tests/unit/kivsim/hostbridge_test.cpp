// The host library stand-in itself, loaded by path: the IPMI semantics that
// the program side relies on and that the other families' tests will meet.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostbridge.h"
#include "proc.hpp"

namespace {

// One library load per test process, with its own state directory.
class HostBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testsupport::TempDir>();
        // Set before the library is loaded, so it finds this directory whenever it reads the
        // variable. The directory serves the whole suite, so records written by one test are still
        // there for the next unless cleared.
        setenv("KIVSIM_STATE", dir_->path().c_str(), 1);
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test, and
        // RTLD_LOCAL keeps the library's names out of the global scope, so the tests reach them
        // through dlsym.
        handle_ = dlopen((testsupport::LibDir() + "/libhostbridge.so.8").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        // The library is closed first, while its state directory still exists.
        dlclose(handle_);
        dir_.reset();
    }

    template <class F>
    static F* Fn(const char* name) {
        void* p = dlsym(handle_, name);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F*>(p);
    }
// decltype takes the signature from the declaration in hostbridge.h without evaluating the name,
// so the test binary needs no link to the library.
#define HB(name) Fn<decltype(name)>(#name)

    // Runs the control program as a separate process on the same state directory. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    static void Kivctl(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = dir_->path();
        auto r = testsupport::Run(args, o);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Replies handed out and not yet freed: 1 while a test holds a record, 0 again after Free.
    static size_t Outstanding() { return Fn<size_t()>("HBRIDGEIOutstandingReplies")(); }
    static void Free(void* p) { HB(HBRIDGEIFreeGeneric)(p); }

    static std::unique_ptr<testsupport::TempDir> dir_;
    static void* handle_;
};

std::unique_ptr<testsupport::TempDir> HostBridge::dir_;
void* HostBridge::handle_ = nullptr;

TEST_F(HostBridge, SelCacheCountsReadsAndClears) {
    // The first two bytes of a record are its id, low byte first, so the ids are 1, 2 and 3 and
    // index 2 starts with 0x03.
    Kivctl({"sel", "add", "01000200000000002000041001010100", "02000200000000002000041001010200",
            "03000200000000002000041001010300"});
    EXPECT_EQ(HB(HBRIDGEGetNumSELEntries)(), 0u);  // not attached yet
    EXPECT_EQ(HB(HBRIDGESELCacheAttach)(), 0u);
    EXPECT_EQ(HB(HBRIDGEGetNumSELEntries)(), 3u);
    uint8_t* rec = HB(HBRIDGEGetSELEntryByIndex)(2);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec[0], 0x03);
    EXPECT_EQ(Outstanding(), 1u);
    Free(rec);
    EXPECT_EQ(HB(HBRIDGEGetSELEntryByIndex)(3), nullptr);
    HBRIDGEStatus st = 0xFFFF;
    EXPECT_EQ(HB(HBRIDGEClearSEL)(0xAA, &st), 0u);
    EXPECT_EQ(st, 0u);
    // The count is taken after a fresh attach, so the zero shows that the clearing outlasts the
    // attached cache.
    HB(HBRIDGESELCacheDetach)();
    HB(HBRIDGESELCacheAttach)();
    EXPECT_EQ(HB(HBRIDGEGetNumSELEntries)(), 0u);
    HB(HBRIDGESELCacheDetach)();
    EXPECT_EQ(Outstanding(), 0u);
}

// Seeding a large event log from a file, then more records after it: the
// records keep their order and numbering whatever else the area holds (the
// clock's value sorts after the records).
TEST_F(HostBridge, SelSeededFromFileKeepsOrderAcrossSeedings) {
    // Drops any records an earlier test left in the shared directory, which would shift the
    // indexes and the total below.
    Kivctl({"sel", "clear"});
    Kivctl({"sel", "time", "1000"});
    const std::string file = dir_->path() + "/sel.txt";
    {
        std::string text = "# a fixture comment\n";
        char line[40];
        for (unsigned i = 1; i <= 10000; ++i) {
            // The id goes in low byte first: 10000 is 0x2710 and is written as 1027. A line has 32
            // digits and a newline, which fits the 40-byte buffer with its terminator.
            std::snprintf(line, sizeof line, "%02x%02x021d2c4b4b330004013001090000\n", i & 0xFF, i >> 8);
            text += line;
        }
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        // Closing flushes the text, so kivctl, a separate process, sees the whole file.
        std::fclose(f);
    }
    Kivctl({"sel", "add", "--file", file});
    Kivctl({"sel", "add", "ffff021d2c4b4b330004013001090000"});
    ASSERT_EQ(HB(HBRIDGESELCacheAttach)(), 0u);
    // 10000 records from the file plus the later one; the leading # line is not counted.
    EXPECT_EQ(HB(HBRIDGEGetNumSELEntries)(), 10001u);
    // The first, a middle and the last record of the file, then the one added later. Index 4999
    // must hold id 5000, and index 10000 must hold 0xFFFF.
    for (unsigned index : {0u, 4999u, 9999u, 10000u}) {
        uint8_t* rec = HB(HBRIDGEGetSELEntryByIndex)(index);
        ASSERT_NE(rec, nullptr) << index;
        const unsigned id = rec[0] | rec[1] << 8;
        EXPECT_EQ(id, index < 10000 ? index + 1 : 0xFFFFu) << index;
        Free(rec);
    }
    HB(HBRIDGESELCacheDetach)();
    Kivctl({"sel", "clear"});
}

TEST_F(HostBridge, SdrWalkByHandleListAndIndex) {
    std::string a = "0a00510140" + std::string(118, '0'), b = "0b00510140" + std::string(118, '1');
    Kivctl({"sdr", "add", a, b});
    HB(HBRIDGESDRCacheAttach)();
    EXPECT_EQ(HB(HBRIDGEGetNumSDREntries)(), 2u);
    uint8_t* list = HB(HBRIDGEGetSDRHandleList)();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0] | list[1] << 8, 2);
    // The handle of the second record, at bytes 6 and 7 with the low byte first, equals its record
    // id.
    uint16_t second = static_cast<uint16_t>(list[6] | list[7] << 8);
    EXPECT_EQ(second, 0x000b);
    Free(list);
    uint8_t* rec = HB(HBRIDGEGetSDR)(second);  // owned by the cache
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec[0], 0x0b);
    // Still zero while rec is held: this pointer does not count as a reply and must not be freed,
    // unlike the copy fetched by index below.
    EXPECT_EQ(Outstanding(), 0u);
    uint8_t* copy = HB(HBRIDGEGetSDRByIndex)(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], 0x0a);
    Free(copy);
    HB(HBRIDGESDRCacheDetach)();
    EXPECT_EQ(HB(HBRIDGEGetSDRHandleList)(), nullptr);
}

TEST_F(HostBridge, UsersNamesAndPasswordForms) {
    uint8_t name[16] = {'a', 'd', 'm', 'i', 'n'};
    EXPECT_EQ(HB(HBRIDGESetUserName)(0, 3, name, 320), 0u);
    HBRIDGEStatus st = 1;
    uint8_t* got = HB(HBRIDGEGetUserName)(0, 3, &st, 320);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got, name, 16), 0);
    Free(got);
    uint8_t pw[20] = {};
    // Exactly 20 bytes without the terminator, so the last character matters: changing pw[19]
    // alone must make the later check fail.
    std::memcpy(pw, "abcdefghijklmnopqrst", 20);
    // The 0x80 added to the user number marks the 20-byte form. Operation 2 stores the password
    // and 3 tests it; testing with 16 bytes and no 0x80 answers 0x1081, a mismatch in form rather
    // than in content.
    EXPECT_EQ(HB(HBRIDGESetUserPassword)(0, 3 | 0x80, 2, 20, pw, 320), 0u);
    EXPECT_EQ(HB(HBRIDGESetUserPassword)(0, 3, 3, 16, pw, 320), 0x1081u);         // wrong form
    EXPECT_EQ(HB(HBRIDGESetUserPassword)(0, 3 | 0x80, 3, 20, pw, 320), 0u);       // right form
    pw[19] = 'X';
    EXPECT_EQ(HB(HBRIDGESetUserPassword)(0, 3 | 0x80, 3, 20, pw, 320), 0x1080u);  // wrong password
    EXPECT_EQ(HB(HBRIDGESetUserName)(0, 17, name, 320), 0x10CCu);                  // slots 1 to 16
    // Enable, then Get User Access reports it.
    EXPECT_EQ(HB(HBRIDGESetUserPassword)(0, 3, 1, 0, nullptr, 320), 0u);
    uint8_t* acc = HB(HBRIDGEGetUserAccessInfo)(0, 1, 3, &st, 320);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc[1] & 0xC0, 0x40);
    Free(acc);
    // 0x91 is channel 1 with the change bit 0x80 and the messaging bit 0x10. With privilege limit
    // 4 the access byte then reads 0x10 | 0x04 = 0x14.
    EXPECT_EQ(HB(HBRIDGESetUserAccessInfo)(0, 0x91, 3, 4, 320), 0u);
    acc = HB(HBRIDGEGetUserAccessInfo)(0, 1, 3, &st, 320);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc[3], 0x14);
    Free(acc);
    std::string log = testsupport::ReadFile(dir_->file("requests.log"));
    // These digits are the hex of "abcde", the first five bytes of the password.
    EXPECT_EQ(log.find("6162636465"), std::string::npos);  // the password never in the log
    EXPECT_EQ(Outstanding(), 0u);
}

TEST_F(HostBridge, ParametersAnswerExactLengthsAndRefuseUnknownChannels) {
    HBRIDGEStatus st = 0;
    // Five bytes are the revision and a four-byte address. Asking for six gives no reply at all,
    // only a status.
    uint8_t* r = HB(HBRIDGEGetLANConfigurationParameter)(0, 1, 3, 0, 0, &st, 5, 320);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0x11);  // parameter revision
    Free(r);
    EXPECT_EQ(HB(HBRIDGEGetLANConfigurationParameter)(0, 1, 3, 0, 0, &st, 6, 320), nullptr);
    EXPECT_EQ(st, 0x10CAu);  // more than the parameter holds
    EXPECT_EQ(HB(HBRIDGEGetLANConfigurationParameter)(0, 9, 3, 0, 0, &st, 5, 320), nullptr);
    EXPECT_EQ(st, 0x10CCu);  // no such channel
    EXPECT_EQ(HB(HBRIDGEGetSerialConfigurationParameter)(0, 1, 3, 0, 0, &st, 2, 320), nullptr);
    EXPECT_EQ(st, 0x10CCu);  // channel 1 is not serial
    uint8_t bad[3] = {1, 2, 3};
    EXPECT_EQ(HB(HBRIDGESetLANConfigurationParameter)(0, 1, 3, bad, 3, 320), 0x10C7u);
    EXPECT_EQ(HB(HBRIDGESetLANConfigurationParameter)(0, 1, 5, bad, 3, 320), 0x1082u);  // MAC read only
    uint8_t entry[21] = {5, 0x80, 0x06};
    EXPECT_EQ(HB(HBRIDGESetPEFConfiguration)(0, 6, entry, 21, 320), 0u);
    // 22 bytes are the revision and the 21-byte entry, so everything moves up by one and r[3] is
    // entry[2], 0x06.
    r = HB(HBRIDGEGetPEFConfiguration)(0, 6, 5, 0, &st, 22, 320);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[3], 0x06);
    Free(r);
    EXPECT_EQ(Outstanding(), 0u);
}

TEST_F(HostBridge, StringSystemInfoIsReadInBlocks) {
    HBRIDGEStatus st = 0;
    // Block 0 carries its number, an encoding byte and the total length 20 before its 14
    // characters; block 1 has only its number before the remaining 6.
    uint8_t set0[17] = {0, 0, 20, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};
    uint8_t set1[17] = {1, 'o', 'p', 'q', 'r', 's', 't'};
    EXPECT_EQ(HB(HBRIDGESetSystemInfoParameter)(0, 2, 17, set0, 320), 0u);
    EXPECT_EQ(HB(HBRIDGESetSystemInfoParameter)(0, 2, 17, set1, 320), 0u);
    uint8_t* r = HB(HBRIDGEGetSystemInfoParameter)(0, 0, 2, 1, 0, 18, &st, 320);
    ASSERT_NE(r, nullptr);
    // The revision and the block number come before the text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 2), 6), "opqrst");
    Free(r);
    // A destination text never written reads as an empty block.
    r = HB(HBRIDGEGetSystemInfoParameter)(0, 0, 0xF0, 0, 3, 19, &st, 320);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(r[4], 0);
    Free(r);
}

TEST_F(HostBridge, FaultRulesApplyInOrderAndOnlyToMatchingCalls) {
    // A rule that does not match is passed over without being used up: channel 1 skips this one
    // and takes the second, and channel 2 then still finds its time-out waiting.
    Kivctl({"fault", "add", "HBRIDGEGetChannelInfo", "timeout", "1", "channel=02"});
    Kivctl({"fault", "add", "HBRIDGEGetChannelInfo", "cc=c3", "1"});
    HBRIDGEStatus st = 0;
    uint8_t* r = HB(HBRIDGEGetChannelInfo)(0, 1, &st, 320);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(st, 0x10C3u);  // the second rule: any channel
    EXPECT_EQ(HB(HBRIDGEGetChannelInfo)(0, 2, &st, 320), nullptr);
    EXPECT_EQ(st, 3u);
    // Both rules were good for one call and are spent, so the same request now gets its real
    // reply.
    r = HB(HBRIDGEGetChannelInfo)(0, 2, &st, 320);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[1], 5);  // serial
    Free(r);
}

}  // namespace
