// The answers of the web session pages, and the HTTP client's parsing.
#include <gtest/gtest.h>

#include "httpsclient.hpp"
#include "websession.hpp"

// Feeds literal page texts and HTTP answers to the parsers, then runs the real client against a
// slow TLS peer on the loopback address. The page parsers return 0 and fill their output, or
// return an error code, usually with a message. For the last test TricklingPeer listens and serves
// from its own thread, so it has to exist before the client connects and is stopped by its
// destructor.
TEST(MediarelayPages, SessionCookie) {
    std::string v, err;
    EXPECT_EQ(ParseSessionCookie("{ 'SESSION_COOKIE' : 'abc123','IPMI_PRIV' : 4 }", v, err), 0);
    EXPECT_EQ(v, "abc123");
    // The cookie value is readable, but without IPMI_PRIV after it the page does not count as a
    // session.
    EXPECT_EQ(ParseSessionCookie("{ 'SESSION_COOKIE' : 'abc' }", v, err), kErrConnect);
    EXPECT_EQ(err, "Unable to find Session Cookie Info");
    // IPMI_PRIV before the cookie does not count.
    EXPECT_EQ(ParseSessionCookie("'IPMI_PRIV' : 4, 'SESSION_COOKIE' : 'abc'", v, err), kErrConnect);
    // Both marks are there in the right order but leave no room for a value between them. That is
    // reported as an overflow, not as a missing cookie.
    EXPECT_EQ(ParseSessionCookie("SESSION_COOKIEIPMI_PRIV", v, err), kErrOverflow);
    EXPECT_EQ(err, "Buffer over flow");
}

TEST(MediarelayPages, RefusedLogin) {
    struct Case {
        const char* body;
        bool refused;
    } cases[] = {
        {" WEBVAR_JSONVAR_WEB_SESSION = { HAPI_STATUS:1 };", true},
        {"{ 'HAPI_STATUS' : 7 }", true},
        {"{ HAPI_STATUS:0 }", false},                                          // no session, but no refusal either
        {"{ 'SESSION_COOKIE' : 'abc','IPMI_PRIV' : 4 }, HAPI_STATUS:1", false},  // a session is a session
        {"{ HAPI_STATUS: }", false},
        {"", false},
    };
    // A refusal needs a nonzero status number and no session cookie; a status without a number is
    // not one. The page text is added to a failure to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(LoginRefused(c.body), c.refused) << c.body;
    EXPECT_EQ(FormatErr(kErrLoginRefused, ""), "Error (1): Unable to log in to the KIV : the user name or password was refused\n");
    // The same error has two numbers: 1 in the message and 111 as the exit status of the program.
    EXPECT_EQ(ErrExitStatus(kErrLoginRefused), 111);
}

TEST(MediarelayPages, SessionToken) {
    std::string t, err;
    EXPECT_EQ(ParseSessionToken("[ { 'SESSION_TOKEN' : 'tok1' },  {} ]", t, err), 0);
    EXPECT_EQ(t, "tok1");
    // 16 characters is the longest token accepted, the same limit that BuildAuthPacket has for the
    // token in its packet.
    EXPECT_EQ(ParseSessionToken("[ { 'SESSION_TOKEN' : '0123456789abcdef' }, ]", t, err), 0);
    EXPECT_EQ(t, "0123456789abcdef");
    // Too long, empty, or without its end: refused, never cut.
    for (const char* bad : {"'SESSION_TOKEN' : '0123456789abcdef0' },", "'SESSION_TOKEN' : '' },",
                            "'SESSION_TOKEN' : 'tok1' }", "'SESSION_TOKEN' },"}) {
        // Cleared each time, so that the check below catches a parser that writes a partial token
        // before it fails.
        t.clear();
        EXPECT_EQ(ParseSessionToken(bad, t, err), kErrConnect) << bad;
        EXPECT_TRUE(t.empty());
    }
    EXPECT_EQ(ParseSessionToken("nothing", t, err), kErrConnect);
    // A page without the token name gives an error code but no message, so the code is what tells
    // the failure.
    EXPECT_EQ(err, "");
}

