// korvex -r against kivsimd where an action could be skipped or sent
// wrongly, or a failure could end as a success: the CSR generated before it
// is fetched, the certificate reset answered by the Kiv, the PKCS#12 PIN as
// one word, and the image directories of edid and bootblock. What reached
// the Kiv comes from the request log (command lines masked).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kivsim_remote_fixture.hpp"
#include "proc.hpp"

using remotetest::Certificates;
using remotetest::KivSim;
using testsupport::RunResult;

namespace {

const std::string kClear = "\r" + std::string(77, ' ') + "\r";
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kRegenerated = "Certificate regenerated successfully and webserver restarted";

class RemoteOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_ = std::make_unique<KivSim>();
        sim_->Ctl({"remote-user", "add", "root", "calvin"});
    }

    RunResult Run(const std::vector<std::string>& words)
    {
        std::vector<std::string> args{testsupport::BinPath("korvex"), "-r", "127.0.0.1:" + std::to_string(sim_->port()),
                                      "-u", "root", "-p", "calvin"};
        args.insert(args.end(), words.begin(), words.end());
        testsupport::RunOptions o;
        o.env["SSL_CERT_FILE"] = Certificates::Get().caPem;
        o.unsetEnv = {"KIV_ACCEPT_UNVERIFIED_CERT"};
        o.timeout = std::chrono::milliseconds(60000);
        seen_ = sim_->Log().size();
        return testsupport::Run(args, o);
    }

    // The command lines of the last run that reached /cgi-bin/exec, as logged.
    std::vector<std::string> Execs() const
    {
        std::vector<std::string> out;
        const std::string key = "\"line\":\"";
        auto log = sim_->Log();
        for (size_t i = seen_; i < log.size(); ++i) {
            const std::string& l = log[i];
            const size_t at = l.find(key);
            if (l.find("\"op\":\"exec\"") == std::string::npos) continue;
            // A page answered by a fault logs no line.
            out.push_back(at == std::string::npos
                              ? ""
                              : l.substr(at + key.size(), l.find('"', at + key.size()) - at - key.size()));
        }
        return out;
    }
    int Pieces() const
    {
        int n = 0;
        auto log = sim_->Log();
        for (size_t i = seen_; i < log.size(); ++i) n += log[i].find("\"op\":\"putfile\"") != std::string::npos;
        return n;
    }

    void Script(const std::string& line, int code, const std::string& output) const
    {
        sim_->Ctl({"remote-exec", "set", line, std::to_string(code), output});
    }

    std::unique_ptr<KivSim> sim_;
    testsupport::TempDir dir_;
    size_t seen_ = 0;
};

TEST_F(RemoteOnce, ACsrIsGeneratedBeforeItIsFetched)
{
    const std::string csr = dir_.file("kiv.csr");
    Script("korvex sslcsrgen -g -t 1", 0, "");
    Script("korvex sslcsrgen -f csrfile -t 1", 0, "-----BEGIN CERTIFICATE REQUEST-----\n");
    RunResult r = Run({"sslcsrgen", "-g", "-f", csr, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "CSR generated and downloaded from KIV successfully\n");
    EXPECT_EQ(Execs(), (std::vector<std::string>{"korvex sslcsrgen -g -t 1", "korvex sslcsrgen -f csrfile -t 1"}));
    EXPECT_EQ(testsupport::ReadFile(csr), "-----BEGIN CERTIFICATE REQUEST-----\n");

    // A refused generation fetches nothing and leaves the file.
    Script("korvex sslcsrgen -g -t 1", 5, "ERROR: CSR generation failed.");
    r = Run({"sslcsrgen", "-g", "-f", csr, "-t", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: CSR generation failed.\n");
    EXPECT_EQ(Execs(), std::vector<std::string>{"korvex sslcsrgen -g -t 1"});
    EXPECT_EQ(testsupport::ReadFile(csr), "-----BEGIN CERTIFICATE REQUEST-----\n");
}

TEST_F(RemoteOnce, ACertificateResetTheKivAnswersIsARefusal)
{
    struct Case {
        std::vector<std::string> fault;
        std::string err;
    } cases[] = {
        {{"http", "403"}, "ERROR: A proxy error occurred.  Please make sure your proxy is configured\ncorrectly and "
                          "try again.\n"},
        {{"http", "500"}, "ERROR: Command exchange with the KIV failed: the KIV answered with HTTP status 500; the "
                          "command may have run.\n"},
        {{"rc", "0x140005"}, "ERROR: Firmware failed request rc = 00140005\n"},
    };
    for (const Case& c : cases) {
        // The session check answers; the reset itself gets the answer.
        sim_->Ctl({"remote-fault", "add", "exec", "1", "pass"});
        std::vector<std::string> add{"remote-fault", "add", "exec", "1"};
        add.insert(add.end(), c.fault.begin(), c.fault.end());
        sim_->Ctl(add);
        RunResult r = Run({"sslresetcfg"});
        EXPECT_EQ(r.status, 1) << c.fault[0];
        EXPECT_EQ(r.out.find(kRegenerated), std::string::npos) << r.out;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Execs(), (std::vector<std::string>{"korvex getconfig -g peltaInfo", ""}));
    }
    Script("korvex sslresetcfg", 3, "ERROR: Not allowed.");
    RunResult r = Run({"sslresetcfg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: Not allowed.\n");
}

TEST_F(RemoteOnce, APkcs12PinTravelsAsOneWord)
{
    const std::string cert = dir_.file("c.p12");
    testsupport::WriteFile(cert, "PKCS12");
    Script("korvex sslcertupload -f sslcertfile -e 2 -t 3 -p \"1234 -t 1\"", 0, "");
    RunResult r = Run({"sslcertupload", "-f", cert, "-t", "3", "-e", "2", "-p", "1234 -t 1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Execs().back(), "korvex sslcertupload -f sslcertfile -e 2 -t 3 -p ***");
    EXPECT_EQ(testsupport::ReadFile(sim_->stateDir() + "/requests.log").find("1234"), std::string::npos);

    // Refused before anything is sent: a quote, a control character, nothing.
    struct Case {
        std::string pin, err;
    } cases[] = {
        {"12\"34", kSyntax},
        {"12\x01" "34", kSyntax},
        {"", "ERROR: Invalid syntax. The PKCS12 PIN (-p) must not be empty.\n"},
    };
    for (const Case& c : cases) {
        r = Run({"sslcertupload", "-f", cert, "-t", "4", "-e", "2", "-p", c.pin});
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Pieces(), 0);
        EXPECT_TRUE(Execs().empty());
    }
}

TEST_F(RemoteOnce, ADirectoryWithoutAnImageIsNotTransferred)
{
    const std::string empty = dir_.file("empty");
    ASSERT_TRUE(std::filesystem::create_directory(empty));
    RunResult r = Run({"bootblock", "-u", empty});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Unable to transfer bootblock image file to the KIV.\n");
    EXPECT_EQ(Pieces(), 0);
    EXPECT_TRUE(Execs().empty());
    r = Run({"edid", "update", "-f", empty});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Unable to transfer EDID file to the KIV.\n");
    EXPECT_EQ(Pieces(), 0);
    EXPECT_TRUE(Execs().empty());
}

}  // namespace
