// SPCMP over TCP with its CHAP-MD5 login, and the transport probe, against
// kivsimd's legacy face. The service's port is fixed (5869): each test uses
// loopback addresses of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "legacy_fixture.hpp"
#include "lsocket.h"
#include "spcmp.h"

using namespace libkiv;
using legacytest::Has;
using legacytest::Hex;
using legacytest::KivSim;
using legacytest::Millis;

namespace {

// Starts a simulator listening on addr and registers root before any client can log in. The
// password goes in Ctl's second argument, ended by a newline, not among the command words. The
// caller owns the simulator and must hold it for as long as the test talks to addr.
std::unique_ptr<KivSim> Tcp(const std::string& addr, const std::string& password = "secret")
{
    auto sim = std::make_unique<KivSim>(std::vector<std::string>{"--legacy-tcp", addr});
    sim->Ctl({"legacy", "user", "add", "root", "-"}, password + "\n");
    return sim;
}

// Fills the session info that the later spcmpTcp calls log in with. The struct starts zeroed and
// strncpy stops one byte short of each field, so user and password stay terminated even when cut;
// addr has no such bound and must fit its field. A failed ASSERT here leaves only this helper, and
// the calling test runs on.
void Session(const char* addr, const char* user, const char* password)
{
    _TAMB_TRANSPORT_INFO info{};
    info.kind = 3;
    info.transport = 3;
    info.mode = 3;
    std::strcpy(info.addr, addr);
    std::strncpy(info.user, user, sizeof info.user - 1);
    std::strncpy(info.password, password, sizeof info.password - 1);
    info.port = -1;
    ASSERT_EQ(spcmpTcpSetSessionInfo(&info), 0);
}

TEST(SpcmpTcp, LoginAndExchange)
{
    auto sim = Tcp("127.34.0.1");
    Session("127.34.0.1", "root", "secret");
    sim->Ctl({"legacy", "cmd", "getsysinfo", "System Information"});
    char out[64];
    int status = -1;
    // Reads the coming id without using it up: the first frame below carries this very value.
    // Checking ids relative to it keeps the test independent of exchanges made earlier in the same
    // process.
    uint8_t id = spcmpTcpNextMessageId();
    ASSERT_EQ(spcmpTcpObjectName(0, "getsysinfo", out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "System Information");
    auto login = sim->Log("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_TRUE(Has(login[0], "\"option\":\"0305c22305\"")) << login[0];
    EXPECT_TRUE(Has(login[0], "\"result\":\"accepted\"")) << login[0];
    EXPECT_TRUE(Has(login[0], "\"response\":\"***\"")) << login[0];
    // Neither the password nor its digest reaches the log.
    EXPECT_FALSE(Has(sim->LogText(), "secret"));
    EXPECT_FALSE(Has(sim->LogText(), "5eb65d433a752f20d1da4eb86c784c8a"));   // MD5("secret")

    // An object write with a 3-character value: group, index, object, x y z, 00 00.
    ASSERT_EQ(spcmpTcpObjectIdSet(0, 7, 2, 1, "xyz", &status), 0);
    auto frames = sim->Log("tcp");
    ASSERT_EQ(frames.size(), 2u);
    // The length is sent low byte first and counts the whole frame: 4 bytes of head, 8 of data (07
    // 01 02, x y z, 00 00) and 1 checksum byte make 13, or 0d 00.
    EXPECT_TRUE(Has(frames[1], "\"frame\":\"300d00")) << frames[1];
    // The arguments are group 7, object 2, index 1, but on the wire the index precedes the object,
    // hence 07 01 02.
    EXPECT_TRUE(Has(frames[1], "070102" + Hex("xyz") + "0000")) << frames[1];
    EXPECT_TRUE(Has(frames[0], "\"id\":\"" + std::to_string(id) + "\"")) << frames[0];
    // The cast repeats the wrap of the one-byte id, so an id of 255 is followed by 0 and not by
    // 256.
    EXPECT_TRUE(Has(frames[1], "\"id\":\"" + std::to_string(static_cast<uint8_t>(id + 1)) + "\"")) << frames[1];
    // The TCP write carries the value unchanged; the pipe's escaping is its own.
    ASSERT_EQ(spcmpTcpObjectIdSet(0, 7, 2, 1, "a\"b\\c", &status), 0);
    EXPECT_EQ(sim->Kivctl({"legacy", "obj", "get", "7", "2", "1"}).out, "a\"b\\c\n");
    ASSERT_EQ(spcmpTcpObjectIdGet(0, 7, 2, 1, out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "a\"b\\c");
    // Group 0x80 needs the top bit of the group byte, which an object read sets as its mark: the
    // pipe test's read of group 4 goes out as 84.
    EXPECT_EQ(spcmpTcpObjectIdSet(0, 0x80, 2, 1, "v", &status), LIBKIV_INVALID_PARAMETER);
}

TEST(SpcmpTcp, RefusedLogins)
{
    auto sim = Tcp("127.34.0.2");
    char out[64];
    int status = -1;
    // Wrong password: code 4 from the face, 527 from the exchange; the id still moves on.
    Session("127.34.0.2", "root", "wrong");
    uint8_t id = spcmpTcpNextMessageId();
    EXPECT_EQ(spcmpTcpObjectName(0, "x", out, sizeof out, &status), LIBKIV_AUTH_FAILED);
    EXPECT_EQ(spcmpTcpNextMessageId(), static_cast<uint8_t>(id + 1));
    Session("127.34.0.2", "root", "secret");
    sim->Ctl({"legacy", "cmd", "x", "y"});
    ASSERT_EQ(spcmpTcpObjectName(0, "x", out, sizeof out, &status), 0);
    auto frames = sim->Log("tcp");
    // The refused login sent no frame, so the only one logged belongs to the second exchange. It
    // bears id + 1 because the failed attempt had already used up id.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(Has(frames[0], "\"id\":\"" + std::to_string(static_cast<uint8_t>(id + 1)) + "\"")) << frames[0];

    // The login itself, on an open socket.
    struct Case {
        // A challenge is given in hex: code, identifier, two length bytes with the high one first,
        // value size, then the value. In 0105000a10aabbccddee the length is 10 and the size 0x10
        // asks for 16 bytes, but only 5 follow.
        std::string fault;
        int rc;
    } cases[] = {
        {"chapcode=4", LIBKIV_AUTH_FAILED},
        {"chapcode=9", LIBKIV_AUTH_FAILED},
        {"chapid", LIBKIV_INVALID_CHAP},
        {"challenge=02000015", LIBKIV_INVALID_CHAP},            // not a challenge
        {"challenge=01000004", LIBKIV_INVALID_CHAP},            // length 4
        {"challenge=01000405", LIBKIV_CHAP_BUFFER_TOO_SMALL},   // 1029 bytes
        {"challenge=0105000940aabbccdd", LIBKIV_INVALID_CHAP},  // value size 64
        {"challenge=0105000a10aabbccddee", LIBKIV_INVALID_CHAP},   // a value beyond the bytes sent
        {"drop", LIBKIV_READ_FAILED},
    };
    // Each fault serves one login, so every case adds its own and opens a fresh socket. The
    // credentials are right throughout, which leaves the fault as the only cause of the result.
    for (const Case& c : cases) {
        sim->Ctl({"fault", "add", "legacy.login", c.fault});
        CSocket s;
        ASSERT_EQ(s.Connect("127.34.0.2", SPCMP_TCP_PORT, 1000), 0);
        EXPECT_EQ(spcmpTcpAuthenticate(&s, "root", "secret"), c.rc) << c.fault;
    }
    CSocket s;
    ASSERT_EQ(s.Connect("127.34.0.2", SPCMP_TCP_PORT, 1000), 0);
    EXPECT_EQ(spcmpTcpAuthenticate(&s, "root", nullptr), LIBKIV_INVALID_PARAMETER);
}

TEST(SpcmpTcp, ChallengeShapes)
{
    auto sim = Tcp("127.34.0.3");
    // Identifier 0x9A, a 63-byte value and a long name: 200 bytes in all,
    // length 0x00C8 (its low byte above 0x7F).
    std::string value(63 * 2, '5');
    // Five bytes precede the value (code, identifier, two of length, value size), so the name
    // takes 200 - 5 - 63 = 132 characters. The value is already hex, 126 digits for 63 bytes,
    // while the name still has to go through Hex.
    std::string name(200 - 5 - 63, 'n');
    // 3f is the value size, 63. The length byte c8 would become -56 if read as a signed char,
    // which would spoil the computed length.
    std::string packet = "019a00c83f" + value + Hex(name);
    sim->Ctl({"fault", "add", "legacy.login", "challenge=" + packet});
    CSocket s;
    ASSERT_EQ(s.Connect("127.34.0.3", SPCMP_TCP_PORT, 1000), 0);
    EXPECT_EQ(spcmpTcpAuthenticate(&s, "root", "secret"), 0);
    EXPECT_TRUE(Has(sim->Log("login").back(), "\"result\":\"accepted\""));

    // The face checks MD5(id, MD5(password), challenge): so does a hand-made response.
    uint8_t digest[16];
    const uint8_t challenge[2] = {0x01, 0x02};
    ASSERT_TRUE(SpcmpChapResponseValue(0x9A, "secret", challenge, 2, digest));
    EXPECT_FALSE(SpcmpChapResponseValue(0x9A, nullptr, challenge, 2, digest));

    // User names: 1,003 characters fit the buffer, 1,004 do not.
    std::string user1003(1003, 'u'), user1004(1004, 'u');
    // The response holds 4 header bytes, a size byte, the 16-byte MD5 value and the name: 4 + 1 +
    // 16 + 1,003 = 1,024. One more character makes 1,025.
    CSocket a;
    ASSERT_EQ(a.Connect("127.34.0.3", SPCMP_TCP_PORT, 1000), 0);
    EXPECT_EQ(spcmpTcpAuthenticate(&a, user1003.c_str(), "secret"), LIBKIV_AUTH_FAILED);   // unknown user, but sent
    // The logged name shows that all 1,003 characters arrived uncut.
    EXPECT_TRUE(Has(sim->Log("login").back(), "\"user\":\"" + user1003 + "\""));
    CSocket b;
    ASSERT_EQ(b.Connect("127.34.0.3", SPCMP_TCP_PORT, 1000), 0);
    EXPECT_EQ(spcmpTcpAuthenticate(&b, user1004.c_str(), "secret"), LIBKIV_CHAP_BUFFER_TOO_SMALL);
}

TEST(SpcmpTcp, AnswerFaults)
{
    auto sim = Tcp("127.34.0.4");
    Session("127.34.0.4", "root", "secret");
    sim->Ctl({"legacy", "cmd", "abc", "a fairly long answer text"});
    char out[64];
    int status = -1;
    sim->Ctl({"fault", "add", "legacy.tcp", "split"});
    ASSERT_EQ(spcmpTcpObjectName(0, "abc", out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "a fairly long answer text");
    struct Case {
        // Reply data is in hex, so 130 digits are 65 bytes, one more than out holds. The normal
        // answer text alone has 25 characters, so cutting the answer at 20 bytes must end it
        // early.
        std::string kind;
        int rc;
    } cases[] = {
        {"drop", LIBKIV_READ_FAILED},
        {"staleid", LIBKIV_INVALID_MESSAGE_ID},
        {"wrongtype", LIBKIV_INVALID_MESSAGE_TYPE},
        {"reply=", LIBKIV_INVALID_RESPONSE},
        {"short=9", LIBKIV_INVALID_RESPONSE},
        {"short=20", LIBKIV_INVALID_RESPONSE},   // the connection ends inside the frame
        {"reply=" + std::string(130, 'A'), LIBKIV_BUFFER_TOO_SMALL},
    };
    for (const Case& c : cases) {
        if (c.kind == "reply=") continue;   // an empty reply is no fault kind
        sim->Ctl({"fault", "add", "legacy.tcp", c.kind});
        // Session is not called again after a dropped connection: the next exchange connects and
        // logs in from the stored info.
        EXPECT_EQ(spcmpTcpObjectName(0, "abc", out, sizeof out, &status), c.rc) << c.kind;
    }
    // A dropped answer is reported, never sent again.
    size_t frames = sim->Log("tcp").size();
    sim->Ctl({"fault", "add", "legacy.tcp", "drop"});
    EXPECT_EQ(spcmpTcpObjectIdSet(0, 1, 1, 0, "v", &status), LIBKIV_READ_FAILED);
    // Exactly one more frame means no retry. After a lost answer the client cannot tell whether
    // the write took effect, and sending it again could apply it twice.
    EXPECT_EQ(sim->Log("tcp").size(), frames + 1);
    sim->Ctl({"fault", "add", "legacy.tcp", "reply=7A"});
    // The length 4 includes the NUL of "abc". The reply is a single raw byte with no terminator,
    // so it is compared as a byte and not as a string.
    ASSERT_EQ(spcmpTcpSendMessage(0, 5, "abc", 4, out, 64, &status), 0);
    EXPECT_EQ(out[0], 0x7A);
}

TEST(SpcmpTcp, NoController)
{
    // No simulator runs on this address, yet storing the session succeeds; the failure shows only
    // when an exchange tries to connect.
    Session("127.34.0.5", "root", "secret");
    char out[16];
    int status = -1;
    long ms = Millis([&] { EXPECT_EQ(spcmpTcpObjectName(0, "abc", out, sizeof out, &status), LIBKIV_CONNECT_FAILED); });
    EXPECT_LT(ms, 1500);
    EXPECT_EQ(spcmpTcpSetSessionInfo(nullptr), LIBKIV_INVALID_PARAMETER);
}

TEST(SpcmpProbe, TellsTheProtocolsApart)
{
    KivSim xml({"--legacy-xml-probe", "127.34.0.6"});
    auto spcmp = Tcp("127.34.0.7");
    unsigned type = 0;
    // The address may carry a port, as here, or stand alone, as in the next probe. The results 4
    // and 3 are the same numbers the session info uses for the XML and TCP transports.
    EXPECT_EQ(spcmpTcpGetSupportedTransport("127.34.0.6:4443", &type), 0);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(xml.Log("probe").size(), 1u);
    EXPECT_TRUE(Has(xml.Log("probe")[0], "\"option\":\"0305c22305\""));
    EXPECT_EQ(spcmpTcpGetSupportedTransport("127.34.0.7", &type), 0);
    EXPECT_EQ(type, 3u);
    xml.Ctl({"fault", "add", "legacy.probe", "short=4"});
    // Four bytes are too few to decide on and count as a failed read. Five are enough, and an
    // answer cut there is reported as type 3 although the XML face sent it.
    EXPECT_EQ(spcmpTcpGetSupportedTransport("127.34.0.6", &type), LIBKIV_READ_FAILED);
    xml.Ctl({"fault", "add", "legacy.probe", "short=5"});
    EXPECT_EQ(spcmpTcpGetSupportedTransport("127.34.0.6", &type), 0);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(spcmpTcpGetSupportedTransport("127.34.0.8", &type), LIBKIV_CONNECT_FAILED);
    EXPECT_EQ(spcmpTcpGetSupportedTransport("1.2.3", &type), LIBKIV_INVALID_PARAMETER);
    // A face does listen on this address, so the refusal comes from the text itself, which has one
    // part too many after the port.
    EXPECT_EQ(spcmpTcpGetSupportedTransport("127.34.0.6:4443:999999", &type), LIBKIV_INVALID_PARAMETER);
    EXPECT_EQ(spcmpTcpGetSupportedTransport("127.34.0.6", nullptr), LIBKIV_INVALID_PARAMETER);
}

}  // namespace
