// The FTP client of the TCP transport against kivsimd's FTP face, in a
// network namespace of the test's own (the server's port is 21): the login
// with the controller's account, STOR and RETR, the data connection taken
// only from the server, and the replies that fail a transfer. The reply
// reader and the server address on their own.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "ftpclient.h"
#include "legacy_fixture.hpp"
#include "libkiv.h"
#include "netns_fixture.hpp"

using namespace libkiv;
using legacytest::Has;
using legacytest::Hex;
using legacytest::KivSim;

namespace {

// Runs the FTP client against a kivsimd started for the test and judges a transfer by its return
// code, the file it leaves and the request log. The fixture starts the server, stores the address
// and account objects and opens the library; a test then adds fault rules with Rule, starts a
// transfer and reads the log back through Commands, which picks fields out with Arg. A rule has to
// be in place before the transfer it shapes. The tests at the end feed canned bytes through a
// socket pair, or call the address function directly, and need no server.
std::string Arg(const std::string& line, const std::string& key)
{
    std::smatch m;
    // The key goes into the pattern unescaped, so it must hold no regex metacharacters. Only
    // quoted values match; a bare number gives "" just as a missing key does.
    if (!std::regex_search(line, m, std::regex("\"" + key + "\":\"([^\"]*)\""))) return "";
    return m[1];
}

class Ftp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The namespace is made once per process and must exist before kivsimd is forked: the
        // server inherits it and so shares the private loopback with the client.
        if (!legacytest::PrivateNetwork()) GTEST_SKIP() << "needs the superuser and network namespaces";
        sim = std::make_unique<KivSim>(
            std::vector<std::string>{"--legacy-tcp", "127.0.0.2", "--legacy-ftp-listen", "127.0.0.254:21"});
        sim->Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
        sim->Ctl({"legacy", "obj", "set", "16", "2", "0", "127.0.0.253"});
        sim->Ctl({"legacy", "obj", "set", "16", "8", "0", "ftp-secret"});
        _TAMB_TRANSPORT_INFO info{};
        info.kind = 3;
        info.transport = 3;
        info.mode = 3;
        std::strcpy(info.addr, "127.0.0.2");
        std::strcpy(info.user, "root");
        std::strcpy(info.password, "pw");
        info.port = -1;
        lib = libkivGetInterface(LIBKIV_SIGNATURE);
        ASSERT_EQ(lib->tambSetTransportSessionInfo(&info), 0);
        ASSERT_EQ(lib->libkivInit(), 0);
    }
    void TearDown() override
    {
        // lib is still null when SetUp skipped, and googletest calls TearDown even then. The
        // simulator is a member and outlives this call, so the library ends while its peer still
        // runs.
        if (lib) lib->libkivUninit();
    }
    // The FTP commands the face saw: "VERB arg -> reply code".
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const auto& l : sim->Log("ftp")) {
            std::string arg = Arg(l, "arg");
            // Only the three digits of the reply are kept, so the server's wording does not
            // matter. An entry without an argument loses its blank too, as in "QUIT -> 221".
            out.push_back(Arg(l, "cmd") + (arg.empty() ? "" : " " + arg) + " -> " + Arg(l, "reply").substr(0, 3));
        }
        return out;
    }
    std::string Stored(const std::string& name) const
    {
        auto r = sim->Kivctl({"legacy", "file", "get", name});
        // The marker keeps a failed get apart from a stored file that is empty.
        return r.status == 0 ? r.out : "<none>";
    }
    void Rule(const std::vector<std::string>& words)
    {
        std::vector<std::string> args{"fault", "add", "legacy.ftp"};
        args.insert(args.end(), words.begin(), words.end());
        sim->Ctl(args);
    }
    std::unique_ptr<KivSim> sim;
    libkivInterface* lib = nullptr;
    testsupport::TempDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(Ftp, StoreAndRetrieveWithTheControllersAccount)
{
    std::string image(5000, '\0');
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats. Nulls, CRs and
    // LFs are among them, so a text conversion or a stop at a null would change the image.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
    std::string src = dir.file("image");
    testsupport::WriteFile(src, image);
    // A third party reaches the data port first: refused, the transfer goes on.
    Rule({"thirdparty", "cmd=DATA"});
    // A greeting of several lines is one reply.
    Rule({"reply=" + Hex("220-Welcome\r\n220-to the Kiv\r\n220 ready\r\n"), "cmd=GREETING"});
    // The session's user and password play no part: the access library's table does it.
    ASSERT_EQ(lib->tambPutFile(3, src.c_str(), "firmimg.bin"), 0);
    EXPECT_EQ(Stored("firmimg.bin"), image);
    auto seen = Commands();
    // This must be an ASSERT: the lines below index up to 6.
    ASSERT_EQ(seen.size(), 7u) << testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "GREETING -> 220");
    EXPECT_EQ(seen[1], "USER kivftp -> 331");
    EXPECT_EQ(seen[2], "PASS *** -> 230");
    // The rest of the argument carries the data port, which can differ from run to run.
    EXPECT_TRUE(seen[3].starts_with("PORT 127,")) << seen[3];
    EXPECT_EQ(seen[4], "STOR firmimg.bin -> 150");
    EXPECT_EQ(seen[5], "DATA firmimg.bin -> 226");
    EXPECT_EQ(seen[6], "QUIT -> 221");
    // Commands keeps the log's order, so index 5 is the line that gave seen[5], the DATA entry.
    auto data = sim->Log("ftp")[5];
    EXPECT_EQ(Arg(data, "thirdparty"), "refused") << data;
    EXPECT_EQ(Arg(data, "bytes"), "5000");
    EXPECT_FALSE(Has(sim->LogText(), "ftp-secret"));

    std::string local = dir.file("back");
    ASSERT_EQ(lib->tambGetFile(3, local.c_str(), "firmimg.bin"), 0);
    EXPECT_EQ(testsupport::ReadFile(local), image);
    struct stat st {};
    ASSERT_EQ(stat(local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Commands().back(), "QUIT -> 221");
}