TEST(MediarelayPages, VmediaPorts) {
    int port = 0;
    std::string err;
    const std::string body = "{ 'V_STR_PORT' : 5124,'V_STR_SECURE_PORT' : 5126,'V_NUM_CD' : 1 }";
    EXPECT_EQ(ParseVmediaPort(body, false, port, err), 0);
    EXPECT_EQ(port, 5124);
    // The flag selects V_STR_SECURE_PORT from the same page, so the two ports must not be mixed
    // up.
    EXPECT_EQ(ParseVmediaPort(body, true, port, err), 0);
    EXPECT_EQ(port, 5126);
    // Seven digits are too many for the field and count as an overflow. A short number outside the
    // range, such as 0 or 65535 below, gets the connection error instead.
    EXPECT_EQ(ParseVmediaPort("'V_STR_PORT' : 5120000,", false, port, err), kErrOverflow);
    EXPECT_EQ(err, "Buffer over flow while getting port");
    for (const char* bad : {"'V_STR_PORT' : 5124", "'V_STR_PORT' 5124,", "V_STR_PORT : 1,", "'V_STR_PORT' : ,",
                            "'V_STR_PORT' : 0,", "'V_STR_PORT' : 65535,", "'V_STR_PORT' : abc,"}) {
        EXPECT_EQ(ParseVmediaPort(bad, false, port, err), kErrConnect) << bad;
        EXPECT_EQ(err, "Unable to get the VMedia Configurations\n");
    }
}

