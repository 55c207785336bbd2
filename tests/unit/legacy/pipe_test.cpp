// The local service connection and SPCMP over the service pipe, against
// kivsimd's legacy face in a private /var/run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kivclient.h"
#include "legacy_fixture.hpp"
#include "spcmp.h"

using namespace libkiv;
using legacytest::Has;
using legacytest::KivSim;
using legacytest::Millis;

namespace {

class PipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!legacytest::PrivateVarRun()) GTEST_SKIP() << "needs the superuser and mount namespaces";
    }
    std::unique_ptr<KivSim> Start()
    {
        return std::make_unique<KivSim>(std::vector<std::string>{"--legacy-pipe", legacytest::kServicePath});
    }
};

TEST_F(PipeTest, ConnectionWithoutService)
{
    KivClientConnection c;
    long ms = Millis([&] { EXPECT_EQ(c.Connect(0), -1); });
    EXPECT_LT(ms, 200);
    ms = Millis([&] { EXPECT_EQ(c.Connect(1000), -2); });   // two attempts, one second apart
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 1900);
    ms = Millis([&] { EXPECT_EQ(c.Connect(-1), -1); });     // a negative wait: one attempt
    EXPECT_LT(ms, 200);
    EXPECT_EQ(c.Close(), -1);
    int status = -1;
    char out[64];
    ms = Millis([&] { EXPECT_EQ(spcmpSerialObjectName(0, "abc", out, sizeof out, &status), LIBKIV_CONNECT_FAILED); });
    EXPECT_LT(ms, 2500);
}

TEST_F(PipeTest, ConnectionMessages)
{
    auto sim = Start();
    KivClientConnection c;
    EXPECT_EQ(c.Write("abcde", 5), 0);   // not connected
    EXPECT_EQ(c.Close(), -1);
    ASSERT_EQ(c.Connect(0), 0);
    // A frame whose checksum is wrong: sent as given, logged as bad.
    const char frame[] = {0x50, 0x05, 0x00, 0x00, 0x11};
    EXPECT_EQ(c.Write(frame, 5), 5);
    char big[16];
    // The face answers with its own frame (9 bytes + data), which fits.
    int n = c.Read(big, sizeof big, 2000);
    EXPECT_GE(n, 9);
    EXPECT_EQ(c.Close(), 0);
    auto pipe = sim->Log("pipe");
    ASSERT_EQ(pipe.size(), 1u);
    EXPECT_TRUE(Has(pipe[0], "\"frame\":\"5005000011\"")) << pipe[0];
    EXPECT_TRUE(Has(pipe[0], "\"head\":\"a61508990200000005000000\"")) << pipe[0];
    EXPECT_TRUE(Has(pipe[0], "\"bad\":\"checksum\"")) << pipe[0];
    EXPECT_EQ(sim->WaitLog("close", 1).size(), 1u);

    // 20 data bytes into a buffer of 16: 0, and the message stays unread.
    sim->Ctl({"fault", "add", "legacy.pipe", "reply=" + std::string(22, '0')});   // 11 data bytes: 20-byte frame
    ASSERT_EQ(c.Connect(0), 0);
    EXPECT_EQ(c.Write(frame, 5), 5);
    EXPECT_EQ(c.Read(big, sizeof big, 2000), 0);
    EXPECT_TRUE(c.LastMessageTooLarge());
    c.Close();

    // Status messages hand their word to the reader.
    sim->Ctl({"fault", "add", "legacy.pipe", "pipestatus=FFFFFFF6"});
    sim->Ctl({"fault", "add", "legacy.pipe", "pipestatus=0"});
    ASSERT_EQ(c.Connect(0), 0);
    EXPECT_EQ(c.Write(frame, 5), 5);
    EXPECT_EQ(c.Read(big, sizeof big, 2000), -10);
    EXPECT_EQ(c.Write(frame, 5), 5);
    EXPECT_EQ(c.Read(big, sizeof big, 2000), 0);
    EXPECT_FALSE(c.LastMessageTooLarge());
    // Nothing more comes: the pipe's time-out.
    long ms = Millis([&] { EXPECT_EQ(c.Read(big, sizeof big, 500), -2); });
    EXPECT_GE(ms, 450);
    EXPECT_LT(ms, 1500);
    c.Close();
}

