// The web session against kivsimd's pages: login, token, ports, logout, the
// page failures and the certificate checks.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.hpp"

using namespace mrtest;

namespace {

// Keeps only a reference to kiv, so the Kivsim must outlive the Session. Args leaves out -S, and
// each test adds it through more, so the certificate tests can run with or without a named CA.
struct Session {
    Kivsim& kiv;
    std::string image;
    std::vector<std::string> Args(const std::string& password = "pw", std::vector<std::string> more = {}) const {
        // An IPv6 address needs brackets so that its own colons stay apart from the one before the
        // port: ::1 with port 4433 becomes [::1]:4433.
        std::vector<std::string> a = {"-r", kiv.Address() == "::1" ? "[::1]:" + std::to_string(kiv.Port("media-https"))
                                                                   : "127.0.0.1:" + std::to_string(kiv.Port("media-https")),
                                      "-u", "alice", "-p", password, "-c", image};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

// Waiting for this menu line shows that the relay got through login and is ready for input; the
// tests then send 1 to end it with status 0. The two trailing blanks are part of the match.
const char* kMenuCd = "1.Cdrom/DVD  \n";

}  // namespace

TEST(MediarelayWebSession, LoginTokenPortsLogoutWithAwkwardPassword) {
    Kivsim kiv;
    // The characters &, =, +, %, blank and ; all have a meaning in form or URL encoding, so a
    // login that sends them unescaped would deliver another password. The wanted create:ok below
    // shows that this one arrives whole.
    const std::string password = "p&w=x %+;";
    kiv.AddUser("alice", password);
    testsupport::TempDir dir;
    Session s{kiv, MakeIso(dir, "cd.iso")};
    auto p = Relay(s.Args(password, {"-S", Certs::Get().ca}));
    ASSERT_TRUE(p->WaitOut(kMenuCd)) << p->Out();
    // The password is gone from the process's arguments.
    std::string cmdline = testsupport::ReadFile("/proc/" + std::to_string(p->Pid()) + "/cmdline");
    // Searching for just the first three characters also catches a password that was only partly
    // wiped. Finding alice on the next line proves that the arguments were really read, since an
    // empty string would pass this check too.
    EXPECT_EQ(cmdline.find("p&w"), std::string::npos);
    EXPECT_NE(cmdline.find("alice"), std::string::npos);
    p->Send("1\n");
    EXPECT_EQ(p->Wait(), 0);
    EXPECT_EQ(p->Out().find(password), std::string::npos);
    std::vector<std::string> ops;
    // Field gives an empty string for a missing key, so one format serves all operations: a line
    // with op create and login ok becomes create:ok, one with op token and session valid becomes
    // token:valid, and one with neither field ends at the colon.
    for (const auto& line : kiv.LogLines({"\"face\":\"media\""})) ops.push_back(Field(line, "op") + ":" + Field(line, "session") + Field(line, "login"));
    // This has to be an ASSERT, because begin() + 6 below would run past the end of a shorter
    // vector.
    ASSERT_GE(ops.size(), 6u);
    // The order is part of the check: the web session is logged out before the media channel
    // authenticates. Entries after the sixth are left open.
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 6),
              (std::vector<std::string>{"login:", "create:ok", "token:valid", "vmedia:valid", "logout:valid", "auth:"}));
    EXPECT_EQ(kiv.Log().find(password), std::string::npos);
}

