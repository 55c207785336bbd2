// The answers of the web session pages, and the HTTP client's parsing.
#include <gtest/gtest.h>

#include "httpsclient.hpp"
#include "websession.hpp"

TEST(MediarelayPages, SessionCookie) {
    std::string v, err;
    EXPECT_EQ(ParseSessionCookie("{ 'SESSION_COOKIE' : 'abc123','IPMI_PRIV' : 4 }", v, err), 0);
    EXPECT_EQ(v, "abc123");
    EXPECT_EQ(ParseSessionCookie("{ 'SESSION_COOKIE' : 'abc' }", v, err), kErrConnect);
    EXPECT_EQ(err, "Unable to find Session Cookie Info");
    // IPMI_PRIV before the cookie does not count.
    EXPECT_EQ(ParseSessionCookie("'IPMI_PRIV' : 4, 'SESSION_COOKIE' : 'abc'", v, err), kErrConnect);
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
    for (const auto& c : cases) EXPECT_EQ(LoginRefused(c.body), c.refused) << c.body;
    EXPECT_EQ(FormatErr(kErrLoginRefused, ""), "Error (1): Unable to log in to the KIV : the user name or password was refused\n");
    EXPECT_EQ(ErrExitStatus(kErrLoginRefused), 111);
}

TEST(MediarelayPages, SessionToken) {
    std::string t, err;
    EXPECT_EQ(ParseSessionToken("[ { 'SESSION_TOKEN' : 'tok1' },  {} ]", t, err), 0);
    EXPECT_EQ(t, "tok1");
    EXPECT_EQ(ParseSessionToken("[ { 'SESSION_TOKEN' : '0123456789abcdef' }, ]", t, err), 0);
    EXPECT_EQ(t, "0123456789abcdef");
    // Too long, empty, or without its end: refused, never cut.
    for (const char* bad : {"'SESSION_TOKEN' : '0123456789abcdef0' },", "'SESSION_TOKEN' : '' },",
                            "'SESSION_TOKEN' : 'tok1' }", "'SESSION_TOKEN' },"}) {
        t.clear();
        EXPECT_EQ(ParseSessionToken(bad, t, err), kErrConnect) << bad;
        EXPECT_TRUE(t.empty());
    }
    EXPECT_EQ(ParseSessionToken("nothing", t, err), kErrConnect);
    EXPECT_EQ(err, "");
}

TEST(MediarelayPages, VmediaPorts) {
    int port = 0;
    std::string err;
    const std::string body = "{ 'V_STR_PORT' : 5124,'V_STR_SECURE_PORT' : 5126,'V_NUM_CD' : 1 }";
    EXPECT_EQ(ParseVmediaPort(body, false, port, err), 0);
    EXPECT_EQ(port, 5124);
    EXPECT_EQ(ParseVmediaPort(body, true, port, err), 0);
    EXPECT_EQ(port, 5126);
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
    EXPECT_EQ(r.body, "hello");
    ASSERT_EQ(r.cookies.size(), 1u);
    EXPECT_EQ(r.cookies[0].name, "test");
    EXPECT_EQ(r.cookies[0].path, "/Applications");
    EXPECT_EQ(r.cookies[0].attributes, "; path=/Applications; secure");
    HttpResponse c;
    ASSERT_TRUE(ParseHttpAnswer("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", c));
    EXPECT_EQ(c.status, 404);
    EXPECT_EQ(c.body, "abcde");
    HttpResponse bad;
    EXPECT_FALSE(ParseHttpAnswer("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort", bad));
    EXPECT_FALSE(ParseHttpAnswer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", bad));
    EXPECT_FALSE(ParseHttpAnswer("garbage\r\n\r\n", bad));
}

TEST(MediarelayHttp, FormEncoding) {
    EXPECT_EQ(HttpsClient::FormEncode("a&b=c d+%/~._-"), "a%26b%3Dc%20d%2B%25%2F~._-");
}

#include <openssl/ssl.h>

#include "certcheck.hpp"

TEST(MediarelayTls, ContextRefusesOldProtocols) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_TRUE(certcheck::ConfigureContext(ctx));
    EXPECT_EQ(SSL_CTX_get_min_proto_version(ctx), TLS1_2_VERSION);
    SSL_CTX_free(ctx);
}
