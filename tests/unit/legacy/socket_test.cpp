// The legacy sockets: CSocket's bounded connect, read and write, CSSLSocket
// over the legacy loader's binding (against kivsimd's HTTPS face and a small
// TLS peer of the test's own), and the loader itself with the fake libssl
// shapes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "kivsim_remote_fixture.hpp"
#include "legacy_fixture.hpp"
#include "lsocket.h"
#include "xmltcp.h"
#include "oscommon.h"
#include "sslsocket.h"

using namespace libkiv;
using legacytest::Millis;

namespace {

// A listening socket on 127.0.0.1 with a port chosen by the system.
struct Listener {
    int fd = -1;
    int port = 0;
    explicit Listener(int backlog = 16)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        socklen_t l = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};

TEST(CSocketTest, ConnectWaitsAreBounded)
{
    Listener full(0);
    // Fill the accept queue: further handshakes are not answered.
    std::vector<std::unique_ptr<CSocket>> fillers;
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<CSocket>();
        s->Connect("127.0.0.1", static_cast<unsigned>(full.port), 200);
        fillers.push_back(std::move(s));
    }
    CSocket s;
    long ms = Millis([&] { EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(full.port), 1500), -1); });
    EXPECT_GE(ms, 900);   // whole seconds: 1,500 ms waits one second
    EXPECT_LT(ms, 1400);
    ms = Millis([&] { EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(full.port), 500), -1); });
    EXPECT_GE(ms, 450);
    EXPECT_LT(ms, 900);
    EXPECT_FALSE(s.IsConnected());
    EXPECT_EQ(s.Connect("no-such-host.invalid", 80, 500), -1);
}

TEST(CSocketTest, ReadDeliversWhatCame)
{
    Listener l;
    CSocket s;
    ASSERT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(l.port), 1000), 0);
    EXPECT_TRUE(s.IsConnected());
    EXPECT_EQ(s.port(), static_cast<unsigned>(l.port));
    int peer = accept(l.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(send(peer, "abc", 3, 0), 3);
    char buf[10];
    EXPECT_EQ(s.Read(buf, 10, 1000), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    long ms = Millis([&] { EXPECT_EQ(s.Read(buf, 10, 300), -2); });
    EXPECT_GE(ms, 250);
    EXPECT_EQ(s.Read(buf, 0, 300), 0);
    EXPECT_EQ(s.Write("hello", 5), 5);
    char got[5];
    ASSERT_EQ(recv(peer, got, 5, MSG_WAITALL), 5);
    close(peer);
    EXPECT_EQ(s.Read(buf, 10, 1000), -2);   // closed without sending
    EXPECT_EQ(s.Close(), 0);
    EXPECT_FALSE(s.IsConnected());
}

// ---- the loader --------------------------------------------------------------

std::string Fake(const char* shape) { return std::string(FAKESSL_DIR) + "/libfakessl_" + shape + ".so"; }

TEST(LegacySslLoader, BindsRefusesAndRebinds)
{
    std::string nopasswd = Fake("nopasswd"), complete = Fake("complete"), v3 = Fake("openssl3");
    // A library lacking one entry point, first on the list, is refused whole.
    const char* refused[] = {nopasswd.c_str(), complete.c_str()};
    EXPECT_EQ(libkiv::LoadSSLLibraryFrom(refused, 2), 0);
    EXPECT_EQ(pSSLLib, nullptr);
    EXPECT_EQ(pSSL, nullptr);
    EXPECT_EQ(sslInterface.SSL_CTX_new, nullptr);

    const char* names[] = {"libssl.so.does-not-exist", v3.c_str()};
    ASSERT_EQ(libkiv::LoadSSLLibraryFrom(names, 2), 1);
    EXPECT_EQ(pSSL, &sslInterface);
    EXPECT_EQ(reinterpret_cast<void*>(sslInterface.SSLv23_client_method), dlsym(pSSLLib, "TLS_client_method"));
    // The legacy loader does not initialise the library itself.
    EXPECT_EQ(*static_cast<int*>(dlsym(pSSLLib, "fake_init_calls")), 0);
    void* handle = pSSLLib;
    // A second load while bound binds again without opening another library.
    const char* other[] = {complete.c_str()};
    ASSERT_EQ(libkiv::LoadSSLLibraryFrom(other, 1), 1);
    EXPECT_EQ(pSSLLib, handle);
    EXPECT_EQ(libkiv::UnloadSSLLibrary(), 1);
    EXPECT_EQ(pSSL, nullptr);
    EXPECT_EQ(pSSLLib, nullptr);
}

// An older libssl beside OpenSSL 3 (this test's library path holds a fake
// "libssl.so.1.0.0"): both loaders choose libssl.so.3.
TEST(LegacySslLoader, OpenSsl3IsChosenFirst)
{
    ASSERT_NE(std::getenv("LD_LIBRARY_PATH"), nullptr);
    void* older = dlopen("libssl.so.1.0.0", RTLD_NOW);
    ASSERT_NE(older, nullptr) << "the fake older library is not on the library path";
    ASSERT_NE(dlsym(older, "fake_init_calls"), nullptr);
    dlclose(older);

    ASSERT_EQ(libkiv::LoadSSLLibrary(), 1);
    EXPECT_EQ(dlsym(pSSLLib, "fake_init_calls"), nullptr);
    libkiv::UnloadSSLLibrary();
    ASSERT_EQ(::LoadSSLLibrary(), 1);
    EXPECT_EQ(dlsym(pSslLib, "fake_init_calls"), nullptr);
    ::UnloadSSLLibrary();
}

// ---- CSSLSocket ---------------------------------------------------------------

class SslSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libkiv::LoadSSLLibrary(), 1);
        const auto& c = remotetest::Certificates::Get();
        setenv("SSL_CERT_FILE", c.caPem.c_str(), 1);
        unsetenv("KIV_ACCEPT_UNVERIFIED_CERT");
    }
    void TearDown() override
    {
        unsetenv("SSL_CERT_FILE");
        unsetenv("KIV_ACCEPT_UNVERIFIED_CERT");
        libkiv::UnloadSSLLibrary();
    }
};