TEST_F(PipeTest, FramesOnTheWire)
{
    auto sim = Start();
    ASSERT_EQ(spcmpSerialNextMessageId(), 0) << "run each test in a process of its own";
    sim->Ctl({"legacy", "cmd", "abc", "hello"});
    sim->Ctl({"legacy", "obj", "set", "4", "2", "0", "kiv-one"});
    char out[64];
    int status = -1;
    ASSERT_EQ(spcmpSerialObjectName(0, "abc", out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "hello");
    EXPECT_EQ(status, 0);
    for (int i = 1; i < 7; ++i) ASSERT_EQ(spcmpSerialObjectName(0, "abc", out, sizeof out, &status), 0);
    ASSERT_EQ(spcmpSerialObjectIdGet(0, 4, 2, 0, out, sizeof out, &status), 0);   // id 7
    EXPECT_STREQ(out, "kiv-one");
    auto frames = sim->Log("pipe");
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_TRUE(Has(frames[0], "\"frame\":\"500900006162630081\"")) << frames[0];
    EXPECT_TRUE(Has(frames[7], "\"frame\":\"30090007840002003a\"")) << frames[7];
    EXPECT_EQ(sim->WaitLog("close", 8).size(), 8u);   // one connection per exchange, closed with the message

    // "getevents" sets bit 3 and the long wait from then on; "getevent" does neither.
    sim->Ctl({"legacy", "cmd", "getevent*", "none"});
    ASSERT_EQ(spcmpSerialObjectName(0, "getevent", out, sizeof out, &status), 0);
    EXPECT_EQ(spcmpSerialAnswerTimeout(), 5000);
    ASSERT_EQ(spcmpSerialObjectName(0, "getevents -n 1", out, sizeof out, &status), 0);
    EXPECT_EQ(spcmpSerialAnswerTimeout(), 60000);
    frames = sim->Log("pipe");
    EXPECT_TRUE(Has(frames[8], "\"frame\":\"50")) << frames[8];
    EXPECT_TRUE(Has(frames[9], "\"frame\":\"58")) << frames[9];

    // The id wraps after 256 requests.
    while (spcmpSerialNextMessageId() != 0) spcmpSerialObjectName(0, "abc", out, sizeof out, &status);
    ASSERT_EQ(spcmpSerialObjectName(0, "abc", out, sizeof out, &status), 0);
    frames = sim->Log("pipe");
    EXPECT_TRUE(Has(frames.back(), "\"frame\":\"500900006162630081\"")) << frames.back();
}

TEST_F(PipeTest, AnswerFaults)
{
    auto sim = Start();
    char out[64];
    int status = -1;
    struct Case {
        std::string kind;
        int rc;
    } cases[] = {
        {"staleid", LIBKIV_INVALID_MESSAGE_ID},
        {"wrongtype", LIBKIV_INVALID_MESSAGE_TYPE},
        {"short=9", LIBKIV_INVALID_RESPONSE},
        {"pipestatus=FFFFFFF6", LIBKIV_CONTROLLER_RESETTING},
        {"drop", LIBKIV_READ_FAILED},
        {"reply=" + std::string(128, 'A'), LIBKIV_BUFFER_TOO_SMALL},   // 64 data bytes: no room for the NUL
    };
    for (const Case& c : cases) {
        sim->Ctl({"fault", "add", "legacy.pipe", c.kind});
        long ms = Millis([&] { EXPECT_EQ(spcmpSerialObjectName(0, "abc", out, sizeof out, &status), c.rc) << c.kind; });
        EXPECT_LT(ms, 1000) << c.kind;   // a stale answer is not waited out
    }
    // Data beyond replyMax, and an answer of 10 bytes: one data byte.
    sim->Ctl({"fault", "add", "legacy.pipe", "reply=" + std::string(2 * 65, 'B')});
    EXPECT_EQ(spcmpSerialSendMessage(0, 5, "abc", 4, out, 64, &status), LIBKIV_BUFFER_TOO_SMALL);
    sim->Ctl({"fault", "add", "legacy.pipe", "reply=7A"});
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(spcmpSerialSendMessage(0, 5, "abc", 4, out, 64, &status), 0);
    EXPECT_EQ(out[0], 0x7A);
    EXPECT_EQ(out[1], 0x55);
    // Without a reply buffer only the status is wanted.
    sim->Ctl({"fault", "add", "legacy.pipe", "reply=" + std::string(400, 'C')});
    EXPECT_EQ(spcmpSerialSendMessage(0, 5, "abc", 4, nullptr, 256, &status), 0);
    // Split answers are read whole.
    sim->Ctl({"legacy", "cmd", "abc", "hello"});
    sim->Ctl({"fault", "add", "legacy.pipe", "split"});
    EXPECT_EQ(spcmpSerialObjectName(0, "abc", out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "hello");
    // A firmware status is no failure: it reaches the caller.
    sim->Ctl({"legacy", "cmd", "bad*", "", "3"});
    EXPECT_EQ(spcmpSerialObjectName(0, "bad command", out, sizeof out, &status), 0);
    EXPECT_EQ(status, 3);
    // Arguments, and a payload the 16-bit length cannot carry.
    EXPECT_EQ(spcmpSerialObjectName(0, nullptr, out, sizeof out, &status), LIBKIV_INVALID_PARAMETER);
    EXPECT_EQ(spcmpSerialObjectIdGet(0, 1, 1, 0, out, 0, &status), LIBKIV_INVALID_PARAMETER);
    std::string huge(65531, 'x');
    EXPECT_EQ(spcmpSerialSendMessage(0, 5, huge.data(), static_cast<int>(huge.size()), nullptr, 0, &status),
              LIBKIV_INVALID_PARAMETER);
    size_t logged = sim->Log("pipe").size();
    std::string fits(65530, 'x');
    EXPECT_EQ(spcmpSerialSendMessage(0, 5, fits.data(), static_cast<int>(fits.size()), nullptr, 0, &status), 0);
    EXPECT_EQ(sim->Log("pipe").size(), logged + 1);
}

TEST_F(PipeTest, SilentServiceTimesOut)
{
    auto sim = Start();
    sim->Ctl({"fault", "add", "legacy.pipe", "silent"});
    char out[16];
    int status = -1;
    long ms = Millis([&] { EXPECT_EQ(spcmpSerialObjectName(0, "abc", out, sizeof out, &status), LIBKIV_TIMEOUT); });
    EXPECT_GE(ms, 4900);
    EXPECT_LT(ms, 6500);
}

TEST_F(PipeTest, SetoidTextIsEscaped)
{
    auto sim = Start();
    int status = -1;
    size_t before = sim->Log("pipe").size();
    EXPECT_EQ(spcmpSerialObjectIdSet(0, 4, 3, 17, "v", &status), LIBKIV_INVALID_PARAMETER);
    EXPECT_EQ(spcmpSerialObjectIdSet(0, 4, 3, -1, "v", &status), LIBKIV_INVALID_PARAMETER);
    EXPECT_EQ(spcmpSerialObjectIdSet(0, 4, 3, 0, "a\nb", &status), LIBKIV_INVALID_PARAMETER);
    EXPECT_EQ(spcmpSerialObjectIdSet(0, 4, 3, 0, "a\rb", &status), LIBKIV_INVALID_PARAMETER);
    EXPECT_EQ(sim->Log("pipe").size(), before);   // nothing reached the service

    ASSERT_EQ(spcmpSerialObjectIdSet(0, 4, 3, 0, "v", &status), 0);
    EXPECT_EQ(status, 0);
    auto frames = sim->Log("pipe");
    std::string text = "setoid -G 4 -O 3 \"v\"";
    std::string hex;
    for (unsigned char c : text) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    EXPECT_TRUE(Has(frames.back(), hex + "00")) << frames.back();
    EXPECT_EQ(sim->Kivctl({"legacy", "obj", "get", "4", "3", "0"}).out, "v\n");

    ASSERT_EQ(spcmpSerialObjectIdSet(0, 4, 3, 2, "a\"b\\c'd", &status), 0);
    EXPECT_EQ(sim->Kivctl({"legacy", "obj", "get", "4", "3", "2"}).out, "a\"b\\c'd\n");
    // Read back through the frame's object read.
    char out[32];
    ASSERT_EQ(spcmpSerialObjectIdGet(0, 4, 3, 2, out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "a\"b\\c'd");
}

}  // namespace
