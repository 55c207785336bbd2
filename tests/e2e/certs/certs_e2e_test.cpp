// Certificate, key and CSR transfers and the SSH public keys through the
// real korvex against the simulated Kiv: exact output and exit codes, and
// the frames read from the request log. Certificates come from openssl at
// test time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::RunResult;

namespace {

const std::string kLocalConfig =
    "ERROR: Unable to perform requested operation. \nIf the operation attempted was to configure TAMB, possible "
    "reason may be that \nLocal Configuration using KORVEX is disabled.\n";

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The request-log lines of one entry point and token.
std::vector<std::string> Requests(const std::string& log, const std::string& op, const std::string& token)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (Has(line, "\"op\":\"" + op + "\"") && Has(line, "\"token\":\"" + token + "\"")) out.push_back(line);
    }
    return out;
}

constexpr const char* kSet = "HBRIDGESetKIVExtendedConfigParameter";
constexpr const char* kGet = "HBRIDGEGetKIVExtendedConfigParameter";

class CertsE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    void SetUp() override
    {
        LocalKivTest::SetUp();
        if (IsSkipped()) return;
        // A monolithic Kiv: the key and user-certificate uploads are not
        // offered on a modular one.
        Kivctl({"type", "0x8F"});
    }

    // A self-signed certificate and its key; returns the certificate's path.
    std::string Certificate(const std::string& name, const std::string& subject)
    {
        const std::string cert = files.file(name + ".pem"), key = files.file(name + ".key");
        RunResult r = testsupport::Run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-subj",
                                        subject, "-days", "30", "-keyout", key, "-out", cert});
        EXPECT_EQ(r.status, 0) << r.err;
        return cert;
    }

    std::string Stored(const std::string& token, const std::string& index)
    {
        std::string out = Kivctl({"extcfg", token, index});
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return Lower(out);
    }
};

