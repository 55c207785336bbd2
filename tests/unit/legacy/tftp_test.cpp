// File transfer over the service pipe (transport 0) against kivsimd's local
// service face in a private /var/run: the blocks each side sends, the ids
// they carry, resends and refusals, and that a failed fetch leaves the
// earlier local file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "kivclient.h"
#include "legacy_fixture.hpp"
#include "libkiv.h"
#include "spcmptftp.h"

using namespace libkiv;
using legacytest::Has;
using legacytest::KivSim;
using legacytest::Millis;

namespace {

std::string Bytes(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return s;
}

// One type-7 frame as the face logged it: "read f" / "ack 1" / "data 2", its
// id and what it answered.
struct Seen {
    std::string what, id, answer;
};

std::string Arg(const std::string& line, const std::string& key)
{
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("\"" + key + "\":\"([^\"]*)\""))) return "";
    return m[1];
}

class Tftp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!legacytest::PrivateVarRun()) GTEST_SKIP() << "needs the superuser and mount namespaces";
        sim = std::make_unique<KivSim>(std::vector<std::string>{"--legacy-pipe", legacytest::kServicePath});
    }
    void Put(const std::string& name, const std::string& data) { sim->Ctl({"legacy", "file", "put", name, "-"}, data); }
    std::string Stored(const std::string& name) const
    {
        auto r = sim->Kivctl({"legacy", "file", "get", name});
        return r.status == 0 ? r.out : "<none>";
    }
    std::vector<Seen> Frames() const
    {
        std::vector<Seen> out;
        for (const auto& l : sim->Log("tftp")) {
            std::string packet = Arg(l, "packet");
            std::string what = packet + " " + (packet == "read" || packet == "write" ? Arg(l, "name") : Arg(l, "block"));
            out.push_back({what, Arg(l, "id"), Arg(l, "answer")});
        }
        return out;
    }
    std::vector<std::string> What() const
    {
        std::vector<std::string> w;
        for (const auto& f : Frames()) w.push_back(f.what + " -> " + f.answer);
        return w;
    }
    std::unique_ptr<KivSim> sim;
    testsupport::TempDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(Tftp, FetchEndsWithShortOrEmptyBlockAndIdsMoveOn)
{
    Put("a", Bytes(2048));
    Put("b", Bytes(4100, 2));
    std::string local = dir.file("a");
    uint8_t id = tftpNextFetchId();
    ASSERT_EQ(tambSpcmpGetFile(3, local.c_str(), "a"), 0);
    EXPECT_EQ(testsupport::ReadFile(local), Bytes(2048));
    struct stat st {};
    ASSERT_EQ(stat(local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // 2048 bytes: an empty block 2 ends it.
    EXPECT_EQ(What(), (Lines{"read a -> data 1", "ack 1 -> data 2", "ack 2 -> ack 2"}));
    for (const auto& f : Frames()) EXPECT_EQ(f.id, std::to_string(id));

    ASSERT_EQ(tambSpcmpGetFile(3, dir.file("b").c_str(), "b"), 0);
    EXPECT_EQ(testsupport::ReadFile(dir.file("b")), Bytes(4100, 2));
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 7u);
    for (size_t i = 3; i < frames.size(); ++i) EXPECT_EQ(frames[i].id, std::to_string(static_cast<uint8_t>(id + 1)));
    EXPECT_EQ(tftpNextFetchId(), static_cast<uint8_t>(id + 2));
}

TEST_F(Tftp, LastAcknowledgementUnansweredIsNotRepeated)
{
    Put("f", Bytes(2047));
    sim->Ctl({"fault", "add", "legacy.tftp", "silent", "packet=ack", "block=1"});
    long ms = Millis([&] { EXPECT_EQ(tambSpcmpGetFile(3, dir.file("f").c_str(), "f"), 0); });
    EXPECT_EQ(testsupport::ReadFile(dir.file("f")), Bytes(2047));
    EXPECT_EQ(What(), (Lines{"read f -> data 1", "ack 1 -> none"}));
    EXPECT_GE(ms, 5500);   // one 6-second wait, no second try
    EXPECT_LT(ms, 9000);
}

TEST_F(Tftp, RepeatedBlocks)
{
    // The last block repeated for ever: acknowledged again three times, then done.
    Put("f", Bytes(2047));
    sim->Ctl({"fault", "add", "legacy.tftp", "repeat", "100", "packet=ack", "block=1"});
    ASSERT_EQ(tambSpcmpGetFile(3, dir.file("f").c_str(), "f"), 0);
    EXPECT_EQ(testsupport::ReadFile(dir.file("f")), Bytes(2047));
    EXPECT_EQ(What(), (Lines{"read f -> data 1", "ack 1 -> data 1", "ack 1 -> data 1", "ack 1 -> data 1",
                             "ack 1 -> data 1"}));

    // A block inside the file repeated once is taken in step; repeated for
    // ever it fails the fetch, and the earlier local file stays.
    sim->Ctl({"fault", "clear"});
    Put("g", Bytes(5000, 3));
    sim->Ctl({"fault", "add", "legacy.tftp", "repeat", "1", "packet=ack", "block=1"});
    ASSERT_EQ(tambSpcmpGetFile(3, dir.file("g").c_str(), "g"), 0);
    EXPECT_EQ(testsupport::ReadFile(dir.file("g")), Bytes(5000, 3));
    sim->Ctl({"fault", "add", "legacy.tftp", "repeat", "100", "packet=ack", "block=1"});
    size_t before = Frames().size();
    EXPECT_EQ(tambSpcmpGetFile(3, dir.file("f").c_str(), "g"), 533);
    EXPECT_EQ(Frames().size() - before, 5u);   // the request and four acknowledgements of block 1
    EXPECT_EQ(testsupport::ReadFile(dir.file("f")), Bytes(2047));

    // A file the Kiv does not have: 533, nothing written, no file left beside it.
    EXPECT_EQ(tambSpcmpGetFile(3, dir.file("f").c_str(), "nothing"), 533);
    EXPECT_EQ(testsupport::ReadFile(dir.file("f")), Bytes(2047));
    auto r = testsupport::Run({"/bin/sh", "-c", "ls " + dir.path()});
    EXPECT_EQ(r.out, "f\ng\n");
}

TEST_F(Tftp, SendWholeBlocksAndStaleAcknowledgements)
{
    std::string src = dir.file("src");
    testsupport::WriteFile(src, Bytes(4096));
    uint8_t id = tftpNextSendId();
    ASSERT_EQ(tambSpcmpPutFile(3, src.c_str(), "img"), 0);
    EXPECT_EQ(What(), (Lines{"write img -> ack 0", "data 1 -> ack 1", "data 2 -> ack 2"}));
    for (const auto& f : Frames()) EXPECT_EQ(f.id, std::to_string(id));
    EXPECT_EQ(sim->WaitLog("close", 1).size(), 1u);
    EXPECT_EQ(Stored("img"), Bytes(4096));
    EXPECT_EQ(tftpNextSendId(), static_cast<uint8_t>(id + 1));

    // ACK 3 while 5 was sent: 4 and 5 go again, 300 ms apart.
    testsupport::WriteFile(src, Bytes(5 * 2048 + 100, 4));
    sim->Ctl({"fault", "add", "legacy.tftp", "ack=3", "packet=data", "block=5"});
    size_t before = Frames().size();
    long ms = Millis([&] { ASSERT_EQ(tambSpcmpPutFile(3, src.c_str(), "img2"), 0); });
    EXPECT_GE(ms, 600);
    auto all = What();
    EXPECT_EQ(Lines(all.begin() + static_cast<long>(before), all.end()),
              (Lines{"write img2 -> ack 0", "data 1 -> ack 1", "data 2 -> ack 2", "data 3 -> ack 3", "data 4 -> ack 4",
                     "data 5 -> ack 3", "data 4 -> ack 4 ack 4", "data 5 -> ack 5 ack 5", "data 6 -> ack 6"}));
    EXPECT_EQ(Stored("img2"), Bytes(5 * 2048 + 100, 4));

    // ACK 1 while 12 was sent: too far back.
    testsupport::WriteFile(src, Bytes(13 * 2048, 5));
    sim->Ctl({"fault", "add", "legacy.tftp", "ack=1", "packet=data", "block=12"});
    EXPECT_EQ(tambSpcmpPutFile(3, src.c_str(), "img3"), 532);
}

TEST_F(Tftp, RefusedBeforeAnythingIsSent)
{
    KivClientConnection c;
    ASSERT_EQ(c.Connect(0), 0);
    std::vector<uint8_t> packet(2053, 0), answer(2052);
    unsigned length = static_cast<unsigned>(answer.size());
    EXPECT_EQ(tftpSpcmpSerialTransaction(&c, packet.data(), 2053, answer.data(), &length, 0, 0), 512);
    EXPECT_EQ(tftpSpcmpSerialTransaction(&c, packet.data(), 4, answer.data(), &length, 0, -1), 512);
    EXPECT_EQ(tftpSpcmpSerialTransaction(&c, packet.data(), 0, answer.data(), &length, 0, 0), 514);
    EXPECT_EQ(tftpSpcmpSerialTransaction(nullptr, packet.data(), 4, answer.data(), &length, 0, 0), 514);
    c.Close();
    EXPECT_TRUE(Frames().empty());

    EXPECT_EQ(tambSpcmpPutFile(3, dir.file("missing").c_str(), "x"), 538);
    EXPECT_EQ(tambSpcmpGetFile(3, nullptr, "x"), 514);
    // More blocks than a 16-bit number counts: refused, never wrapped.
    std::string big = dir.file("big");
    testsupport::WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), 65535LL * 2048 + 1), 0);
    EXPECT_EQ(tambSpcmpPutFile(3, big.c_str(), "x"), 532);
    // A link in place of the local file is not followed.
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(big.c_str(), link.c_str()), 0);
    Put("f", "abc");
    EXPECT_EQ(tambSpcmpGetFile(3, link.c_str(), "f"), 538);
    EXPECT_TRUE(Frames().empty());
}

}  // namespace