TEST_F(SslSocketTest, RequestAgainstTheHttpsFace)
{
    remotetest::KivSim sim;
    CSSLSocket s;
    ASSERT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(sim.port()), 2000), 0);
    EXPECT_FALSE(CSSLSocketLastCertFailure().failed);
    ASSERT_EQ(s.SetRequestInfo("GET", "", "HTTP/1.1"), 1);
    EXPECT_EQ(std::string(s.requestHeaders()),
              "GET  HTTP/1.1\r\nUser-Agent: libkiv\r\nHost: 127.0.0.1:" + std::to_string(sim.port()) + "\r\n");
    ASSERT_EQ(s.SetRequestInfo("GET", "/nothing", "HTTP/1.1"), 1);
    ASSERT_EQ(s.AddRequestHeaders("Connection: close\r\n"), 1);
    EXPECT_EQ(s.AddRequestHeaders(std::string(500, 'h').c_str()), 0);
    EXPECT_EQ(s.AddRequestHeaders(nullptr), 0);
    ASSERT_EQ(s.Write("", 0), 0);
    char head[1024];
    ASSERT_EQ(s.ReadHttpHeaders(head, sizeof head), 1);
    EXPECT_EQ(std::string(head).substr(0, 22), "HTTP/1.1 404 Not Found");
    char body[8];
    EXPECT_EQ(s.Read(body, sizeof body, 2000), 8);
    // Over 16,384 bytes: not sent.
    std::string big(16384, 'b');
    EXPECT_EQ(s.Write(big.data(), static_cast<unsigned>(big.size())), 0);
    s.Close();
    EXPECT_EQ(s.Write("x", 1), 0);   // no TLS object
}

TEST_F(SslSocketTest, UnverifiedPeersAreRefused)
{
    remotetest::KivSim sim(true);   // a certificate for another name
    CSSLSocket s;
    EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(sim.port()), 2000), CSSL_SOCKET_FAILED);
    EXPECT_TRUE(CSSLSocketLastCertFailure().failed);
    EXPECT_FALSE(CSSLSocketLastCertFailure().accepted);
    ASSERT_NE(CSSLSocketCertErrorStr(), nullptr);
    // -S (verifyPeer) keeps the check even with the variable set.
    setenv("KIV_ACCEPT_UNVERIFIED_CERT", "1", 1);
    s.verifyPeer = 1;
    EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(sim.port()), 2000), CSSL_SOCKET_FAILED);
    // Only verifyPeer 0 with KIV_ACCEPT_UNVERIFIED_CERT=1 accepts, and it is recorded.
    s.verifyPeer = 0;
    EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(sim.port()), 2000), 0);
    EXPECT_TRUE(CSSLSocketLastCertFailure().failed);
    EXPECT_TRUE(CSSLSocketLastCertFailure().accepted);
    // An untrusted CA fails as well.
    setenv("KIV_ACCEPT_UNVERIFIED_CERT", "0", 1);
    setenv("SSL_CERT_FILE", remotetest::Certificates::Get().otherCaPem.c_str(), 1);
    remotetest::KivSim good;
    EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(good.port()), 2000), CSSL_SOCKET_FAILED);
}

TEST_F(SslSocketTest, StalledHandshakeEndsWithinTheWait)
{
    remotetest::KivSim sim;
    sim.Ctl({"remote-fault", "add", "handshake", "1", "stall"});
    CSSLSocket s;
    long ms = Millis([&] { EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(sim.port()), 1000), CSSL_SOCKET_FAILED); });
    EXPECT_LT(ms, 1800);
    EXPECT_EQ(s.Connect("127.0.0.1", 1, 500), -1);   // nothing listening
    s.Close();
    libkiv::UnloadSSLLibrary();
    EXPECT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(sim.port()), 500), CSSL_SOCKET_FAILED);
    EXPECT_EQ(s.Initialize(), CSSL_INIT_FAILED);
}