TEST_F(Ftp, RepliesThatFailATransfer)
{
    std::string src = dir.file("image");
    testsupport::WriteFile(src, "image bytes");
    // STOR answered 125: nothing is transferred.
    Rule({"reply=" + Hex("125 Data connection already open\r\n"), "cmd=STOR"});
    EXPECT_EQ(tambOsTcpPutFile(3, nullptr, nullptr, nullptr, src.c_str(), "firmimg.bin"), 554);
    // STOR is the last entry, so neither a DATA nor a QUIT entry followed the refusal.
    EXPECT_EQ(Commands().back(), "STOR firmimg.bin -> 125");
    EXPECT_EQ(Stored("firmimg.bin"), "<none>");

    // A fetch without 226: the earlier local file stays, nothing beside it.
    sim->Ctl({"legacy", "file", "put", "sslcert", "-"}, "new certificate");
    std::string x = dir.file("x");
    testsupport::WriteFile(x, "old");
    Rule({"reply=" + Hex("451 Aborted\r\n"), "cmd=END"});
    EXPECT_EQ(tambOsTcpGetFile(3, nullptr, nullptr, nullptr, x.c_str(), "sslcert"), 553);
    EXPECT_EQ(testsupport::ReadFile(x), "old");
    Rule({"drop", "cmd=END"});
    EXPECT_EQ(tambOsTcpGetFile(3, nullptr, nullptr, nullptr, x.c_str(), "sslcert"), 553);
    EXPECT_EQ(testsupport::ReadFile(x), "old");
    EXPECT_EQ(tambOsTcpGetFile(3, nullptr, nullptr, nullptr, x.c_str(), "missing"), 553);
    // A partial download left under another visible name would show up in this listing.
    EXPECT_EQ(testsupport::Run({"/bin/sh", "-c", "ls " + dir.path()}).out, "image\nx\n");

    // A refused login.
    Rule({"reply=" + Hex("530 Login incorrect\r\n"), "cmd=PASS"});
    EXPECT_EQ(tambOsTcpPutFile(3, nullptr, nullptr, nullptr, src.c_str(), "firmimg.bin"), 554);
    // The session stops at the password: no PORT or STOR is logged after it.
    EXPECT_EQ(Commands().back(), "PASS *** -> 530");
}

TEST_F(Ftp, FetchTakesAtMostTheLargestFile)
{
    std::string x = dir.file("x");
    testsupport::WriteFile(x, "old");
    // One byte more than a certificate file can be: refused, the earlier file stays.
    sim->Ctl({"legacy", "file", "put", "sslcert", "-"}, std::string(FTP_MAX_FETCH + 1, 'c'));
    EXPECT_EQ(tambOsTcpGetFile(3, nullptr, nullptr, nullptr, x.c_str(), "sslcert"), 553);
    EXPECT_EQ(testsupport::ReadFile(x), "old");
    // Exactly FTP_MAX_FETCH bytes must still pass, so together with the refusal above this fixes
    // the limit as inclusive.
    sim->Ctl({"legacy", "file", "put", "sslcert", "-"}, std::string(FTP_MAX_FETCH, 'c'));
    EXPECT_EQ(tambOsTcpGetFile(3, nullptr, nullptr, nullptr, x.c_str(), "sslcert"), 0);
    EXPECT_EQ(testsupport::ReadFile(x).size(), FTP_MAX_FETCH);
}