TEST_F(CertsE2E, CertificateUploadStoresTheFileAndAServerCertificateResetsTheKiv)
{
    const std::string ca = Certificate("ca", "/C=US/CN=Directory CA");
    RunResult r = Korvex({"sslcertupload", "-f", ca, "-t", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV.\n");
    EXPECT_EQ(Stored("0x16", "2"), Hex(testsupport::ReadFile(ca)));
    const std::string log = Log();
    ASSERT_EQ(Requests(log, kSet, "16").size(), 1u);
    EXPECT_TRUE(Has(Requests(log, kSet, "16")[0], "\"frame\":\"len:")) << "no certificate bytes in the log";
    EXPECT_TRUE(Requests(log, kSet, "14").empty());

    r = Korvex({"sslcertupload", "-f", ca, "-t", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV. The KIV will now reset\nto enable the new "
                     "certificate and may be offline temporarily.\n");
    std::vector<std::string> actions = Requests(Log(), kSet, "14");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(Has(actions[0], "\"frame\":\"06000101000" "1\"")) << actions[0];
    EXPECT_EQ(Stored("0x16", "1"), Hex(testsupport::ReadFile(ca)));
}

TEST_F(CertsE2E, ARefusedResetAfterTheUploadIsReportedOnce)
{
    const std::string cert = Certificate("server", "/CN=kiv");
    Kivctl({"fault", "add", kSet, "cc=c0", "token=14"});
    RunResult r = Korvex({"sslcertupload", "-f", cert, "-t", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV.\n");
    EXPECT_EQ(r.err, kLocalConfig);
    EXPECT_EQ(Requests(Log(), kSet, "14").size(), 1u);
}

TEST_F(CertsE2E, UploadCommandLinesRefusedBeforeAnythingIsSent)
{
    const std::string cert = Certificate("c", "/CN=kiv");
    const std::string empty = files.file("empty.pem");
    testsupport::WriteFile(empty, "");
    const std::string comma = files.file("a,b.pem");
    testsupport::WriteFile(comma, testsupport::ReadFile(cert));
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"sslcertupload", "-f", cert}, "ERROR: Invalid syntax. Both -f and -t must be specified.\n"},
        {{"sslcertupload", "-f", empty, "-t", "2"}, kLocalConfig},
        {{"sslcertupload", "-f", cert, "-t", "257"}, "ERROR: Invalid certificate type specified with -t option.\n"},
        {{"sslcertupload", "-f", cert, "-t", "-1"}, "ERROR: Invalid certificate type specified with -t option.\n"},
        {{"sslcertupload", "-f", comma, "-t", "2"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sslcertupload"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sslkeyupload", "-t", "1"}, "ERROR: Invalid syntax. -f must be specified.\n"},
        {{"sslcertdownload", "-f", files.file("x.pem"), "-t", "300"},
         "ERROR: Invalid certificate type specified with -t option.\n"},
        {{"usercertupload", "-f", cert, "-t", "1", "-i5"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"usercertupload", "-f", cert, "-t", "3", "-i", "5"},
         "ERROR: Invalid certificate type specified with -t option.\n"},
        {{"usercertupload", "-f", cert, "-t", "1", "-i", "17"},
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"krbkeytabupload", "-f"}, "ERROR: The syntax of the command specified is not correct.\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Korvex(c.words);
        EXPECT_EQ(r.status, 2) << c.words[0] << " " << r.err;
        EXPECT_EQ(r.out, "") << c.words[0];
        EXPECT_EQ(r.err, c.err) << c.words[0];
    }
    const std::string log = Log();
    EXPECT_TRUE(Requests(log, kSet, "16").empty());
    EXPECT_TRUE(Requests(log, kSet, "1c").empty());
    EXPECT_TRUE(Requests(log, kSet, "14").empty());
}

TEST_F(CertsE2E, KeyAndKeytabUploadsKeepTheirBytesOutOfTheLog)
{
    const std::string key = files.file("key.pem"), keytab = files.file("k.tab");
    testsupport::WriteFile(key, "-----BEGIN PRIVATE KEY-----\nSECRETKEYBYTES0123456789\n-----END PRIVATE KEY-----\n");
    testsupport::WriteFile(keytab, std::string("\x05\x02KEYTABSECRET0123456789", 24));
    RunResult r = Korvex({"sslkeyupload", "-f", key, "-t", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "SSL key successfully uploaded to the KIV.\n");
    r = Korvex({"sslkeyupload", "-f", key, "-t", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = Korvex({"krbkeytabupload", "-f", keytab});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Kerberos Keytab successfully uploaded to the KIV.\n");
    EXPECT_EQ(Stored("0x16", "7"), Hex(testsupport::ReadFile(key)));
    EXPECT_EQ(Stored("0x16", "9"), Hex(testsupport::ReadFile(keytab)));
    const std::string log = Log();
    EXPECT_EQ(Requests(log, kSet, "16").size(), 3u);
    for (const std::string& secret : {std::string("SECRETKEY"), std::string("KEYTABSECRET")}) {
        EXPECT_FALSE(Has(log, secret));
        EXPECT_FALSE(Has(Lower(log), Hex(secret)));
    }
}

TEST_F(CertsE2E, CertificateViewsWithAndWithoutLabels)
{
    const std::string cert = Certificate("server", "/C=US/ST=Texas/L=Austin/O=Acme/OU=IT/CN=kiv.example");
    ASSERT_EQ(Korvex({"sslcertupload", "-f", cert, "-t", "1"}).status, 0);
    RunResult r = Korvex({"sslcertview", "-t", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Serial Number            : ", 0), 0u) << r.out;
    EXPECT_TRUE(Has(r.out, "\n\nSubject Information:\nCountry Code (CC)        : US\nState (S)                : "
                           "Texas\nLocality (L)             : Austin\nOrganization (O)         : Acme\n"
                           "Organizational Unit (OU) : IT\nCommon Name (CN)         : kiv.example\n\nIssuer "
                           "Information:\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "\nValid From               : ")) << r.out;
    EXPECT_TRUE(Has(r.out, "GMT\nValid To                 : ")) << r.out;

    r = Korvex({"sslcertview", "-t", "1", "-A"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.out, "Information") || Has(r.out, " : "));
    EXPECT_TRUE(Has(r.out, "\nUS\nTexas\nAustin\nAcme\nIT\nkiv.example\nUS\n")) << r.out;

    r = Korvex({"sslcertview", "-t", "2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: No valid directory service certificate exists\n");
    r = Korvex({"sslcertview", "-A"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. Certificate type (-t) must be specified.\n");
    r = Korvex({"sslcertview", "-t", "3"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid certificate type specified with -t option.\n");

    // A common name of 64 characters gives no common-name line.
    const std::string longName = Certificate("long", "/O=Acme/CN=" + std::string(64, 'n'));
    ASSERT_EQ(Korvex({"sslcertupload", "-f", longName, "-t", "2"}).status, 0);
    r = Korvex({"sslcertview", "-t", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Organization (O)         : Acme\n"));
    EXPECT_FALSE(Has(r.out, "Common Name")) << r.out;
}

TEST_F(CertsE2E, UserCertificatesByUserIndex)
{
    const std::string cert = Certificate("user", "/O=Users/CN=alice");
    RunResult r = Korvex({"usercertupload", "-f", cert, "-t", "2", "-i", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "User CA certificate successfully uploaded to the KIV.\n");
    EXPECT_EQ(Requests(Log(), kSet, "1c").size(), 1u);
    EXPECT_TRUE(Has(Requests(Log(), kSet, "1c")[0], "\"index\":\"14\""));
    Kivctl({"log", "--clear"});
    r = Korvex({"usercertview", "-t", "2", "-i", "4", "-A"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "\nUsers\nalice\n")) << r.out;
    std::vector<std::string> reads = Requests(Log(), kGet, "1c");
    ASSERT_FALSE(reads.empty());
    for (const std::string& line : reads) EXPECT_TRUE(Has(line, "\"index\":\"14\"")) << line;
    // Nothing stored for user 5: the view fails.
    r = Korvex({"usercertview", "-t", "1", "-i", "5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kLocalConfig);
    r = Korvex({"usercertview", "-t", "1"});
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. User index (-i) must be specified.\n");
    r = Korvex({"usercertview", "-A"});
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. User index (-i) must be specified.\n");
}

TEST_F(CertsE2E, DownloadWritesTheStoredBytesAndKeepsAnEarlierFileOnFailure)
{
    const std::string cert = Certificate("server", "/CN=kiv");
    ASSERT_EQ(Korvex({"sslcertupload", "-f", cert, "-t", "1"}).status, 0);
    const std::string out = files.file("out.pem");
    RunResult r = Korvex({"sslcertdownload", "-f", out, "-t", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully downloaded from the KIV\n");
    EXPECT_EQ(testsupport::ReadFile(out), testsupport::ReadFile(cert));

    // A failed read leaves the earlier file as it was.
    testsupport::WriteFile(out, "earlier");
    Kivctl({"fault", "add", kGet, "cc=c0", "token=16"});
    r = Korvex({"sslcertdownload", "-f", out, "-t", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kLocalConfig);
    EXPECT_EQ(testsupport::ReadFile(out), "earlier");
    // The absent CA certificate: nothing is written.
    r = Korvex({"sslcertdownload", "-f", files.file("ca.pem"), "-t", "2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(access(files.file("ca.pem").c_str(), F_OK), 0);

    // A symbolic link as the target is refused and its target left alone.
    const std::string victim = files.file("victim"), link = files.file("link.pem");
    testsupport::WriteFile(victim, "keep");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    r = Korvex({"sslcertdownload", "-f", link, "-t", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(testsupport::ReadFile(victim), "keep");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(CertsE2E, CsrGeneratedFromTheSubjectAndDownloaded)
{
    const std::string csr = files.file("csr.pem");
    RunResult r = Korvex({"sslcsrgen", "-g", "-f", csr});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: The Common Name (CN) field of the CSR Security group must\nbe configured before a CSR "
                     "can be generated.\n");
    EXPECT_TRUE(Requests(Log(), kSet, "14").empty());

    Kivctl({"extcfg", "0x09", "0", "commonName=kiv.example", "orgName=Acme", "countryCode=US", "keySize=1024"});
    r = Korvex({"sslcsrgen", "-g", "-f", csr});
    ASSERT_EQ(r.status, 0) << r.err;
    // In a pipe: no progress text, no clearing line.
    EXPECT_EQ(r.out, "CSR generated and downloaded from KIV successfully\n");
    EXPECT_EQ(Hex(testsupport::ReadFile(csr)), Stored("0x16", "3"));
    RunResult subject = testsupport::Run({"/usr/bin/openssl", "req", "-in", csr, "-noout", "-subject"});
    EXPECT_TRUE(Has(subject.out, "CN = kiv.example")) << subject.out;
    EXPECT_EQ(Requests(Log(), kSet, "14").size(), 1u);

    r = Korvex({"sslcsrgen", "-s"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "The CSR was generated successfully\n");
    r = Korvex({"sslcsrgen", "-s", "-g"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The -s option is not valid with any other options.\n");

    // Busy for two status reads, then done.
    Kivctl({"state", "set", "csr.busy", "02"});
    r = Korvex({"sslcsrgen"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "A CSR was generated successfully\n")) << r.out;

    Kivctl({"state", "del", "csr.busy"});
    Kivctl({"state", "set", "csr.fail", "01"});
    Kivctl({"log", "--clear"});
    r = Korvex({"sslcsrgen", "-g"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to generate CSR.\n");
    EXPECT_EQ(Requests(Log(), kSet, "14").size(), 1u);

    // Generated, but the file cannot be made.
    Kivctl({"state", "del", "csr.fail"});
    r = Korvex({"sslcsrgen", "-g", "-f", files.file("no/such/dir/csr.pem")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to open file for writing.\n");
}

TEST_F(CertsE2E, CsrSubjectThroughTheConfigurationGroupSavesAndLoadsBack)
{
    RunResult r = Korvex({"config", "-g", "cfgKivSecurity", "-o", "cfgKivSecCsrCommonName", "kiv.example.org"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Korvex({"config", "-g", "cfgKivSecurity", "-o", "cfgKivSecCsrOrganizationName", "Acme"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One field per write, the others left as they were.
    std::vector<std::string> writes = Requests(Log(), kSet, "09");
    ASSERT_EQ(writes.size(), 2u);
    r = Korvex({"getconfig", "-g", "cfgKivSecurity"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cfgKivSecCsrKeySize=2048\ncfgKivSecCsrCommonName=kiv.example.org\ncfgKivSecCsrOrganizationName=Acme\n"
                     "cfgKivSecCsrOrganizationUnit=\ncfgKivSecCsrLocalityName=\ncfgKivSecCsrStateName=\n"
                     "cfgKivSecCsrCountryCode=\ncfgKivSecCsrEmailAddr=\n");

    SaveLoadSave(files);

    const std::string csr = files.file("csr.pem");
    r = Korvex({"sslcsrgen", "-g", "-f", csr});
    ASSERT_EQ(r.status, 0) << r.err;
    RunResult subject = testsupport::Run({"/usr/bin/openssl", "req", "-in", csr, "-noout", "-subject"});
    EXPECT_TRUE(Has(subject.out, "O = Acme, CN = kiv.example.org")) << subject.out;
}

TEST_F(CertsE2E, CsrStatusWithoutAPayloadByteIsAFailure)
{
    Kivctl({"extcfg", "0x16", "4", "--raw", ""});
    RunResult r = Korvex({"sslcsrgen", "-s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kLocalConfig);
}

TEST_F(CertsE2E, SshKeysUploadedViewedAndDeleted)
{
    RunResult r = Korvex({"sshpkauth", "-d", "-i", "5", "-k", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Key successfully deleted\n");
    std::vector<std::string> writes = Requests(Log(), kSet, "2b");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(Has(writes[0], "\"index\":\"05\"")) << writes[0];
    // Mask 0x0001, then the key number and four zero lengths.
    EXPECT_TRUE(Has(writes[0], "\"frame\":\"0e00010100" "030000000000000000\""))
        << writes[0];

    r = Korvex({"sshpkauth", "-t", "ssh-rsa AAAA= a,b=c", "-i", "2", "-k", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Key text successfully uploaded\n");
    EXPECT_TRUE(Has(Kivctl({"extcfg", "0x2B", "2"}), "key1=ssh-rsa AAAA= a,b=c\n"));

    const std::string keyFile = files.file("key700");
    testsupport::WriteFile(keyFile, std::string(700, 'k'));
    Kivctl({"log", "--clear"});
    r = Korvex({"sshpkauth", "-f", keyFile, "-i", "2", "-k", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Key file successfully uploaded\n");
    writes = Requests(Log(), kSet, "2b");
    ASSERT_EQ(writes.size(), 1u);
    // 709 payload bytes and the frame header; mask 0x0004.
    EXPECT_TRUE(Has(writes[0], "\"length\":\"02ca\",\"frame\":\"ca02010400" "00" "0000" "bc02")) << writes[0].substr(0, 300);

    Kivctl({"log", "--clear"});
    r = Korvex({"sshpkauth", "-v", "-i", "2", "-k", "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\n******* User ID 2 *******\nKey ID 1:\nssh-rsa AAAA= a,b=c\nKey ID 2:\n" + std::string(700, 'k') +
                         "\nKey ID 3:\n\nKey ID 4:\n\n\n");
    // The four key views cost one read of the record.
    std::vector<std::string> reads = Requests(Log(), kGet, "2b");
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const std::string& l) { return Has(l, "\"offset\":\"0000\""); }),
              1);

    r = Korvex({"sshpkauth", "-d", "-i", "2", "-k", "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "All keys successfully deleted\n");
    EXPECT_TRUE(Has(Kivctl({"extcfg", "0x2B", "2"}), "key1=\nkey2=\n"));
}

TEST_F(CertsE2E, SshKeyRefusalsAndKeyStatus)
{
    Kivctl({"fault", "add", kSet, "cc=84", "token=2b"});
    RunResult r = Korvex({"sshpkauth", "-t", "ssh-rsa broken", "-i", "2", "-k", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: Key text appears to be corrupt.\n");
    EXPECT_EQ(Requests(Log(), kSet, "2b").size(), 1u);

    // Deleting all keys answers the first key's status, not the last one's.
    Kivctl({"fault", "add", kSet, "cc=82", "token=2b"});
    r = Korvex({"sshpkauth", "-d", "-i", "3", "-k", "all"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. Missing key text or key file option.\n");

    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"sshpkauth", "-v", "-i", "1", "-k", "1"}, "ERROR: Invalid user index value. Only index values 2 - 16 are "
                                                     "permitted.\n"},
        {{"sshpkauth", "-v", "-i", "2", "-k", "ALL"},
         "ERROR: Invalid user key index value. Only index values 1 - 4 or \"all \" are permitted.\n"},
        {{"sshpkauth", "-v", "-i", "2", "-k", "5"},
         "ERROR: Invalid user key index value. Only index values 1 - 4 or \"all \" are permitted.\n"},
        {{"sshpkauth", "-t", "ssh-rsa x", "-i", "2", "-k", "all"},
         "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sshpkauth", "-i", "2", "-k", "1"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sshpkauth", "-v", "-d", "-i", "2", "-k", "1"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sshpkauth", "-f", "a,b", "-i", "2", "-k", "1"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sshpkauth", "-t", std::string(1026, 'a'), "-i", "2", "-k", "1"}, "ERROR: Key is too long\n"},
        {{"sshpkauth", "-t", std::string(1025, 'a'), "-i", "2", "-k", "1"}, "ERROR: Key is too long\n"},
    };
    Kivctl({"log", "--clear"});
    for (const Case& c : cases) {
        r = Korvex(c.words);
        EXPECT_EQ(r.status, 2) << c.words[1];
        EXPECT_EQ(r.err, c.err) << c.words[1] << " " << c.words.back();
    }
    EXPECT_TRUE(Requests(Log(), kSet, "2b").empty());
    // -k 0x3 names slot 3.
    r = Korvex({"sshpkauth", "-d", "-i", "2", "-k", "0x3"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CertsE2E, SshKeyReadAskedAgainWhileTheKivHasNotFilledIt)
{
    ASSERT_EQ(Korvex({"sshpkauth", "-t", "ssh-ed25519 AAAAC3", "-i", "6", "-k", "1"}).status, 0);
    Kivctl({"fault", "add", kGet, "zerohead", "2", "token=2b", "offset=5"});
    Kivctl({"log", "--clear"});
    RunResult r = Korvex({"sshpkauth", "-v", "-i", "6", "-k", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\n******* User ID 6 *******\nKey ID 1:\nssh-ed25519 AAAAC3\n\n");
    std::vector<std::string> reads = Requests(Log(), kGet, "2b");
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const std::string& l) { return Has(l, "\"offset\":\"0000\""); }),
              3);

    // Never filled: five reads, then a failure.
    Kivctl({"fault", "add", kGet, "zerohead", "9", "token=2b", "offset=5"});
    Kivctl({"log", "--clear"});
    r = Korvex({"sshpkauth", "-v", "-i", "6", "-k", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kLocalConfig);
    reads = Requests(Log(), kGet, "2b");
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const std::string& l) { return Has(l, "\"offset\":\"0000\""); }),
              5);
}

}  // namespace