// A TLS peer of the test's own that answers any request with `reply`.
class TlsPeer {
public:
    explicit TlsPeer(std::string reply) : reply_(std::move(reply))
    {
        const auto& c = remotetest::Certificates::Get();
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(ctx_, c.serverPem.c_str());
        SSL_CTX_use_PrivateKey_file(ctx_, c.serverKey.c_str(), SSL_FILETYPE_PEM);
        thread_ = std::thread([this] {
            int fd = accept(l_.fd, nullptr, nullptr);
            if (fd < 0) return;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) {
                char buf[4096];
                SSL_read(ssl, buf, sizeof buf);
                SSL_write(ssl, reply_.data(), static_cast<int>(reply_.size()));
                SSL_read(ssl, buf, sizeof buf);   // until the client goes
            }
            SSL_free(ssl);
            close(fd);
        });
    }
    ~TlsPeer()
    {
        thread_.join();
        SSL_CTX_free(ctx_);
    }
    int port() const { return l_.port; }

private:
    Listener l_;
    std::string reply_;
    SSL_CTX* ctx_;
    std::thread thread_;
};

TEST_F(SslSocketTest, HeaderBlockMustFitTheBuffer)
{
    // A head whose end is its 8,192nd byte.
    std::string head = "HTTP/1.1 200 OK\r\nX-Fill: ";
    head += std::string(8192 - head.size() - 4, 'f') + "\r\n\r\n";
    ASSERT_EQ(head.size(), 8192u);
    std::string buf(8192, '\0');
    {
        TlsPeer peer(head);
        CSSLSocket s;
        ASSERT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(peer.port()), 2000), 0);
        ASSERT_EQ(s.SetRequestInfo("GET", "/", "HTTP/1.1"), 1);
        ASSERT_EQ(s.Write("", 0), 0);
        testing::internal::CaptureStdout();
        tracelog.SetTraceLevel(0xFFFFFFFF);
        tracelog.SetComponent(0xFFFFFFFF);
        EXPECT_EQ(s.ReadHttpHeaders(buf.data(), 8192), 0);
        tracelog.SetTraceLevel(0);
        std::string trace = testing::internal::GetCapturedStdout();
        EXPECT_NE(trace.find("Buffer overflow!"), std::string::npos) << trace;
        s.Close();
    }
    {
        TlsPeer peer(head);
        CSSLSocket s;
        ASSERT_EQ(s.Connect("127.0.0.1", static_cast<unsigned>(peer.port()), 2000), 0);
        ASSERT_EQ(s.SetRequestInfo("GET", "/", "HTTP/1.1"), 1);
        ASSERT_EQ(s.Write("", 0), 0);
        std::string bigger(8193, '\0');
        EXPECT_EQ(s.ReadHttpHeaders(bigger.data(), 8193), 1);
        s.Close();
    }
}

}  // namespace

// The XML transport against kivsimd's XML face, with short waits set for the test.
class XmlTransportDeadline : public SslSocketTest {
protected:
    void SetUp() override
    {
        SslSocketTest::SetUp();
        const auto& c = remotetest::Certificates::Get();
        sim_ = std::make_unique<legacytest::KivSim>(std::vector<std::string>{
            "--legacy-xml", "127.0.0.1:0", "--legacy-xml-cert", c.serverPem, "--legacy-xml-key", c.serverKey});
        sim_->Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
        _TAMB_TRANSPORT_INFO session{};
        session.kind = 3;
        session.transport = 4;
        session.mode = 3;
        std::strcpy(session.addr, "127.0.0.1");
        std::strcpy(session.user, "root");
        std::strcpy(session.password, "pw");
        session.port = sim_->Port("legacy-xml");
        ASSERT_NE(session.port, 0);
        xmlTcpSetSessionInfo(&session);
        XmlTcpHooks hooks;
        hooks.headerWaitMs = 600;
        hooks.bodyWaitMs = 600;
        xmlTcpSetHooks(&hooks);
    }
    void TearDown() override
    {
        xmlTcpSetHooks(nullptr);
        xmlTcpUninit();
        sim_.reset();
        SslSocketTest::TearDown();
    }
    std::unique_ptr<legacytest::KivSim> sim_;
};

TEST_F(XmlTransportDeadline, TrickledAnswersFailWithinTheirWait)
{
    // Each byte comes well within the time one read may wait, but the whole
    // answer would take many seconds: the login fails within its three tries.
    sim_->Ctl({"fault", "add", "legacy.xml", "trickle=150", "3", "page=login"});
    int rc = 0;
    long ms = Millis([&] { rc = xmlTcpInit(); });
    EXPECT_EQ(rc, XMLTCP_HTTP_FRAMING);
    EXPECT_LT(ms, 3 * 600 + 2500);
    // Logged in, a command whose answer trickles fails the same way, once.
    ASSERT_EQ(xmlTcpInit(), 0);
    sim_->Ctl({"fault", "add", "legacy.xml", "trickle=150", "1", "page=bin"});
    char out[256];
    int status = 0;
    ms = Millis([&] { rc = xmlTcpObjectName(3, "getniccfg", out, sizeof out, &status); });
    EXPECT_EQ(rc, XMLTCP_HTTP_FRAMING);
    EXPECT_LT(ms, 600 + 1500);
}