TEST(MediarelayHttp, AnswersAndCookies) {
    HttpResponse r;
    ASSERT_TRUE(ParseHttpAnswer("HTTP/1.1 200 OK\r\nSet-Cookie: test=1; path=/Applications; secure\r\n"
                                "Content-Length: 5\r\n\r\nhelloEXTRA", r));
    EXPECT_EQ(r.status, 200);
    // Content-Length ends the body after 5 bytes, and what follows is dropped.
    EXPECT_EQ(r.body, "hello");
    ASSERT_EQ(r.cookies.size(), 1u);
    EXPECT_EQ(r.cookies[0].name, "test");
    EXPECT_EQ(r.cookies[0].path, "/Applications");
    // The attributes are also kept as received, from the first semicolon on, besides the path
    // taken out of them.
    EXPECT_EQ(r.cookies[0].attributes, "; path=/Applications; secure");
    HttpResponse c;
    ASSERT_TRUE(ParseHttpAnswer("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", c));
    EXPECT_EQ(c.status, 404);
    // The chunks of 3 and 2 bytes are joined without their size lines, and the chunk of size 0
    // ends the body.
    EXPECT_EQ(c.body, "abcde");
    HttpResponse bad;
    // 9 bytes are announced and 5 arrive, so the answer is incomplete and is refused rather than
    // returned short. The next two fail on a chunk size that is not hexadecimal and on a missing
    // status line.
    EXPECT_FALSE(ParseHttpAnswer("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort", bad));
    EXPECT_FALSE(ParseHttpAnswer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", bad));
    EXPECT_FALSE(ParseHttpAnswer("garbage\r\n\r\n", bad));
}

TEST(MediarelayHttp, FormEncoding) {
    // A space becomes %20 and not a plus sign, and a real plus becomes %2B. The characters ~ . _ -
    // stay as they are.
    EXPECT_EQ(HttpsClient::FormEncode("a&b=c d+%/~._-"), "a%26b%3Dc%20d%2B%25%2F~._-");
}

#include <openssl/ssl.h>

#include "certcheck.hpp"

TEST(MediarelayTls, ContextRefusesOldProtocols) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_TRUE(certcheck::ConfigureContext(ctx));
    // The client method alone accepts a range of protocol versions; the lower limit has to come
    // from ConfigureContext.
    EXPECT_EQ(SSL_CTX_get_min_proto_version(ctx), TLS1_2_VERSION);
    SSL_CTX_free(ctx);
}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace {

// A self-signed certificate made in memory: the client reads the answer of a
// peer whose certificate fails (judgeLater), so no trust is needed.
SSL_CTX* TrickleServerContext() {
    // The caller owns the returned context; Serve frees it when its loop ends.
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("kiv"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // The signature covers the fields set above, so signing has to come after them. Subject and
    // issuer are the same name and the key is the certificate's own, which makes it self-signed.
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    // The context holds its own references to certificate and key, so the local ones are released
    // here.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

// A peer that sends its bytes one at a time, every 200 ms: inside the TLS
// handshake (a record header announcing 16 KiB, then its body), or, after a
// proper handshake, the HTTP answer.
class TricklingPeer {
public:
    explicit TricklingPeer(bool inHandshake) {
        lst_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(lst_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(lst_, 4);
        // The address was bound with port 0, so the system chose a free port, which is read back
        // here. Listening starts before the constructor returns, so a client can connect at once.
        getsockname(lst_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, inHandshake] { Serve(inHandshake); });
    }
    ~TricklingPeer() {
        stop_ = true;
        // Wakes a thread that is waiting in accept4, which would otherwise block the join. The
        // socket is closed only after the join, so its number cannot be reused while Serve still
        // works with it.
        shutdown(lst_, SHUT_RDWR);
        thread_.join();
        close(lst_);
    }
    int port() const { return port_; }

private:
    void Trickle(const std::function<bool(char)>& send, const std::string& text) {
        for (char c : text) {
            // Ends early when the peer is being stopped or the client has gone, so the destructor
            // waits for about one 200 ms pause and not for the whole text.
            if (stop_ || !send(c)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    void Serve(bool inHandshake) {
        SSL_CTX* ctx = inHandshake ? nullptr : TrickleServerContext();
        // Connections are served one at a time. The client's second try waits in the listen queue
        // until sending to the first one fails.
        while (!stop_) {
            int c = accept4(lst_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) break;
            if (inHandshake) {
                // The explicit length is needed because the header contains a zero byte. It
                // announces a handshake record of 0x4000 = 16,384 bytes, the size of the body
                // added next.
                std::string record("\x16\x03\x03\x40\x00", 5);
                record += std::string(16384, '\0');
                // MSG_NOSIGNAL turns a write to a closed connection into an error. SSL_write takes
                // no such flag, which is why the test ignores SIGPIPE.
                Trickle([c](char b) { return send(c, &b, 1, MSG_NOSIGNAL) == 1; }, record);
            } else {
                SSL* ssl = SSL_new(ctx);
                SSL_set_fd(ssl, c);
                char buf[4096];
                // The request is read before the answer starts. That answer has 99 bytes, so at
                // 200 ms each it would take about 20 seconds, far longer than the client's
                // deadline.
                if (SSL_accept(ssl) == 1 && SSL_read(ssl, buf, sizeof buf) > 0)
                    Trickle([ssl](char b) { return SSL_write(ssl, &b, 1) == 1; },
                            "HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n" + std::string(60, 'x'));
                SSL_free(ssl);
            }
            // SSL_free does not close a descriptor given with SSL_set_fd, so both branches need
            // this.
            close(c);
        }
        if (ctx) SSL_CTX_free(ctx);
    }
    int lst_ = -1;
    int port_ = 0;
    // Written by the destructor and read by the serving thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST(MediarelayHttp, WholeDeadlinePerExchange) {
    // Every byte comes well within any per-read time-out; the exchange still
    // ends at its deadline (2 s a try, two tries) as a time-out.
    signal(SIGPIPE, SIG_IGN);   // the peer writes on after the client has gone
    // The deadline has to hold in both phases, during the handshake and while the answer is being
    // read.
    for (bool inHandshake : {true, false}) {
        TricklingPeer peer(inHandshake);
        HttpsClient client("127.0.0.1", peer.port(), 2);
        HttpResponse a;
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Request("GET", "/Applications/qarnUI/login.htm", "", a, true), HttpResult::Timeout) << inHandshake;
        auto took = std::chrono::steady_clock::now() - started;
        // Two tries of 2 seconds make 4. The lower bound shows that the second try took place,
        // with 100 ms of slack; the upper one leaves room for a busy machine but not for a third
        // try.
        EXPECT_GE(took, std::chrono::milliseconds(3900)) << inHandshake;
        EXPECT_LT(took, std::chrono::milliseconds(5500)) << inHandshake;
    }
}
