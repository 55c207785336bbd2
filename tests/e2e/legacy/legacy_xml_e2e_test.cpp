// korvex -r against the XML generation of the older Kiv (kivsimd's legacy
// XML face beside the transport probe's banner): login, commands, logout,
// the HTTP and firmware failures, and the certificate commands with their
// file packets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "legacy_fixture.hpp"
#include "proc.hpp"
#include "pty.hpp"

using legacytest::Has;
using legacytest::KivSim;
using testsupport::RunResult;

namespace {

constexpr const char* kPort = "4443";

void Openssl(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/usr/bin/openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testsupport::Run(argv);
    if (r.status != 0) throw std::runtime_error("openssl failed: " + r.err);
}

// A CA, a server certificate for 127.38.1.1 to .30 signed by it, and a
// second CA that signed nothing of the Kiv's.
struct Certs {
    testsupport::TempDir dir;
    std::string ca = dir.file("ca.pem"), other = dir.file("other.pem"), cert = dir.file("kiv.pem"),
                key = dir.file("kiv.key");
    Certs()
    {
        for (const char* name : {"ca", "other"})
            Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                     dir.file(std::string(name) + ".key"), "-out", dir.file(std::string(name) + ".pem"), "-days", "2",
                     "-subj", std::string("/CN=Legacy Test CA ") + name});
        std::string san = "subjectAltName=";
        for (int i = 1; i <= 30; ++i) san += (i > 1 ? ",IP:127.38.1." : "IP:127.38.1.") + std::to_string(i);
        testsupport::WriteFile(dir.file("ext"), san + "\n");
        Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                 dir.file("kiv.csr"), "-subj", "/CN=kiv"});
        Openssl({"x509", "-req", "-in", dir.file("kiv.csr"), "-CA", ca, "-CAkey", dir.file("ca.key"),
                 "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", dir.file("ext")});
    }
    static Certs& Get()
    {
        static Certs c;
        return c;
    }
};

// An XML-generation Kiv on ADDR (probe on ADDR:5869, pages on ADDR:4443)
// with user root (password pw), controller type 5 and getniccfg scripted.
class XmlKiv {
public:
    explicit XmlKiv(std::string addr, const std::string& password = "pw")
        : addr_(std::move(addr)),
          sim_(std::vector<std::string>{"--legacy-xml-probe", addr_, "--legacy-xml", addr_ + ":" + kPort,
                                        "--legacy-xml-cert", Certs::Get().cert, "--legacy-xml-key", Certs::Get().key})
    {
        Ctl({"legacy", "user", "add", "root", "-"}, password + "\n");
        Ctl({"legacy", "obj", "set", "1", "2", "0", "5"});
        Ctl({"legacy", "cmd", "getniccfg ", "NIC=on & <up>\\n"});
    }
    void Ctl(const std::vector<std::string>& args, const std::string& input = "") const { sim_.Ctl(args, input); }
    void Fault(const std::vector<std::string>& rule) const
    {
        std::vector<std::string> a{"fault", "add", "legacy.xml"};
        a.insert(a.end(), rule.begin(), rule.end());
        Ctl(a);
    }
    const KivSim& sim() const { return sim_; }
    // korvex -r ADDR:4443 -u root -p PASSWORD ARGS in dir (when given).
    RunResult K(const std::vector<std::string>& args, const std::string& password = "pw",
                std::map<std::string, std::string> env = {}, const std::string& dir = "") const
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", addr_ + ":" + kPort, "-u", "root", "-p",
                                      password};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        if (!env.count("SSL_CERT_FILE")) env["SSL_CERT_FILE"] = Certs::Get().ca;
        o.env = env;
        if (!env.count("KIV_ACCEPT_UNVERIFIED_CERT")) o.unsetEnv.push_back("KIV_ACCEPT_UNVERIFIED_CERT");
        if (!dir.empty()) o.cwd = dir;
        o.timeout = std::chrono::milliseconds(90000);
        return testsupport::Run(argv, o);
    }
    std::vector<std::string> Log(const std::string& page) const { return sim_.Log("xml." + page); }
    // The same command with a terminal as standard input and output.
    std::unique_ptr<testsupport::PtySession> OnPty(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", addr_ + ":" + kPort, "-u", "root", "-p",
                                      "pw"};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<testsupport::PtySession>(argv, std::map<std::string, std::string>{
                                                                   {"SSL_CERT_FILE", Certs::Get().ca}});
    }