TEST_F(Ftp, ServerAddressAndKindCheckedFirst)
{
    std::string src = dir.file("image");
    testsupport::WriteFile(src, "x");
    for (const char* base : {"127.0.0.254", "127.0.0.255", "127.0.0.0", "127.0.0.x"}) {
        sim->Ctl({"legacy", "obj", "set", "16", "2", "0", base});
        EXPECT_EQ(tambOsTcpGetFile(3, nullptr, nullptr, nullptr, dir.file("y").c_str(), "f"), 553) << base;
        EXPECT_EQ(tambOsTcpPutFile(3, nullptr, nullptr, nullptr, src.c_str(), "f"), 554) << base;
    }
    // The greeting is logged as well, so an empty log means that the client did not even get as
    // far as a greeting.
    EXPECT_TRUE(sim->Log("ftp").empty());
    // The calls above may already have read objects over TCP, so the count is compared instead of
    // expecting an empty log.
    size_t frames = sim->Log("tcp").size();
    EXPECT_EQ(tambOsTcpPutFile(4, nullptr, nullptr, nullptr, src.c_str(), "f"), 554);
    EXPECT_EQ(sim->Log("tcp").size(), frames);   // a wrong kind reads nothing
    // A CR or LF in the account would start a command of its own.
    sim->Ctl({"legacy", "obj", "set", "16", "2", "0", "127.0.0.253"});
    // The base address was made valid again first. With 127.0.0.x still in place the 554 would
    // come from the address check and prove nothing about the account.
    sim->Ctl({"legacy", "obj", "set", "16", "6", "0", "kivftp\rDELE x"});
    EXPECT_EQ(tambOsTcpPutFile(3, nullptr, nullptr, nullptr, src.c_str(), "f"), 554);
    EXPECT_TRUE(sim->Log("ftp").empty());
}

// ---- without a server --------------------------------------------------------------

int ReplyOf(const std::string& bytes, std::string* last = nullptr, size_t size = 0)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
    // Nobody reads yet, so the bytes must fit in the socket's buffer or this write would block.
    // The cases are a few dozen bytes at most.
    if (write(sv[0], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    // Closing the writing end lets the reader meet the end of the stream instead of waiting for
    // more.
    close(sv[0]);
    char text[4096] = {};
    // The size goes in as 0 by default and the cases still expect the text back, so 0 does not
    // mean that there is no room.
    int code = sockGetReply(sv[1], text, size);
    close(sv[1]);
    if (last) *last = text;
    return code;
}

TEST(FtpReplies, CodesAndLines)
{
    // A code followed by "-" opens a reply that runs to the line with the same code and a blank,
    // passing over unnumbered lines; what follows, like "226 next", is not part of it. A 000 line
    // is skipped, a line without a number gives 500, and a stream that ends before the closing
    // line's LF gives 421 with empty text. The LF is removed and a CR stays.
    struct Case {
        std::string bytes;
        int code;
        std::string last;
    } const cases[] = {
        {"220 ready\r\n", 220, "220 ready\r"},
        {"220-a\r\nnot numbered\r\n220-b\r\n220 end\r\n226 next\r\n", 220, "220 end\r"},
        {"220-a\r\n220-b\r\n", 421, ""},
        {"000 keepalive\r\n150 go\r\n", 150, "150 go\r"},
        {"hello\r\n", 500, "hello\r"},
        {"", 421, ""},
        {"226 no newline", 421, ""},
        {"22 short\n", 22, "22 short"},
    };
    for (const auto& c : cases) {
        std::string last;
        EXPECT_EQ(ReplyOf(c.bytes, &last), c.code) << c.bytes;
        EXPECT_EQ(last, c.last) << c.bytes;
    }
    // A line longer than the buffer is dropped whole: the next reply reads right.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::string bytes = "331 " + std::string(100, 'x') + "\r\n230 in\r\n";
    ASSERT_EQ(write(sv[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(sv[0]);
    char small[16];
    EXPECT_EQ(sockReadln(sv[1], small, sizeof small), 0);
    // The first line has 105 characters before its LF. The buffer keeps 15 and a null, and 0
    // reports the cut; the remainder is consumed, so the next call starts at "230 in".
    EXPECT_EQ(std::strlen(small), 15u);
    EXPECT_EQ(sockReadln(sv[1], small, sizeof small), 1);
    EXPECT_STREQ(small, "230 in\r");
    close(sv[1]);
}

TEST(FtpReplies, ServerFromBaseAddress)
{
    // The last number goes up by one and must stay below 255, so 254 is refused, as is 0. The
    // result must also fit the 16-byte buffer: "123456789012.99" has 15 characters, but ending in
    // .100 it would have 16 and leave no room for the null. "none" gives 1 and stays unchanged.
    struct Case {
        const char* base;
        int rc;
        const char* server;
    } const cases[] = {
        {"127.0.0.253", 0, "127.0.0.254"}, {"10.1.2.1", 0, "10.1.2.2"},       {"10.1.2.99", 0, "10.1.2.100"},
        {"127.0.0.254", -1, nullptr},      {"127.0.0.0", -1, nullptr},        {"127.0.0.255", -1, nullptr},
        {"127.0.0.", -1, nullptr},         {"127.0.0.1x", -1, nullptr},       {"none", 1, "none"},
        {"123456789012.99", -1, nullptr},   {"192.168.100.199", 0, "192.168.100.200"},
    };
    for (const auto& c : cases) {
        char address[16] = {};
        std::strncpy(address, c.base, sizeof address - 1);
        EXPECT_EQ(ftpServerFromBase(address, sizeof address), c.rc) << c.base;
        // After a -1 the buffer's content is not checked, so callers should not count on it.
        if (c.server) {
            EXPECT_STREQ(address, c.server);
        }
    }
}

}  // namespace