TEST(MediarelayWebSession, PageFailures) {
    const std::string cookieOk = "'SESSION_COOKIE' : '{cookie}','IPMI_PRIV' : 4 }";
    // The first four fields go to Kivsim::Page and replace one page's answer; exit and tail are
    // what the relay must then return and print. The rows cover the pages in the order in which
    // the relay asks for them, so each failure comes after the earlier pages succeeded.
    struct Case {
        std::string page, body;
        int status;
        bool testCookie;
        int exit;
        std::string tail;
    } cases[] = {
        {"login", "gone", 500, true, 1, "Error (7):Could not connect to Server or  Insufficient privilege to create temporary files in the current folder.You might not have administrator privileges or the current folder is Read-only.\n"},
        {"create", "'SESSION_COOKIE' : '{cookie}' }", 200, true, 111, "Error (1): Unable to connect to the Server : Unable to find Session Cookie Info\nPlease check your network/proxy settings \n"},
        {"create", cookieOk + std::string(1100, ' '), 200, true, 122, "Error (5): Buffer over flow during create.asp file read\n"},
        {"create", cookieOk, 200, false, 111, "Error (1): Unable to connect to the Server : Invalid Cookie file got\nPlease check your network/proxy settings \n"},
        {"create", cookieOk, 503, true, 111, "Error (1): Unable to connect to the Server : 127.0.0.1\nPlease check your network/proxy settings \n"},
        {"token", "{ 'NO_TOKEN' : 'x' },", 200, true, 111, "Error (1): Unable to connect to the Server : \nPlease check your network/proxy settings \n"},
        {"token", "{ 'SESSION_TOKEN' : '0123456789abcdefX' },", 200, true, 111, "Error (1): Unable to connect to the Server : Invalid Session Token\nPlease check your network/proxy settings \n"},
        {"token", "{ 'SESSION_TOKEN' : '{token}' }", 200, true, 111, "Error (1): Unable to connect to the Server : Invalid Session Token\nPlease check your network/proxy settings \n"},
        {"token", "x", 404, true, 111, "Error (1): Unable to connect to the Server : Unable to create SessionToken.asp\nPlease check your network/proxy settings \n"},
        {"token", std::string(1025, 'x'), 200, true, 122, "Error (5): Buffer over flow during SessionToken file read\n"},
        {"vmedia", "{ 'V_STR_PORT' : 5120000, }", 200, true, 122, "Error (5): Buffer over flow while getting port\n"},
        {"vmedia", "{ 'V_STR_SECURE_PORT' : 5122, }", 200, true, 111, "Error (1): Unable to connect to the Server : Unable to get the VMedia Configurations\n\nPlease check your network/proxy settings \n"},
        {"vmedia", "{ 'V_STR_PORT' : 65535, }", 200, true, 111, "Error (1): Unable to connect to the Server : Unable to get the VMedia Configurations\n\nPlease check your network/proxy settings \n"},
        {"vmedia", std::string(1025, 'x'), 200, true, 122, "Error (5): Buffer over flow during VMedia Configurations file read\n"},
    };
    testsupport::TempDir dir;
    std::string iso = MakeIso(dir, "cd.iso");
    for (const auto& c : cases) {
        // A new Kivsim for each case keeps a replaced page from affecting the next one. Its state
        // directory is new as well, so the user has to be added again.
        Kivsim kiv;
        kiv.AddUser("alice", "pw");
        kiv.Page(c.page, c.body, c.status, c.testCookie);
        auto r = RunRelay(Session{kiv, iso}.Args("pw", {"-S", Certs::Get().ca}));
        EXPECT_EQ(r.status, c.exit) << c.page << " " << c.body.substr(0, 40);
        // Skips everything up to and including the four characters of the marker, then compares
        // the whole rest, so any extra output after the expected message fails the case. The body
        // is cut to 40 characters in the message because some are over a thousand long.
        EXPECT_EQ(r.out.substr(r.out.find("Kiv\n") + 4), c.tail) << c.page << " " << c.body.substr(0, 40);
    }
}

TEST(MediarelayWebSession, WrongPasswordIsRefused) {
    Kivsim kiv;
    kiv.AddUser("alice", "right");
    testsupport::TempDir dir;
    auto r = RunRelay(Session{kiv, MakeIso(dir, "cd.iso")}.Args("wrong", {"-S", Certs::Get().ca}));
    EXPECT_EQ(r.status, 111);
    // Said as a refused login, not as a network problem.
    EXPECT_EQ(r.out.substr(r.out.find("Kiv\n") + 4),
              "Error (1): Unable to log in to the KIV : the user name or password was refused\n") << r.out;
    // Exactly one refused create means that the relay does not try the login again.
    EXPECT_EQ(kiv.LogLines({"\"op\":\"create\"", "\"login\":\"refused\""}).size(), 1u);
}

