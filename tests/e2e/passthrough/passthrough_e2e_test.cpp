// The pass-through rows of the real korvex with the simulated Kiv's
// middleware on: the command lines the firmware receives (read from the
// request log), the files that travel, the output and the exit codes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "localkiv.hpp"
#include "pty.hpp"

using testsupport::Has;
using testsupport::RunResult;

namespace {

const std::string kClear = "\r" + std::string(77, ' ') + "\r";
const std::string kResetText =
    "Certificate successfully uploaded to the KIV. The KIV will now reset\nto enable the new certificate and may be "
    "offline temporarily.\n";
constexpr const char* kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

class PassthroughE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;

    void SetUp() override
    {
        testsupport::LocalKivTest::SetUp();
        if (IsSkipped()) return;
        Type("0x8F");   // monolithic
        Kivctl({"mw", "on"});
    }

    // The command lines the firmware received, in order.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        std::istringstream in(Log());
        std::string line;
        const std::string key = "\"line\":\"";
        while (std::getline(in, line)) {
            if (!Has(line, "\"face\":\"fwcmd\"")) continue;
            size_t at = line.find(key) + key.size();
            out.push_back(line.substr(at, line.find("\"},", at) - at));
        }
        return out;
    }

    // Requests of the middleware's file channel (op 02) of one phase.
    size_t FileRequests(const std::string& phase)
    {
        return testsupport::Count(Log(), "\"op\":\"02\",\"filetype\":\"00\",\"phase\":\"" + phase + "\"");
    }

    std::string File(const std::string& name, const std::string& content)
    {
        const std::string path = files.file(name);
        testsupport::WriteFile(path, content);
        return path;
    }

    std::string Stored(const char* type)
    {
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        return testsupport::Run({testsupport::BinPath("kivctl"), "mw", "file", "get", type}, o).out;
    }
};

