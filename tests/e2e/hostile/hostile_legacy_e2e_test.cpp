// Files that are not regular on the older Kivs' paths: SPCMP over TCP
// (config -f through the INI reader, getconfig -f) and the XML generation
// (sslcertupload -f, fwupdate -p -d DIR/). A FIFO nobody writes and
// /dev/zero are refused at once with a non-zero exit, and nothing of them
// reaches the Kiv: the request log holds no more than for a missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "legacy_fixture.hpp"
#include "proc.hpp"

using legacytest::KivSim;
using testsupport::RunResult;

namespace {

class HostileLegacy : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string fifo = dir.file("fifo");
    void SetUp() override { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); }

    // korvex -r ADDR -u root -p pw WORDS, "@" replaced by the path, within a
    // bounded wait; the outcome and the number of request-log lines it added.
    struct Outcome {
        RunResult r;
        size_t logged;
    };
    static Outcome Run(const KivSim& sim, const std::string& addr, std::vector<std::string> words,
                       const std::string& path)
    {
        for (auto& w : words)
            if (w == "@") w = path;
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", addr, "-u", "root", "-p", "pw"};
        argv.insert(argv.end(), words.begin(), words.end());
        testsupport::RunOptions o;
        o.env["KIV_ACCEPT_UNVERIFIED_CERT"] = std::string("1");
        o.timeout = std::chrono::milliseconds(10000);
        const size_t before = sim.Log().size();
        Outcome out{testsupport::Run(argv, o), 0};
        out.logged = sim.WaitLog("", before).size() - before;
        return out;
    }

    void ExpectRefusedAsMissing(const KivSim& sim, const std::string& addr,
                                const std::vector<std::vector<std::string>>& cases, const std::string& missing)
    {
        for (const auto& words : cases) {
            const Outcome none = Run(sim, addr, words, missing);
            for (const std::string& path : {fifo, std::string("/dev/zero")}) {
                const Outcome got = Run(sim, addr, words, path);
                const std::string what = words[0] + " " + path;
                EXPECT_FALSE(got.r.timedOut) << what;
                EXPECT_NE(got.r.status, 0) << what;
                EXPECT_EQ(got.r.status, none.r.status) << what << ": " << got.r.out;
                EXPECT_LE(got.logged, none.logged) << what;
            }
        }
    }
};

TEST_F(HostileLegacy, SpcmpConfigFileAndSaveTargetThatAreNoFiles)
{
    const std::string addr = "127.57.3.1";
    KivSim sim(std::vector<std::string>{"--legacy-tcp", addr});
    sim.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
    ExpectRefusedAsMissing(sim, addr, {{"config", "-f", "@"}}, dir.file("no/such.cfg"));
    // A save target that is a FIFO is refused, not waited on.
    const Outcome saved = Run(sim, addr, {"getconfig", "-f", "@"}, fifo);
    EXPECT_FALSE(saved.r.timedOut);
    EXPECT_NE(saved.r.status, 0);
}

TEST_F(HostileLegacy, XmlUploadsOfFilesThatAreNoFiles)
{
    testsupport::TempDir tls;
    auto made = testsupport::Run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                  "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", tls.file("key"), "-out",
                                  tls.file("cert"), "-days", "2", "-subj", "/CN=kiv"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string host = "127.57.3.2";
    KivSim sim(std::vector<std::string>{"--legacy-xml-probe", host, "--legacy-xml", host + ":4443",
                                        "--legacy-xml-cert", tls.file("cert"), "--legacy-xml-key", tls.file("key")});
    sim.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
    sim.Ctl({"legacy", "obj", "set", "1", "2", "0", "5"});
    sim.Ctl({"legacy", "obj", "set", "17", "7", "0", "5"});   // the image is firmimg.dm1
    sim.Ctl({"legacy", "cmd", "getniccfg ", "NIC=on"});
    sim.Ctl({"legacy", "cmd", "d_fwupdate *", ""});
    const std::string addr = host + ":4443";
    ExpectRefusedAsMissing(sim, addr, {{"sslcertupload", "-t", "1", "-f", "@"}}, dir.file("absent.pem"));

    // fwupdate -p -d DIR/: the platform's image in DIR is a FIFO.
    testsupport::TempDir fw;
    ASSERT_EQ(mkfifo(fw.file("firmimg.dm1").c_str(), 0600), 0);
    const Outcome got = Run(sim, addr, {"fwupdate", "-p", "-u", "-d", "@"}, fw.path() + "/");
    EXPECT_FALSE(got.r.timedOut);
    EXPECT_EQ(got.r.status, 255) << got.r.out;
    EXPECT_NE(got.r.out.find("ERROR: cannot open FW update image file \"" + fw.path() + "/firmimg.dm1\"\n"),
              std::string::npos)
        << got.r.out;
    for (const auto& l : sim.Log("xml.tftp")) EXPECT_EQ(l.find("\"opcode\":\"2\""), std::string::npos) << l;
    for (const auto& l : sim.Log("xml.bin")) EXPECT_EQ(l.find("d_fwupdate"), std::string::npos) << l;
}

}  // namespace