TEST(MediarelayWebSession, PortsFromThePageAreUsed) {
    // The CD port from the page, the floppy port right after it.
    Kivsim kiv;
    kiv.AddUser("alice", "pw");
    // The port stays bound without a listener, so a connection to it is refused at once and no
    // other program can take it. The object must live until the relay has ended.
    DeadPort dead;
    kiv.Page("vmedia", "{ 'V_STR_PORT' : " + std::to_string(dead.port()) + ",'V_NUM_CD' : 1 }");
    testsupport::TempDir dir;
    auto r = RunRelay(Session{kiv, MakeIso(dir, "cd.iso")}.Args("pw", {"-S", Certs::Get().ca}));
    EXPECT_EQ(r.status, 1);
    // The refused connection proves that the relay took its CD port from the page, since the
    // server's real media port would have accepted it.
    EXPECT_NE(r.out.find("Client connect failure 111\nCDROM Redirection:Unable to connect to CDROM Server\n"
                         "No media is redirected...Quiting... \n"), std::string::npos) << r.out;
}

TEST(MediarelayCertificates, UntrustedCertificateIsRefusedUnlessAccepted) {
    const Certs& c = Certs::Get();
    testsupport::TempDir dir;
    std::string iso = MakeIso(dir, "cd.iso");
    // The prompt ends in two blanks and no newline. WaitOut can still find it, as it searches the
    // collected text and not whole lines.
    const std::string prompt = "Server Certificate Verification failed.\nEnter \"Yes\" to Continue or Any other key to quit.  ";
    {
        // Without the setting there is no prompt: the certificate is refused.
        Kivsim kiv({"--media-cert", c.other, "--media-key", c.otherKey});
        kiv.AddUser("alice", "pw");
        // The input says yes although nobody asks, which shows that an answer on standard input
        // cannot replace the environment setting.
        auto r = RunRelay(Session{kiv, iso}.Args("pw", {"-S", c.ca}), "yes\n");
        EXPECT_EQ(r.status, 113);
        EXPECT_NE(r.out.find("Server Certificate Verification failed.\nQuiting since Certificate Validation failed.  \n"), std::string::npos) << r.out;
        // No create request in the log means that the relay stopped before it sent the user name
        // and password to a server it could not verify.
        EXPECT_TRUE(kiv.LogLines({"\"op\":\"create\""}).empty());
    }
    {
        Kivsim kiv({"--media-cert", c.other, "--media-key", c.otherKey});
        kiv.AddUser("alice", "pw");
        auto r = RunRelay(Session{kiv, iso}.Args("pw", {"-S", c.ca}), "no\n", {{"KIV_ACCEPT_UNVERIFIED_CERT", "1"}});
        EXPECT_EQ(r.status, 113);
        EXPECT_NE(r.out.find(prompt + "Quiting since Certificate Validation failed.  \n"), std::string::npos) << r.out;
        EXPECT_TRUE(kiv.LogLines({"\"op\":\"create\""}).empty());
    }
    {
        // Accepted: the web session and the SSL channel take exactly that certificate.
        Kivsim kiv({"--media-cert", c.other, "--media-key", c.otherKey});
        kiv.AddUser("alice", "pw");
        // Relay is used here and not RunRelay, because the answer must follow the prompt and the
        // menu choice must follow the menu, with standard input open in between. The -e option
        // puts the channel on TLS, which the log confirms with tls 1.
        auto p = Relay(Session{kiv, iso}.Args("pw", {"-S", c.ca, "-e"}), {{"KIV_ACCEPT_UNVERIFIED_CERT", "1"}});
        ASSERT_TRUE(p->WaitOut(prompt));
        p->Send("Yes\n");
        ASSERT_TRUE(p->WaitOut(kMenuCd)) << p->Out();
        EXPECT_TRUE(kiv.WaitLog({"\"op\":\"auth\"", "\"tls\":\"1\"", "\"token\":\"ok\""}));
        p->Send("1\n");
        EXPECT_EQ(p->Wait(), 0);
    }
    {
        // Accepted for the pages, but the channel presents another failing certificate.
        Kivsim kiv({"--media-cert", c.other, "--media-key", c.otherKey, "--media-redir-cert", c.wrongName,
                    "--media-redir-key", c.wrongNameKey});
        kiv.AddUser("alice", "pw");
        auto r = RunRelay(Session{kiv, iso}.Args("pw", {"-S", c.ca, "-e"}), "yes\n", {{"KIV_ACCEPT_UNVERIFIED_CERT", "1"}});
        // Status 1 places the failure in the channel; a refusal during the web session would have
        // given 113, as in the blocks above.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Error Connecting to the ssl socket \nUnable to create SSL socket for media redirection\n "
                             "CDROM Redirection:Unable to connect to CDROM Server\n"), std::string::npos) << r.out;
    }
}