TEST_F(PassthroughE2E, ControlBytesOfTheAnswerShowAsHex)
{
    Kivctl({"mw", "script", "korvex getversion", "Kiv\x1b[2J firmware\x07 2.10\r\n"});
    RunResult r = Korvex({"getversion"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Kiv\\x1b[2J firmware\\x07 2.10\r\n\n");
}

TEST_F(PassthroughE2E, GenericRowsSendTheLineAsTypedAndPrintTheReply)
{
    Kivctl({"mw", "script", "korvex getversion", "Kiv firmware 2.10 (100%s)\\r\\n"});
    Kivctl({"mw", "script", "korvex setled -m \"front panel\"", "LED state set\\r\\n"});
    RunResult r = Korvex({"getversion"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Kiv firmware 2.10 (100%s)\r\n\n");
    r = Korvex({"setled", "-m", "front panel"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(), (std::vector<std::string>{"korvex getversion", "korvex setled -m \\\"front panel\\\""}));

    // Firmware that does not know the subcommand.
    r = Korvex({"getzelversion"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: The current firmware version does not support this sub command.\n For more "
                     "information, see the KORVEX Command Line Reference Guide\n");

    // The middleware's failures, each with its message; the exit is the front end's failure.
    struct Case {
        std::vector<std::string> fault;
        int status;
        std::string err;
    } cases[] = {
        {{"reply=c00000000000", "3", "op=00"}, 1, "ERROR: Unable to perform requested operation\n"},
        {{"reply=c10000000000", "3", "op=00"}, 1,
         "ERROR: The specified subcommand is not supported in the interface that is \ncurrently being used\n"},
        {{"timeout", "1", "op=00"}, 1, "ERROR: Unable to perform requested operation\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> f{"fault", "add", "HBRIDGECommand"};
        f.insert(f.end(), c.fault.begin(), c.fault.end());
        Kivctl(f);
        r = Korvex({"sslresetcfg"});
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
        Kivctl({"fault", "clear"});
    }
}

// Each word of the user's reaches the firmware as one word of its parser;
// a word it cannot carry is refused with nothing sent (the request log
// shows each word as the Kiv parsed it, in quotes when it holds a blank).
TEST_F(PassthroughE2E, EveryWordArrivesAsOneWordOrNothingIsSent)
{
    Type("0x01");
    Kivctl({"mw", "on"});
    Kivctl({"mw", "script", "korvex getled*", "LED is on\\r\\n"});
    RunResult r = Korvex({"getled", "-m", "x -y z"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "LED is on\r\n\n");
    r = Korvex({"getled", "-m", "a\tb", "caf\xc3\xa9", ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(), (std::vector<std::string>{"korvex getled -m \\\"x -y z\\\"",
                                                 "korvex getled -m \\\"a\\tb\\\" caf\\u00c3\\u00a9 \\\"\\\""}));
    ClearLog();
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"getled", "-m", "a\"b"}, {"getled", "-m", "a\x01" "b"}, {"setled", "-m", "x\x1b[2J"},
          {"sslresetcfg", "a\nb"}, {"getversion", "\x7f"}, {"sslcertview", "-t", "1", "\""}}) {
        r = Korvex(words);
        EXPECT_EQ(r.status, 2) << words.back();
        EXPECT_EQ(r.err, kSyntax) << words.back();
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(testsupport::Count(Log(), "\"op\":\"00\""), 0u);   // no text went to the middleware
}

TEST_F(PassthroughE2E, HelpOfAFirmwareRowIsTheFirmwaresOwn)
{
    Kivctl({"mw", "script", "korvex help getled", "getled -- get the state of the LED\\r\\n"});
    RunResult r = Korvex({"help", "getled"});
    EXPECT_EQ(r.status, 1);   // help's own status
    EXPECT_EQ(r.out, "getled -- get the state of the LED\r\n\n");
    Kivctl({"fault", "add", "HBRIDGECommand", "reply=c10000000000", "3", "op=00"});
    r = Korvex({"help", "sslkeyupload"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("ERROR: The specified subcommand is not supported")) << r.err;
}

TEST_F(PassthroughE2E, CertificateUploadSendsTheFileThenNamesIt)
{
    Kivctl({"mw", "script", "korvex sslcertupload*", ""});
    const std::string cert = File("c.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    RunResult r = Korvex({"sslcertupload", "-f", cert, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kResetText);
    EXPECT_EQ(Stored("0"), testsupport::ReadFile(cert));
    r = Korvex({"sslcertupload", "-f", cert, "-t", "2"});
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV.\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"korvex sslcertupload -f sslcertfile -t 1",
                                                 "korvex sslcertupload -f sslcertfile -t 2"}));
    // What went up comes back down through the same file channel.
    Kivctl({"mw", "script", "korvex sslcertdownload*", ""});
    r = Korvex({"sslcertdownload", "-f", files.file("back.pem"), "-t", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testsupport::ReadFile(files.file("back.pem")), testsupport::ReadFile(cert));
    ClearLog();

    Type("0x81");   // modular: only a server certificate resets it
    r = Korvex({"sslcertupload", "-f", cert, "-t", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV.\n");
    EXPECT_EQ(Lines().back(), "korvex sslcertupload -f sslcertfile -e 1 -t 3");

    // The size limit: the file channel's 16-bit length takes 65,535 bytes;
    // a larger file is too big and nothing of it goes.
    const std::string full = File("full.pem", std::string(65535, 'c'));
    r = Korvex({"sslcertupload", "-f", full, "-t", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Stored("0").size(), 65535u);
    ClearLog();
    for (size_t size : {65536u, 65537u}) {
        r = Korvex({"sslcertupload", "-f", File("big.pem", std::string(size, 'c')), "-t", "2"});
        EXPECT_EQ(r.status, 1) << size;
        EXPECT_EQ(r.err, "ERROR: Certificate file is too big.\n") << size;
    }
    EXPECT_EQ(FileRequests("00"), 0u);
    EXPECT_TRUE(Lines().empty());

    // The firmware's refusal goes to standard output and fails.
    Kivctl({"mw", "scripts", "--clear"});
    Kivctl({"mw", "script", "korvex sslcertupload*", "ERROR: The certificate is not valid.\\r\\n"});
    r = Korvex({"sslcertupload", "-f", cert, "-t", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: The certificate is not valid.\r\n\n");
}

TEST_F(PassthroughE2E, UploadRefusalsComeBeforeAnyFileIsSent)
{
    const std::string cert = File("c.p12", "PKCS12");
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    } cases[] = {
        {{"sslcertupload", "-f", cert, "-t", "3", "-e", "2"}, 2, "ERROR: Pin not specified for PKCS12 certificate\n"},
        {{"sslcertupload", "-f", cert, "-t", "9"}, 2, "ERROR: Invalid certificate type specified with -t option.\n"},
        {{"sslcertupload", "-t", "1"}, 2, kSyntax},
        {{"sslkeyupload", "-t", "1"}, 2, kSyntax},
        {{"sslcertupload", "-f", files.file("none.pem"), "-t", "1"}, 1,
         "ERROR: Specified file " + files.file("none.pem") + " does not exist.\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Korvex(c.words);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
    EXPECT_EQ(FileRequests("00"), 0u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PassthroughE2E, ThePinIsInNoLogTraceOrProcessList)
{
    Kivctl({"mw", "script", "korvex sslcertupload*", ""});
    Kivctl({"mw", "delay", "40"});   // the reply keeps korvex waiting a few seconds
    const std::string cert = File("c.p12", "PKCS12");
    RunResult r;
    std::thread run([&] { r = Korvex({"-d", "sslcertupload", "-f", cert, "-t", "3", "-e", "2", "-p", "1234"}); });
    // Once the line has reached the firmware, the argument vector of the
    // korvex process holds no PIN any more.
    std::string cmdline;
    for (int i = 0; i < 300 && cmdline.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (Lines().empty()) continue;
        DIR* proc = opendir("/proc");
        ASSERT_NE(proc, nullptr);
        while (dirent* e = readdir(proc)) {
            std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.starts_with(testsupport::BinPath("korvex") + '\0') && Has(text, "sslcertupload")) cmdline = text;
        }
        closedir(proc);
    }
    run.join();
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(cmdline.empty()) << "the korvex process was not seen";
    EXPECT_FALSE(Has(cmdline, "1234"));
    EXPECT_FALSE(Has(r.out, "1234"));   // the -d trace
    EXPECT_TRUE(Has(r.out, "DEBUG: "));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"korvex sslcertupload -f sslcertfile -e 2 -t 3 -p ***"}));
    EXPECT_FALSE(Has(Log(), "1234"));
}

TEST_F(PassthroughE2E, CsrAndCertificateDownloadsAreWrittenWhole)
{
    Kivctl({"mw", "script", "korvex sslcsrgen -g", ""});
    Kivctl({"mw", "script", "korvex sslcsrgen -f csrfile", ""});
    Kivctl({"mw", "script", "korvex sslcertdownload -f sslcertfile -t 1", "Certificate downloaded\\r\\n"});
    const std::string csr = "-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n-----END CERTIFICATE REQUEST-----\n";
    Kivctl({"mw", "file", "put", "6", File("csr.src", csr + std::string(1, '\0') + "tail")});
    const std::string out = files.file("out.csr");
    RunResult r = Korvex({"sslcsrgen", "-g", "-f", out});
    EXPECT_EQ(r.status, 0) << r.err;
    // The progress text and its clearing line are for a terminal only.
    EXPECT_EQ(r.out, "CSR generated and downloaded from KIV successfully\n");
    EXPECT_EQ(testsupport::ReadFile(out), csr);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"korvex sslcsrgen -g", "korvex sslcsrgen -f csrfile"}));
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    // On a terminal the progress text shows and is cleared.
    {
        testsupport::PtySession pty({std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(), vartmp.path(),
                                     testsupport::BinPath("korvex"), "sslcsrgen", "-g", "-f", out},
                                    {{"KIVSIM_STATE", statePath}, {"LD_LIBRARY_PATH", testsupport::LibDir()}});
        EXPECT_EQ(pty.Wait(std::chrono::seconds(60)), 0) << pty.Out();
        EXPECT_EQ(pty.Out(), "Generating CSR. Please wait..." + kClear +
                                 "CSR generated and downloaded from KIV successfully\r\n");
    }

    const std::string cert = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    Kivctl({"mw", "file", "put", "0", File("cert.src", cert)});
    const std::string pem = files.file("out.pem");
    r = Korvex({"sslcertdownload", "-f", pem, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate downloaded\r\n\n");
    EXPECT_EQ(testsupport::ReadFile(pem), cert);

    // A failed download leaves the earlier file as it was.
    Kivctl({"fault", "add", "HBRIDGECommand", "timeout", "1", "op=02", "phase=05"});
    r = Korvex({"sslcertdownload", "-f", pem, "-t", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(testsupport::ReadFile(pem), cert);
    // A link as the target is refused; what it points at stays.
    const std::string victim = File("victim", "keep");
    ASSERT_EQ(symlink(victim.c_str(), files.file("link.pem").c_str()), 0);
    r = Korvex({"sslcertdownload", "-f", files.file("link.pem"), "-t", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to open specified certificate file for writing\n");
    EXPECT_EQ(testsupport::ReadFile(victim), "keep");
    r = Korvex({"sslcertdownload", "-t", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. Both -f and -t must be specified.\n");
}

TEST_F(PassthroughE2E, KeyUploadAndTheLocalRowsWithMiddlewareOnAndOff)
{
    Kivctl({"mw", "script", "korvex sslkeyupload -f sslcertfile -t*", ""});
    const std::string key = File("k.pem", "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
    RunResult r = Korvex({"sslkeyupload", "-f", key, "-t", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = Korvex({"sslkeyupload", "-f", key, "-t", "1"});
    EXPECT_EQ(r.out, "SSL key successfully uploaded to the KIV.\n");
    EXPECT_EQ(Stored("2"), testsupport::ReadFile(key));

    // Middleware off: the local rows take these subcommands again.
    Kivctl({"mw", "off"});
    ClearLog();
    r = Korvex({"getversion"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid subcommand specified.\n");
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
