// korvex -r 127.0.0.2 against an older Kiv whose FTP service answers on
// 127.0.0.254:21, in a network namespace of the test's own: fwupdate sends
// its image by FTP, starts the update and follows the status; its refusals
// of command lines and platforms; certificates fetched by FTP.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "legacy_fixture.hpp"
#include "netns_fixture.hpp"
#include "proc.hpp"
#include "pty.hpp"

using legacytest::Has;
using legacytest::Hex;
using legacytest::KivSim;
using testsupport::RunResult;

namespace {

// Carriage return, 75 blanks, carriage return: overwrites a progress line in place. Progress texts
// end without a newline, so this is what separates them in the terminal output checked below.
const std::string kClear = "\r" + std::string(75, ' ') + "\r";
// Printed when the status poll answers state 4; state 0 gives a one-line success message instead.
const std::string kResetNotice =
    "\nFirmware was updated successfully.  The KIV will now be reset to\nactivate the new firmware.  As a result, "
    "the KIV will appear\noffline temporarily and will then be available for use.\n";

// Each test gets a fresh simulator with its own objects, logs and queued answers, so nothing
// carries over from one test to the next.
class LegacyFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test touches sim while it
        // is still null. The namespace has to come before the simulator, which binds its addresses
        // inside it.
        if (!legacytest::PrivateNetwork()) GTEST_SKIP() << "needs the superuser and network namespaces";
        sim = std::make_unique<KivSim>(
            std::vector<std::string>{"--legacy-tcp", "127.0.0.2", "--legacy-ftp-listen", "127.0.0.254:21"});
        // The dash makes kivctl take the password from standard input; it must match the -p value
        // in K().
        Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
        Obj("1", "2", "0", "5");   // a TAMB 4, platform 5
        Obj("17", "7", "0", "5");
        Obj("16", "2", "0", "127.0.0.253");
        // The FTP password; the first test checks that this exact text stays out of the
        // simulator's log.
        Obj("16", "8", "0", "ftp-secret");
        // The start commands are accepted; the status polls take their sequence.
        Ctl({"legacy", "cmd", "d_fwupdate *", ""});
    }
    void Ctl(const std::vector<std::string>& args, const std::string& input = "") const { sim->Ctl(args, input); }
    void Obj(const std::string& g, const std::string& o, const std::string& i, const std::string& v) const
    {
        Ctl({"legacy", "obj", "set", g, o, i, v});
    }
    // Queues one answer for one status poll, used up in call order. The arguments are swapped on
    // the way: the reply text comes first here, the command status first in kivctl.
    void Status(const std::string& reply, const std::string& status = "0") const
    {
        Ctl({"legacy", "seq", "d_fwupdate -s", status, reply});
    }
    // The limit of 60 seconds has to outlast several status polls, which are five seconds apart.
    RunResult K(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", "127.0.0.2", "-u", "root", "-p", "pw"};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.timeout = std::chrono::milliseconds(60000);
        return testsupport::Run(argv, o);
    }
    // The text commands (type-5 frames) the Kiv received, in order.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        // Eight hex digits of header starting with type 5, then the text, then a zero byte and one
        // last byte. The closing quote pins the end, so the captured text has one possible length.
        std::regex frame("\"frame\":\"5[0-9a-f]{7}([0-9a-f]*?)00[0-9a-f]{2}\"");
        for (const auto& l : sim->Log("tcp")) {
            std::smatch m;
            if (!std::regex_search(l, m, frame)) continue;
            std::string hex = m[1], text;
            // Two hex digits make one character, so 64 becomes "d"; the bound i + 1 leaves out an
            // unpaired last digit.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            out.push_back(text);
        }
        return out;
    }
    // The log also has entries for steps that are not client commands, such as GREETING and DATA,
    // and these are returned in their place among the real ones.
    std::vector<std::string> FtpCommands() const
    {
        std::vector<std::string> out;
        std::regex cmd("\"cmd\":\"([A-Z]+)\"");
        for (const auto& l : sim->Log("ftp")) {
            std::smatch m;
            if (std::regex_search(l, m, cmd)) out.push_back(m[1]);
        }
        return out;
    }
    std::string Stored(const std::string& name) const
    {
        auto r = sim->Kivctl({"legacy", "file", "get", name});
        return r.status == 0 ? r.out : "<none>";
    }
    std::unique_ptr<KivSim> sim;
    testsupport::TempDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(LegacyFiles, FwupdateSendsTheImageByFtpAndFollowsTheUpdate)
{
    std::string image(6000, 'i');
    testsupport::WriteFile(dir.file("firmimg.dm1"), image);
    // A decoy under the name the Kiv stores the image by: korvex must read firmimg.dm1 locally and
    // only rename it on upload.
    testsupport::WriteFile(dir.file("firmimg.bin"), "not this one");
    // The fault acts at the DATA step and leaves its result in that step's log entry, read back
    // below.
    Ctl({"fault", "add", "legacy.ftp", "thirdparty", "cmd=DATA"});
    // State 4 ends the polling at once and counts as success, so a single answer is enough.
    Status("4 Firmware update in progress");
    auto r = K({"fwupdate", "-p", "-u", "-d", dir.path()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // In a pipe only the closing message: no progress text, no wipe.
    EXPECT_EQ(r.out, kResetNotice);
    EXPECT_EQ(Stored("firmimg.bin"), image);
    // PORT means active FTP: korvex listens for the data connection and the Kiv connects to it.
    EXPECT_EQ(FtpCommands(), (Lines{"GREETING", "USER", "PASS", "PORT", "STOR", "DATA", "QUIT"}));
    // Entry 5 is DATA, counting from GREETING as 0 in the list just checked.
    auto data = sim->Log("ftp")[5];
    EXPECT_TRUE(Has(data, "\"thirdparty\":\"refused\"")) << data;
    EXPECT_FALSE(Has(sim->LogText(), "ftp-secret"));
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u) << testing::PrintToString(commands);
    // Compared character by character, doubled blanks included. The -p and -d options are used up
    // locally, since the image has already been sent when this command goes out.
    EXPECT_EQ(commands[0], "d_fwupdate  -u  -i korvex_LINUX");
    EXPECT_EQ(commands[1], "d_fwupdate -s");
}

// A Kiv still loading the image it was sent is no failure: polling goes on
// until the update's outcome (two polls, five seconds apart).
TEST_F(LegacyFiles, FwupdateWaitsWhileTheKivLoadsTheImage)
{
    testsupport::WriteFile(dir.file("firmimg.dm1"), std::string(3000, 'i'));
    // State 2 keeps the polling going and state 0 ends it, so these two answers give exactly two
    // polls.
    Status("2 Loading image");
    Status("0 Update done");
    auto r = K({"fwupdate", "-p", "-u", "-d", dir.path()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Firmware was updated successfully\n");
    EXPECT_EQ(Commands(), (Lines{"d_fwupdate  -u  -i korvex_LINUX", "d_fwupdate -s", "d_fwupdate -s"}));

    // On a terminal each step shows and is wiped by the next.
    Status("2 Loading image");
    Status("0 Update done");
    testsupport::PtySession pty({testsupport::BinPath("korvex"), "-r", "127.0.0.2", "-u", "root", "-p", "pw",
                                 "fwupdate", "-p", "-u", "-d", dir.path()});
    EXPECT_EQ(pty.Wait(std::chrono::seconds(60)), 0);
    // No separate text appears for state 2, however often it is polled. The final newline arrives
    // as "\r\n" because the terminal converts it.
    EXPECT_EQ(pty.Out(), "Transferring file \"" + dir.file("firmimg.dm1") + "\" to the KIV, please wait..." + kClear +
                             "Firmware image file transferred successfully" + kClear +
                             "Updating firmware, please wait..." + kClear + "Firmware was updated successfully\r\n");
}

TEST_F(LegacyFiles, FtpFailuresAreTheExit)
{
    testsupport::WriteFile(dir.file("firmimg.dm1"), "image");
    // korvex does not take 125 as leave to send the image: the Put fails, although the reply is a
    // positive one in FTP.
    Ctl({"fault", "add", "legacy.ftp", "reply=" + Hex("125 Data connection already open\r\n"), "cmd=STOR"});
    auto r = K({"fwupdate", "-p", "-u", "-d", dir.path()});
    // An exit status keeps the low eight bits: 554 - 512 = 42.
    EXPECT_EQ(r.status, 42);   // 554
    EXPECT_TRUE(Has(r.out, "korvex fwupdate: ERROR - FTP Put operation failed\n")) << r.out;
    // The update must not be started when its image did not arrive.
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Stored("firmimg.bin"), "<none>");

    // A base address whose last number is 254: no FTP connection at all.
    Obj("16", "2", "0", "127.0.0.254");
    // The first run already logged entries, so the count is compared before and after instead of
    // expecting an empty log.
    size_t ftp = sim->Log("ftp").size();
    r = K({"fwupdate", "-p", "-d", dir.path()});
    EXPECT_EQ(r.status, 42);
    EXPECT_EQ(sim->Log("ftp").size(), ftp);
}

TEST_F(LegacyFiles, CommandLinesAndPlatformsRefused)
{
    // The file name alone decides the refusal; no such file exists here.
    auto r = K({"fwupdate", "-p", "-f", "/d/fw.bin"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "korvex fwupdate: ERROR: This platform requires \"firmimg.dm1\" filename.\n");
    r = K({"fwupdate", "-w", "30", "-u"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "korvex fwupdate: ERROR: invalid command line, unexpected argument \"30\".\n");
    EXPECT_TRUE(Commands().empty());
    // A TAMB 3 over SPCMP takes no image from the remote path.
    Obj("1", "2", "0", "3");
    r = K({"fwupdate", "-p", "-u"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "ERROR: The -p option is not supported remotely with the target \nKIV configuration\n");
    // Covers all three runs above: each is refused before an FTP connection is made.
    EXPECT_TRUE(FtpCommands().empty());
}

TEST_F(LegacyFiles, TftpRoadCommandAndAnUnknownState)
{
    // The command status 5 of the poll becomes korvex's exit status, and the text is printed
    // behind "Firmware:".
    Status("busy flashing", "5");
    auto r = K({"fwupdate", "-g", "-u", "-a", "127.0.0.1", "-d", "a\\b"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "korvex fwupdate: Firmware: busy flashing");
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    // The backslash is doubled for the Kiv: a\b on the command line is sent as a\\b, four
    // backslashes in this literal.
    EXPECT_EQ(commands[0], "d_fwupdate  -g  -u  -a 127.0.0.1 -i korvex_LINUX -d a\\\\b");
}

TEST_F(LegacyFiles, UnknownStateIs255)
{
    // The leading digit is the state. One that korvex does not know prints the whole reply
    // unchanged and exits with 255, although the command status is 0.
    Status("7 something else\n");
    auto r = K({"fwupdate", "-g"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "7 something else\n");
    // Without -d the path is still sent, as an empty quoted string; -i is absent here, as -u is.
    EXPECT_EQ(Commands()[0], "d_fwupdate  -g  -d \"\"");
}

// ---- certificates by FTP ----------------------------------------------------------------

TEST_F(LegacyFiles, CertificateFetchedByFtp)
{
    // The command itself answers with nothing; the certificate comes from the file "sslcert" over
    // FTP.
    Ctl({"legacy", "cmd", "sslcertget *", ""});
    Ctl({"legacy", "file", "put", "sslcert", "-"}, "-----BEGIN CERTIFICATE-----\nabc\n");
    std::string x = dir.file("x");
    auto r = K({"sslcertdownload", "-f", x});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "SSL certificate successfully downloaded from the KIV\n");
    EXPECT_EQ(testsupport::ReadFile(x), "-----BEGIN CERTIFICATE-----\nabc\n");
    struct stat st {};
    ASSERT_EQ(stat(x.c_str(), &st), 0);
    // The downloaded file must be readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LegacyFiles, CertificateFetchWithout226KeepsTheFile)
{
    Ctl({"legacy", "cmd", "sslcertget *", ""});
    Ctl({"legacy", "file", "put", "sslcert", "-"}, "new");
    // The content is transferred in full, but the closing reply is 451 where success would be 226.
    Ctl({"fault", "add", "legacy.ftp", "reply=" + Hex("451 Transfer aborted\r\n"), "5", "cmd=END"});
    std::string x = dir.file("x");
    testsupport::WriteFile(x, "old");
    auto r = K({"sslcertdownload", "-f", x});
    // 553 - 512 = 41, the Get counterpart of the Put failure's 42.
    EXPECT_EQ(r.status, 41);   // 553
    EXPECT_TRUE(Has(r.out, "korvex sslcertdownload: ERROR - FTP Get operation failed\n")) << r.out;
    // An existing file may be replaced only after the transfer is confirmed; the listing below
    // also shows that no partial file stays behind.
    EXPECT_EQ(testsupport::ReadFile(x), "old");
    EXPECT_EQ(testsupport::Run({"/bin/sh", "-c", "ls " + dir.path()}).out, "x\n");
}

TEST_F(LegacyFiles, CertificateFetchFromBase254MakesNoConnection)
{
    Ctl({"legacy", "cmd", "sslcertget *", ""});
    Obj("16", "2", "0", "127.0.0.254");
    auto r = K({"sslcertdownload", "-f", dir.file("x")});
    EXPECT_EQ(r.status, 41);
    // Not even a greeting was logged, so the refusal comes before connecting.
    EXPECT_TRUE(sim->Log("ftp").empty());
}

// ---- the XML generation ---------------------------------------------------------------------

TEST_F(LegacyFiles, FwupdateOverXmlSendsThePlatformsImage)
{
    // KX: an XML-generation Kiv on 127.0.0.3, its certificate accepted explicitly.
    testsupport::TempDir tls;
    // A throwaway self-signed certificate, made anew for each run so that no key has to be kept
    // with the tests.
    auto made = testsupport::Run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                  "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", tls.file("key"), "-out",
                                  tls.file("cert"), "-days", "2", "-subj", "/CN=kiv"});
    ASSERT_EQ(made.status, 0) << made.err;
    KivSim xml(std::vector<std::string>{"--legacy-xml-probe", "127.0.0.3", "--legacy-xml", "127.0.0.3:4443",
                                        "--legacy-xml-cert", tls.file("cert"), "--legacy-xml-key", tls.file("key")});
    xml.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
    xml.Ctl({"legacy", "obj", "set", "1", "2", "0", "5"});
    // Platform 4 instead of the fixture's 5: this makes korvex pick firmimg.cm1, with firmimg.dm1
    // as the decoy.
    xml.Ctl({"legacy", "obj", "set", "17", "7", "0", "4"});
    xml.Ctl({"legacy", "cmd", "d_fwupdate *", ""});
    xml.Ctl({"legacy", "seq", "d_fwupdate -s", "0", "4 Firmware update in progress"});
    std::string image(3000, 'c');
    testsupport::WriteFile(dir.file("firmimg.cm1"), image);
    testsupport::WriteFile(dir.file("firmimg.dm1"), "not this one");
    std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", "127.0.0.3:4443", "-u", "root", "-p", "pw",
                                  "fwupdate", "-p", "-u", "-d", dir.path()};
    testsupport::RunOptions o;
    // Without this setting the self-signed certificate would have no explicit acceptance.
    o.env["KIV_ACCEPT_UNVERIFIED_CERT"] = "1";
    o.timeout = std::chrono::milliseconds(90000);
    auto r = testsupport::Run(argv, o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, kResetNotice);
    auto stored = xml.Kivctl({"legacy", "file", "get", "firmimg.bin"});
    EXPECT_EQ(stored.out, image);
    std::vector<std::string> commands;
    std::regex command("\"command\":\"([^\"]*)\"");
    for (const auto& l : xml.Log("xml.bin")) {
        std::smatch m;
        // Other commands may appear in the same log, so only the fwupdate ones are kept.
        if (std::regex_search(l, m, command) && m[1].str().starts_with("d_fwupdate")) commands.push_back(m[1]);
    }
    EXPECT_EQ(commands, (Lines{"d_fwupdate  -u  -i korvex_LINUX", "d_fwupdate -s"}));
}

}  // namespace