TEST(MediarelayCertificates, NameIsCheckedAgainstTheAddressGiven) {
    const Certs& c = Certs::Get();
    testsupport::TempDir dir;
    std::string iso = MakeIso(dir, "cd.iso");
    {
        // Signed by the CA of -S, but for another address.
        Kivsim kiv({"--media-cert", c.wrongName, "--media-key", c.wrongNameKey});
        kiv.AddUser("alice", "pw");
        auto r = RunRelay(Session{kiv, iso}.Args("pw", {"-S", c.ca}));
        EXPECT_EQ(r.status, 113);
    }
    {
        // Without -S the default trust store is used (here: the test CA).
        Kivsim kiv;
        kiv.AddUser("alice", "pw");
        // SSL_CERT_FILE is the variable with which OpenSSL replaces its default CA file, so the
        // test CA becomes trusted without being installed.
        auto p = Relay(Session{kiv, iso}.Args("pw", {"-e"}), {{"SSL_CERT_FILE", c.ca}});
        ASSERT_TRUE(p->WaitOut(kMenuCd)) << p->Out();
        p->Send("1\n");
        EXPECT_EQ(p->Wait(), 0) << p->Out();
        // The same server without the variable: Relay removes it from the inherited environment,
        // the default store does not know the test CA, and the certificate is refused.
        auto r = RunRelay(Session{kiv, iso}.Args("pw"));
        EXPECT_EQ(r.status, 113);
    }
}

TEST(MediarelayCertificates, Ipv6AddressForPagesAndChannel) {
    const Certs& c = Certs::Get();
    // The default certificate also names ::1, so the name check passes without special
    // certificates.
    Kivsim kiv({"--media-listen", "::1"});
    kiv.AddUser("alice", "pw");
    testsupport::TempDir dir;
    Session s{kiv, MakeIso(dir, "cd.iso")};
    for (bool ssl : {false, true}) {
        auto p = Relay(s.Args("pw", ssl ? std::vector<std::string>{"-S", c.ca, "-e"} : std::vector<std::string>{"-S", c.ca}));
        ASSERT_TRUE(p->WaitOut(kMenuCd)) << p->Out();
        // Both rounds share one server and one log. The tls value differs between them, so the
        // second round cannot be satisfied by the line that the first one left.
        EXPECT_TRUE(kiv.WaitLog({"\"op\":\"auth\"", ssl ? "\"tls\":\"1\"" : "\"tls\":\"0\"", "\"token\":\"ok\""}));
        p->Send("1\n");
        EXPECT_EQ(p->Wait(), 0);
    }
}