private:
    std::string addr_;
    KivSim sim_;
};

// What korvex prints while it logs in, before the command's own output.
const std::string kLoginProgress = "User authentication in progress. Please wait...";
const std::string kLoginWipe = "\r" + std::string(73, ' ') + "\r";

std::string AfterLogin(const std::string& out)
{
    size_t at = out.rfind('\r');
    return at == std::string::npos ? out : out.substr(at + 1);
}

std::string Arg(const std::string& line, const std::string& name)
{
    std::smatch m;
    std::regex re("\"" + name + "\":\"((?:[^\"\\\\]|\\\\.)*)\"");
    return std::regex_search(line, m, re) ? m[1].str() : "";
}

TEST(LegacyXml, CommandLogsInSendsTheRequestAndLogsOut)
{
    XmlKiv kiv("127.38.1.1");
    auto r = kiv.K({"getniccfg"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The login's progress and its wipe are for a terminal only.
    EXPECT_EQ(r.out, "NIC=on & <up>\n");

    auto login = kiv.Log("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(Arg(login[0], "nul"), "yes");
    EXPECT_EQ(Arg(login[0], "content-length"), std::to_string(std::string("user=root&passwd=pw").size() + 1));
    EXPECT_EQ(Arg(login[0], "result"), "accepted");
    EXPECT_EQ(Arg(login[0], "cookie"), "");

    auto bin = kiv.Log("bin");
    ASSERT_EQ(bin.size(), 2u);   // the card-type read, then the command
    EXPECT_EQ(Arg(bin[0], "command"), "getoid -G1 -O2");
    EXPECT_EQ(Arg(bin[1], "body"),
              "<?xml version='1.0'?><?RMCXML version='1.0'?><RMCSEQ><REQ CMD=\\\"xml2cli2\\\"><CMDINPUT>getniccfg "
              "</CMDINPUT><MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN><PREPEND_RC>N</PREPEND_RC></REQ></RMCSEQ>");
    EXPECT_EQ(Arg(bin[1], "nul"), "yes");
    EXPECT_EQ(Arg(bin[1], "cookie"), "sid=***; path=/cgi/");
    EXPECT_EQ(Arg(bin[1], "connection"), "Keep-Alive");

    auto logout = kiv.Log("logout");
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(Arg(logout[0], "connection"), "close");

    // On a terminal: the progress text and the wipes of the login and of
    // the connection.
    auto pty = kiv.OnPty({"getniccfg"});
    EXPECT_EQ(pty->Wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(pty->Out(), kLoginProgress + kLoginWipe + kLoginWipe + "NIC=on & <up>\r\n");
    EXPECT_EQ(Arg(logout[0], "method"), "GET");
    // Neither the password nor a session id reaches the request log.
    EXPECT_FALSE(Has(kiv.sim().LogText(), "passwd=pw"));
    EXPECT_FALSE(Has(kiv.sim().LogText(), "sid=0")) << kiv.sim().LogText();
}

TEST(LegacyXml, LoginPasswordsAndCertificate)
{
    XmlKiv kiv("127.38.1.2", "a%b");
    auto ok = kiv.K({"getniccfg"}, "a%b");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(Arg(kiv.Log("login")[0], "content-length"), std::to_string(std::string("user=root&passwd=a%%b").size() + 1));

    auto wrong = kiv.K({"getniccfg"}, "nope");
    EXPECT_EQ(wrong.status, 255);
    EXPECT_EQ(AfterLogin(wrong.out), "Authentication failed - Invalid user name or password\n");

    auto untrusted = kiv.K({"getniccfg"}, "a%b", {{"SSL_CERT_FILE", Certs::Get().other}});
    EXPECT_EQ(untrusted.status, 255);
    EXPECT_TRUE(Has(untrusted.out,
                    "ERROR: KIV certificate not verified; set KIV_ACCEPT_UNVERIFIED_CERT=1 to connect anyway\n"))
        << untrusted.out;
    auto accepted =
        kiv.K({"getniccfg"}, "a%b", {{"SSL_CERT_FILE", Certs::Get().other}, {"KIV_ACCEPT_UNVERIFIED_CERT", "1"}});
    EXPECT_EQ(accepted.status, 0) << accepted.out;
    EXPECT_EQ(AfterLogin(accepted.out), "NIC=on & <up>\n");
}

TEST(LegacyXml, FirmwareAndHttpFailures)
{
    XmlKiv kiv("127.38.1.3");
    kiv.Fault({"rc=14000c", "1", "page=bin", "command=" + legacytest::Hex("getniccfg ")});
    auto priv = kiv.K({"getniccfg"});
    EXPECT_EQ(priv.status, 19);
    EXPECT_EQ(AfterLogin(priv.out), "korvex getniccfg: ERROR \nInsufficient user privileges to perform operation\n");
    // Refused once: an acting request is not sent again.
    EXPECT_EQ(kiv.Log("bin").size(), 2u);

    kiv.Fault({"http=404", "1", "page=bin", "command=" + legacytest::Hex("getniccfg ")});
    auto missing = kiv.K({"-v", "7", "getniccfg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing.out, "NOTE")) << missing.out;

    // A 404 with its body, then the next answer on the same connection.
    kiv.Fault({"http=404", "1", "page=bin", "command=" + legacytest::Hex("getoid -G1 -O2")});
    auto next = kiv.K({"getniccfg"});
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(AfterLogin(next.out), "NIC=on & <up>\n");

    // A 404 of unknown length: the connection is closed, the next read
    // connects again and reads right.
    kiv.Fault({"nolength=404", "1", "page=bin", "command=" + legacytest::Hex("getoid -G1 -O2")});
    auto unknown = kiv.K({"getniccfg"});
    EXPECT_EQ(unknown.status, 0) << unknown.out;
    EXPECT_EQ(AfterLogin(unknown.out), "NIC=on & <up>\n");

    // A command whose connection drops once it went out is not sent again;
    // a read (the card-type probe) is.
    size_t before = kiv.Log("bin").size();
    kiv.Fault({"drop", "1", "page=bin", "command=" + legacytest::Hex("getniccfg ")});
    auto dropped = kiv.K({"getniccfg"});
    EXPECT_NE(dropped.status, 0);
    EXPECT_EQ(kiv.Log("bin").size(), before + 2);
    EXPECT_EQ(kiv.Log("logout").size(), 5u);   // on a new connection
    kiv.Fault({"drop", "2", "page=bin", "command=" + legacytest::Hex("getoid -G1 -O2")});
    auto probed = kiv.K({"getniccfg"});
    EXPECT_EQ(probed.status, 0) << probed.out;
    EXPECT_EQ(kiv.Log("bin").size(), before + 2 + 4);

    // A card-type answer of too few fields is no value.
    kiv.Fault({"reply=" + legacytest::Hex("1 2 3 4"), "3", "page=bin", "command=" + legacytest::Hex("getoid -G1 -O2")});
    auto fields = kiv.K({"getniccfg"});
    EXPECT_EQ(fields.status, 255);
    EXPECT_TRUE(Has(fields.out, "ERROR: Unable to communicate with KIV controller.")) << fields.out;
}

TEST(LegacyXml, LoginStatePollsOnce)
{
    XmlKiv kiv("127.38.1.4");
    kiv.Fault({"state=1", "1", "page=login"});
    auto r = kiv.K({"getniccfg"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(kiv.Log("postlogin").size(), 1u);
    EXPECT_EQ(r.out, "NIC=on & <up>\n");   // no dot in a pipe

    // On a terminal: the progress text, a dot for the poll, the wipes (the
    // login's and the connection's).
    kiv.Fault({"state=1", "1", "page=login"});
    auto pty = kiv.OnPty({"getniccfg"});
    EXPECT_EQ(pty->Wait(std::chrono::seconds(90)), 0);
    EXPECT_EQ(pty->Out(), kLoginProgress + "." + kLoginWipe + kLoginWipe + "NIC=on & <up>\r\n");
    EXPECT_EQ(kiv.Log("postlogin").size(), 2u);
}

TEST(LegacyXmlCert, UploadSendsBlocksAndInstalls)
{
    XmlKiv kiv("127.38.1.5");
    testsupport::TempDir dir;
    std::string cert(2048, '\0');
    for (size_t i = 0; i < cert.size(); ++i) cert[i] = static_cast<char>(i * 7 + 3);
    testsupport::WriteFile(dir.file("c.pem"), cert);
    auto r = kiv.K({"sslcertupload", "-t", "1", "-f", "c.pem"}, "pw", {}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(AfterLogin(r.out), "SSL certificate successfully uploaded to KIV\n");
    std::vector<std::string> blocks;
    for (const auto& l : kiv.Log("tftp"))
        if (Arg(l, "opcode") == "3") blocks.push_back(Arg(l, "block") + ":" + Arg(l, "length"));
    EXPECT_EQ(blocks, (std::vector<std::string>{"1:2048", "2:0"}));
    kiv.Ctl({"legacy", "file", "get", "sslcert", dir.file("stored")});
    EXPECT_EQ(testsupport::ReadFile(dir.file("stored")), cert);
    kiv.Ctl({"legacy", "file", "get", "cert.1", dir.file("installed")});
    EXPECT_EQ(testsupport::ReadFile(dir.file("installed")), cert);

    auto bad = kiv.K({"sslcertupload", "-t", "3", "-f", "c.pem"}, "pw", {}, dir.path());
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(AfterLogin(bad.out), "korvex sslcertupload: ERROR: invalid certificate type\n");

    // Type 0x2 is taken; a refused install is reported, never sent again,
    // and the user's second upload installs it.
    kiv.Ctl({"legacy", "seq", "sslcertdownload  -t 0x2", "5", "busy"});
    auto refused = kiv.K({"sslcertupload", "-t", "0x2", "-f", "c.pem"}, "pw", {}, dir.path());
    EXPECT_EQ(refused.status, 5) << refused.out;
    EXPECT_NE(refused.out.find("busy"), std::string::npos) << refused.out;
    auto ca = kiv.K({"sslcertupload", "-t", "0x2", "-f", "c.pem"}, "pw", {}, dir.path());
    EXPECT_EQ(ca.status, 0) << ca.out;
    kiv.Ctl({"legacy", "file", "get", "cert.2", dir.file("ca")});
    EXPECT_EQ(testsupport::ReadFile(dir.file("ca")), cert);

    // An upload whose write request went out is not tried again.
    size_t writes = 0;
    kiv.Fault({"drop", "1", "page=tftp", "opcode=2"});
    auto dropped = kiv.K({"sslcertupload", "-f", "c.pem"}, "pw", {}, dir.path());
    EXPECT_NE(dropped.status, 0);
    for (const auto& l : kiv.Log("tftp")) writes += Arg(l, "opcode") == "2";
    EXPECT_EQ(writes, 3u + 1u);   // the three uploads above, then this one once
    // Card-type reads and installs: 2 + 1 + 2 + 2 above, then a card-type read
    // and no install after the failure.
    EXPECT_EQ(kiv.Log("bin").size(), 7u + 1u);

    // As a user chains them: what was uploaded downloads back the same, and
    // uploads again.
    auto back = kiv.K({"sslcertdownload", "-t", "2", "-f", "back.pem"}, "pw", {}, dir.path());
    ASSERT_EQ(back.status, 0) << back.out;
    EXPECT_EQ(testsupport::ReadFile(dir.file("back.pem")), cert);
    auto again = kiv.K({"sslcertupload", "-f", "back.pem"}, "pw", {}, dir.path());
    EXPECT_EQ(again.status, 0) << again.out;
    kiv.Ctl({"legacy", "file", "get", "cert.1", dir.file("installed")});
    EXPECT_EQ(testsupport::ReadFile(dir.file("installed")), cert);

    auto none = kiv.K({"sslcertupload", "-f", "absent.pem"}, "pw", {}, dir.path());
    EXPECT_EQ(none.status, 255);
    EXPECT_EQ(AfterLogin(none.out), "korvex sslcertupload: ERROR: cannot open ssl certificate file \"absent.pem\"\n");
}

TEST(LegacyXmlCert, DownloadFetchesAndKeepsTheEarlierFileOnFailure)
{
    XmlKiv kiv("127.38.1.6");
    testsupport::TempDir dir;
    std::string cert(5000, 'c');
    testsupport::WriteFile(dir.file("c.pem"), cert);
    kiv.Ctl({"legacy", "file", "put", "cert.1", dir.file("c.pem")});

    // A bad checksum ends the first try; the second fetches the file whole.
    kiv.Fault({"badsum", "1", "page=tftp", "opcode=4"});
    auto r = kiv.K({"sslcertdownload", "-f", "x"}, "pw", {}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "korvex sslcertdownload: ERROR - TFTP read error encountered\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("SSL certificate successfully downloaded from the KIV\n")) << r.out;
    EXPECT_EQ(testsupport::ReadFile(dir.file("x")), cert);
    struct stat st {};
    ASSERT_EQ(stat(dir.file("x").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    testsupport::WriteFile(dir.file("x"), "earlier");
    kiv.Fault({"errpkt=1", "5", "page=tftp", "opcode=1"});
    auto failed = kiv.K({"sslcertdownload", "-f", "x"}, "pw", {}, dir.path());
    EXPECT_EQ(failed.status, 21);   // 533
    // Each of the 5 tries prints its error, and the last one once more.
    std::string line = "korvex sslcertdownload: ERROR - TFTP read error encountered\n", six;
    for (int i = 0; i < 6; ++i) six += line;
    EXPECT_EQ(AfterLogin(failed.out), six);
    size_t reads = 0;
    for (const auto& l : kiv.Log("tftp")) reads += Arg(l, "opcode") == "1";
    EXPECT_EQ(reads, 2u + 5u);
    EXPECT_EQ(testsupport::ReadFile(dir.file("x")), "earlier");
    EXPECT_EQ(testsupport::Run({"/bin/ls", dir.path()}).out, "c.pem\nx\n");   // no temporary file left

    kiv.Ctl({"legacy", "seq", "sslcertget ", "1", "not here"});
    auto unsupported = kiv.K({"sslcertdownload", "-f", "x"}, "pw", {}, dir.path());
    EXPECT_EQ(unsupported.status, 1);
    EXPECT_EQ(AfterLogin(unsupported.out), "ERROR: SSL certificate download is not supported on the target KIV\n");
}

TEST(LegacyXmlCert, CsrGenerationAndFetch)
{
    XmlKiv kiv("127.38.1.7");
    testsupport::TempDir dir;
    auto opts = kiv.K({"sslcsrgen", "-f", "x"}, "pw", {}, dir.path());
    EXPECT_EQ(opts.status, 255);
    EXPECT_EQ(AfterLogin(opts.out), "sslcsrgen ERROR: -f opts without -u opts\n");

    auto r = kiv.K({"sslcsrgen"}, "pw", {}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // In a pipe neither "please wait..." nor its wipe.
    EXPECT_EQ(r.out, "SSL CSR successfully generated and downloaded from KIV\n");
    kiv.Ctl({"legacy", "file", "get", "sslcsr", dir.file("want")});
    EXPECT_EQ(testsupport::ReadFile(dir.file("sslcsr")), testsupport::ReadFile(dir.file("want")));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("sslcsr").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fetch alone while the Kiv still generates.
    kiv.Ctl({"legacy", "seq", "sslcsrgen -s", "0", "0x40040006\\r\\n"});
    auto busy = kiv.K({"sslcsrgen", "-u", "-f", "y"}, "pw", {}, dir.path());
    EXPECT_EQ(busy.status, 255);
    EXPECT_EQ(AfterLogin(busy.out), "korvex sslcsrgen: ERROR: ssl CSR generation in progress, rc = 40040006\n");

    // An answer under two characters holds no number.
    kiv.Ctl({"legacy", "seq", "sslcsrgen -s", "0", "0"});
    auto shortAnswer = kiv.K({"sslcsrgen", "-u"}, "pw", {}, dir.path());
    EXPECT_EQ(shortAnswer.status, 255);
    EXPECT_EQ(AfterLogin(shortAnswer.out), "korvex sslcsrgen: ERROR: ssl CSR download failed, rc = ffffffff\n");

    kiv.Ctl({"legacy", "seq", "sslcsrgen -s", "0", "0\\r\\n"});
    auto status = kiv.K({"sslcsrgen", "-s"}, "pw", {}, dir.path());
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "0\r\n");
}

TEST(LegacyXmlCert, RefusedOverTheFramedTransportOfAType3Card)
{
    KivSim sim(std::vector<std::string>{"--legacy-tcp", "127.38.1.8"});
    sim.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
    for (const char* cmd : {"sslcertupload", "sslcertdownload", "sslcsrgen"}) {
        auto r = testsupport::Run({testsupport::BinPath("korvex"), "-r", "127.38.1.8", "-u", "root", "-p", "pw", cmd});
        EXPECT_EQ(r.status, 255) << cmd;
        EXPECT_EQ(r.out, "ERROR: Specified command is not supported remotely with target \nKIV configuration\n") << cmd;
    }
}

}  // namespace
