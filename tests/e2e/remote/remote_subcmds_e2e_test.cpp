// korvex -r's client-side subcommands against kivsimd: uploads in pieces,
// install and download commands, configuration files saved and loaded,
// paged log reading, and the commands the client handles itself. The
// request log shows what reached the Kiv (pieces, command lines masked).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "remote_cli_fixture.hpp"
#include "proc.hpp"

using remotetest::Certificates;
using remotetest::KivSim;
using remotetest::RunOnPty;
using testsupport::RunResult;

namespace {

using remotetest::Field;
using remotetest::kClear;

// One putfile request of the request log. The sequence places the piece in its file: 0 for a file
// sent in a single piece, 1 for the first of several, 2 for one in the middle, 3 for the last. The
// defaulted comparison lets a whole upload be checked as one vector.
struct Piece {
    std::string tag;
    size_t length;
    int sequence;
    bool operator==(const Piece&) const = default;
};

// Lets gtest print a piece readably when a comparison fails, for example KIVBOOTBLOCK/49152/1. It
// has to stay in the namespace of Piece, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Piece& p)
{
    return os << p.tag << "/" << p.length << "/" << p.sequence;
}

// Adds upload helpers to the shared fixture. Clear starts the request log afresh but leaves
// scripted answers in force, so one Script call can serve several runs in a test, while Pieces,
// Execs and Lines report what was logged since the last Clear.
class RemoteSubcmds : public remotetest::RemoteCli {
protected:
    // Rebuilds the uploads from the log in the order the lines stand there, so comparisons check
    // order as well as content. A length or sequence that is not a number makes std::stoul or
    // std::stoi throw, which fails the test.
    std::vector<Piece> Pieces() const
    {
        std::vector<Piece> out;
        for (const auto& l : Lines("putfile"))
            out.push_back({Field(l, "tag"), std::stoul(Field(l, "length")), std::stoi(Field(l, "sequence"))});
        return out;
    }

    // Reads back what the simulator holds under a tag. The log gives only lengths, so this is the
    // check that the pieces were joined into the right bytes.
    std::string Upload(const std::string& tag) const { return sim_->Kivctl({"remote-upload", "get", tag}).out; }

    // Makes a local file of one repeated character and returns its path for the command line.
    // Giving two files different fills shows which of them landed under which tag.
    std::string File(const std::string& name, size_t size, char fill = 'c') const
    {
        std::string path = dir_.file(name);
        testsupport::WriteFile(path, std::string(size, fill));
        return path;
    }
};

// ---- uploads ------------------------------------------------------------------

TEST_F(RemoteSubcmds, ControlBytesOfAnswersShowAsHex)
{
    // ESC and BEL would act on the user's terminal, here by setting its title, so they must arrive
    // as visible text. CR and LF pass unchanged, and the client ends the answer with a newline of
    // its own, hence the "\r\n\n" expected below.
    Script("korvex getniccfg", 0, "NIC\x1b]0;title\x07 up\r\n");
    auto r = Run({"getniccfg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("NIC\\x1b]0;title\\x07 up\r\n\n")) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    // A paged log as well.
    Script("korvex getsel -i", 0, "Number of records: 1");
    // The trailing * covers whatever count and start the page command carries. The line end is
    // written as backslash text for the simulator to turn into bytes, while ESC is passed as the
    // real byte.
    sim_->Ctl({"mw", "script", "korvex getsel -c*", "rec\x1b[31m\\r\\n"});
    r = Run({"getsel"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("rec\\x1b[31m\r\n"), std::string::npos) << r.out;
}

TEST_F(RemoteSubcmds, UserCertificateUploadedThenInstalled)
{
    // The installing command carries the fixed word usercertfile in place of the local path: the
    // content has already travelled under its tag, and the path means nothing to the Kiv.
    Script("korvex usercertupload -f usercertfile -t 1 -i 2", 0, "");
    const std::string cert = File("cert.pem", 700);
    auto r = Run({"usercertupload", "-f", cert, "-t", "1", "-i", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "User certificate successfully uploaded to the KIV.\n");
    EXPECT_EQ(Pieces(), (std::vector<Piece>{{"KIVSSLCERT1", 700, 0}}));
    EXPECT_EQ(Execs(), std::vector<std::string>{"korvex usercertupload -f usercertfile -t 1 -i 2"});
    EXPECT_EQ(Upload("KIVSSLCERT1"), std::string(700, 'c'));

    // A type the client does not know: the Kiv answers the plain command.
    Clear();
    r = Run({"usercertupload", "-f", cert, "-t", "3", "-i", "2"});
    // The local message does not end the run here. The command still goes out, with the local path
    // left in it, and the Kiv's answer is printed too; sslcertupload with an unknown type stops at
    // the message instead.
    EXPECT_EQ(r.err, "ERROR: Invalid certificate type specified with -t option.\n");
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\r\n\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(Execs(), std::vector<std::string>{"korvex usercertupload -f " + cert + " -t 3 -i 2"});

    Clear();
    r = Run({"usercertupload", "-f", "missing.pem", "-t", "1", "-i", "2"});
    // A missing file has its own status, 21, unlike the 1 of a file that is too big or a transfer
    // that fails.
    EXPECT_EQ(r.status, 21);
    EXPECT_EQ(r.err, "ERROR: Specified file missing.pem does not exist.\n");
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(Execs().empty());
}

TEST_F(RemoteSubcmds, FilesTravelInPiecesOverOneConnection)
{
    // bootblock has no size limit of its own: every shape of upload.
    Script("korvex bootblock -u", 0, "Bootblock updated.");
    struct Case {
        size_t size;
        std::vector<Piece> pieces;
    };
    // A piece holds at most 49152 bytes (48 KiB). The sizes probe the borders: exactly one piece
    // keeps sequence 0, exactly two give 1 and 3 with no empty piece after them, and 100000 = 2 *
    // 49152 + 1696 is the first case to need a middle piece.
    const Case cases[] = {
        {10, {{"KIVBOOTBLOCK", 10, 0}}},
        {49152, {{"KIVBOOTBLOCK", 49152, 0}}},
        {98304, {{"KIVBOOTBLOCK", 49152, 1}, {"KIVBOOTBLOCK", 49152, 3}}},
        {100000, {{"KIVBOOTBLOCK", 49152, 1}, {"KIVBOOTBLOCK", 49152, 2}, {"KIVBOOTBLOCK", 1696, 3}}},
    };
    for (const auto& c : cases) {
        // Without this the pieces and handshakes of the earlier sizes would be counted again.
        Clear();
        auto r = Run({"bootblock", "-u", File("image.d5", c.size)});
        EXPECT_EQ(r.status, 0) << c.size << r.err;
        EXPECT_EQ(r.out, "Bootblock updated.\n") << c.size;
        EXPECT_EQ(Pieces(), c.pieces) << c.size;
        EXPECT_EQ(Upload("KIVBOOTBLOCK").size(), c.size);
        // A single handshake line per run proves that the pieces and the command that follows them
        // share one connection.
        EXPECT_EQ(Lines("handshake").size(), 1u) << c.size;
    }
    // Empty: nothing is sent.
    Script("korvex sslcertupload -f sslcertfile -t 2", 0, "");
    Clear();
    auto r = Run({"sslcertupload", "-f", File("empty.pem", 0), "-t", "2"});
    // An empty file ends like a failed transfer, and the install command is held back as well,
    // since there would be nothing for it to install.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to transfer certificate to the KIV.\n");
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(Execs().empty());
    // Within its limit, a certificate of 65,536 bytes: two pieces.
    r = Run({"sslcertupload", "-f", File("c.pem", 65536), "-t", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV.\n");
    // 65536 - 49152 leaves 16384 for the last piece. No Clear is needed before this run because
    // the empty file logged no piece.
    EXPECT_EQ(Pieces(), (std::vector<Piece>{{"KIVSSLCERT1", 49152, 1}, {"KIVSSLCERT1", 16384, 3}}));
}

TEST_F(RemoteSubcmds, LimitsAndRefusedPieces)
{
    // With a successful answer scripted, an install command that slipped out after a refused piece
    // would go through, so the empty Execs below carries weight.
    Script("korvex sslcertupload -f sslcertfile -t 2", 0, "");
    // Over the 64 KiB limit: refused before any piece.
    auto r = Run({"krbkeytabupload", "-f", File("big.keytab", 65537)});
    // 65537 is one byte over the limit; a certificate of exactly 65536 bytes is accepted in the
    // test above.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Kerberos keytab file is too big.\n");
    EXPECT_TRUE(Pieces().empty());

    // Each entry of faults holds the words added to one remote-fault call for putfile; pieces is
    // the number of requests logged before the client gives up, the refused one included.
    struct Case {
        std::vector<std::vector<std::string>> faults;
        size_t pieces;
        std::string err;
    };
    // Faults are used up in the order they are added: "pass" lets the first piece through and
    // "status 1" refuses the second, so two are logged. Status 1 has its own text about
    // privileges; another status, or a body the client cannot make sense of, gives the general
    // transfer error.
    const Case cases[] = {
        {{{"pass"}, {"status", "1"}}, 2, "ERROR: Insufficient user privileges to perform operation.\n"},
        {{{"status", "7"}}, 1, "ERROR: Unable to transfer certificate to the KIV.\n"},
        {{{"body", "x"}}, 1, "ERROR: Unable to transfer certificate to the KIV.\n"},
    };
    // 60000 bytes make two pieces, 49152 and 10848, so a refusal can strike either the first or
    // the last.
    const std::string cert = File("c.pem", 60000);
    for (const auto& c : cases) {
        Clear();
        for (const auto& f : c.faults) {
            std::vector<std::string> args{"remote-fault", "add", "putfile", "1"};
            args.insert(args.end(), f.begin(), f.end());
            sim_->Ctl(args);
        }
        r = Run({"sslcertupload", "-f", cert, "-t", "2"});
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Lines("putfile").size(), c.pieces) << c.err;
        // A refused piece must stop the run before the install command, or the Kiv would be told
        // to install an incomplete file.
        EXPECT_TRUE(Execs().empty()) << c.err;
    }
}

TEST_F(RemoteSubcmds, CertificateWithKeyAndPkcs12)
{
    Script("korvex sslcertupload -f sslcertfile -k pvtkeyfile -t 1", 0, "");
    const std::string cert = File("c.pem", 60000), key = File("k.pem", 10000, 'k');
    // The controller type decides the closing text: with 10 the client announces a reset, with 11,
    // set further down, it does not.
    sim_->Ctl({"mw", "config", "peltaInfo", "peltaType", "10"});
    auto r = Run({"sslcertupload", "-f", cert, "-k", key, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV. The KIV will now reset\n"
                              "to enable the new certificate and may be offline temporarily.\n");
    // The certificate goes out whole before the key, and each file counts its own sequence: the
    // 10000 bytes of the key are a single piece, hence 0, although two pieces precede it.
    EXPECT_EQ(Pieces(), (std::vector<Piece>{{"KIVSSLCERT1", 49152, 1}, {"KIVSSLCERT1", 60000 - 49152, 3},
                                            {"KIVSSLPVTKEY1", 10000, 0}}));
    // The client asks for the controller type before it sends the install command, which may reset
    // the Kiv and leave nobody to ask.
    EXPECT_EQ(Execs(), (std::vector<std::string>{"korvex getconfig -g peltaInfo",
                                                 "korvex sslcertupload -f sslcertfile -k pvtkeyfile -t 1"}));
    EXPECT_EQ(Upload("KIVSSLPVTKEY1"), std::string(10000, 'k'));

    // PKCS#12: the reset text by controller type; the PIN masked.
    Script("korvex sslcertupload -f sslcertfile -e 2 -t 4 -p \"1234\"", 0, "");
    Clear();
    r = Run({"sslcertupload", "-f", cert, "-t", "4", "-e", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Pin not specified for PKCS12 certificate\n");
    // The missing PIN is noticed only after the certificate has been sent, so both of its pieces
    // are in the log although the run fails.
    EXPECT_EQ(Lines("putfile").size(), 2u);
    Clear();
    r = Run({"sslcertupload", "-f", cert, "-t", "4", "-e", "2", "-p", "1234"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("The KIV will now reset"), std::string::npos);
    // The client puts the PIN in quotes on the command line, as the scripted command shows; the
    // log has *** in its place, and the next line makes sure that the digits appear nowhere else
    // in it.
    EXPECT_EQ(Execs().back(), "korvex sslcertupload -f sslcertfile -e 2 -t 4 -p ***");
    EXPECT_EQ(testsupport::ReadFile(sim_->stateDir() + "/requests.log").find("1234"), std::string::npos);
    sim_->Ctl({"mw", "config", "peltaInfo", "peltaType", "11"});
    r = Run({"sslcertupload", "-f", cert, "-t", "4", "-e", "2", "-p", "1234"});
    EXPECT_EQ(r.out, "Certificate successfully uploaded to the KIV.\n");

    Clear();
    r = Run({"sslcertupload", "-f", cert, "-t", "5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid certificate type specified with -t option.\n");
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(Execs().empty());
}

TEST_F(RemoteSubcmds, SshKeyLimitsAndBootblockDirectory)
{
    auto r = Run({"sshpkauth", "-i", "2", "-k", "1", "-f", File("id.pub", 1025)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: SSH PK auth key file is too big.\n");
    // A line the Kiv could not take whole is refused before the upload.
    r = Run({"sshpkauth", "-i", "2", "-k", "1", "-t", std::string(2100, 't'), "-f", File("id.pub", 100)});
    // The length is checked first so that no key is left on the Kiv for a command that could never
    // follow it.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Command line too long\n");
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(Execs().empty());
    // Only a regular file is sent: /dev/zero is refused unread.
    r = Run({"sshpkauth", "-i", "2", "-k", "1", "-f", "/dev/zero"});
    // Reading /dev/zero would never reach an end, so the kind of file has to be checked before its
    // content.
    EXPECT_EQ(r.err, "ERROR: Unable to open specified file for reading.\n");

    const std::string key = File("ok.pub", 300);
    // Unlike the certificate uploads, sshpkauth keeps the local path in the command it sends, so
    // the script has to name that path.
    Script("korvex sshpkauth -i 2 -k 1 -f " + key, 0, "");
    r = Run({"sshpkauth", "-i", "2", "-k", "1", "-f", key});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "PK SSH Authentication Key file successfully uploaded to the KIV.\n");
    // The log has not been cleared since the test began, so this also shows that none of the
    // refused runs above sent a piece.
    EXPECT_EQ(Pieces(), (std::vector<Piece>{{"KIVPKSSHAUTHKEY1", 300, 0}}));

    std::filesystem::create_directory(dir_.file("bb"));
    // Given a directory, bootblock -u looks for bootblock.d5 inside it. The fill 'b' and the 77
    // bytes identify the file again on the Kiv's side.
    File("bb/bootblock.d5", 77, 'b');
    Script("korvex bootblock -u", 0, "done");
    Clear();
    r = Run({"bootblock", "-u", dir_.file("bb")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Pieces(), (std::vector<Piece>{{"KIVBOOTBLOCK", 77, 0}}));
    EXPECT_EQ(Upload("KIVBOOTBLOCK"), std::string(77, 'b'));
    EXPECT_EQ(Execs(), std::vector<std::string>{"korvex bootblock -u"});
}

// ---- downloads ----------------------------------------------------------------

TEST_F(RemoteSubcmds, DownloadsReplaceTheFileWholeOrLeaveIt)
{
    const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    Script("korvex sslcertdownload -f sslcertfile -t 1", 0, pem);
    // The target starts with other content, so a match with pem below proves that the old bytes
    // were replaced and not added to.
    const std::string out = File("kiv.pem", 5, 'o');
    auto r = Run({"sslcertdownload", "-f", out, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Certificate successfully downloaded from the KIV\n");
    EXPECT_EQ(testsupport::ReadFile(out), pem);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be access for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A device is written in place.
    r = Run({"sslcertdownload", "-f", "/dev/stdout", "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both the certificate and the closing message land in the captured output, in that order.
    // Putting a new file in the place of the path, as suits a regular file, would not do for a
    // device.
    EXPECT_EQ(r.out, pem + "Certificate successfully downloaded from the KIV\n");

    Script("korvex sslcertdownload -f sslcertfile -t 2", 3, "ERROR: no such certificate");
    r = Run({"sslcertdownload", "-f", out, "-t", "2"});
    EXPECT_EQ(r.status, 1);
    // The Kiv's status 3 reaches the caller as 1, and the certificate from the earlier download is
    // still whole.
    EXPECT_EQ(testsupport::ReadFile(out), pem);
    r = Run({"sslcertdownload", "-f", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Subcommand requires certificate type to be specified (-t)\n");
    // One entry means that neither the successful nor the failed downloads left a temporary file
    // beside the target. Another file made in this directory earlier in the test would break the
    // count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);

    // With -g and -f together the client sends two commands, one to generate the request and one
    // to fetch it, so each needs its own script. As the last check shows, -f without -g is a
    // syntax error.
    Script("korvex sslcsrgen -g", 0, "");
    Script("korvex sslcsrgen -f csrfile", 0, "-----BEGIN CERTIFICATE REQUEST-----\n");
    r = Run({"sslcsrgen", "-g", "-f", dir_.file("kiv.csr")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "CSR generated and downloaded from KIV successfully\n");
    EXPECT_EQ(testsupport::ReadFile(dir_.file("kiv.csr")), "-----BEGIN CERTIFICATE REQUEST-----\n");
    r = Run({"sslcsrgen", "-f", dir_.file("kiv.csr")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
}

// ---- configuration files --------------------------------------------------------

TEST_F(RemoteSubcmds, SavedConfigurationLoadsBack)
{
    const std::string cfg = dir_.file("out.cfg");
    // The client builds the file itself: it takes the group names from the answer to getconfig -h,
    // then fetches the groups one command at a time and joins the answers with a blank line
    // between them.
    auto r = Run({"getconfig", "-f", cfg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("KIV configuration saved to file successfully\n")) << r.out;
    // The "[group]" progress is for a terminal only.
    EXPECT_EQ(r.out.find("[cfgSerial]"), std::string::npos) << r.out;
    auto execs = Execs();
    // An assertion that ends the test, because the lines below index into the vector.
    ASSERT_GT(execs.size(), 3u);
    EXPECT_EQ(execs[0], "korvex getconfig -h");
    EXPECT_EQ(execs[1], "korvex getconfig -f config -g cfgLanNetworking");
    const std::string saved = testsupport::ReadFile(cfg);
    // The help answer serves only as the list of groups; its heading must not end up in the file.
    EXPECT_EQ(saved.find("Available Configuration Groups"), std::string::npos);
    EXPECT_NE(saved.find("[cfgSerial]\r\ncfgSerialBaudRate=57600\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\n\r\n[cfgKivTuning]\r\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Changed, then restored from the file; saved again, the same file.
    EXPECT_EQ(Fw("korvex config -g cfgSerial -o cfgSerialBaudRate 9600"), "Object value modified successfully\r\n");
    // Drops the commands of the save, so that Execs()[0] below is the first command of the load,
    // the query for the firmware version.
    Clear();
    r = Run({"config", "-f", cfg});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_TRUE(r.out.ends_with("KIV configuration from file completed successfully\n")) << r.out;
    EXPECT_EQ(Fw("korvex getconfig -g cfgSerial -o cfgSerialBaudRate"), "57600\r\n");
    EXPECT_EQ(Execs()[0], "korvex getconfig -g peltainfo");
    r = Run({"getconfig", "-f", cfg});
    EXPECT_EQ(r.status, 0);
    // Byte for byte the same after a round trip: the load put back the changed rate, 9600 to
    // 57600, and disturbed nothing else that a save reads.
    EXPECT_EQ(testsupport::ReadFile(cfg), saved);

    // A failure at the second group: the earlier file stays, nothing else does.
    Script("korvex getconfig -f config -g cfgKivTuning", 5, "ERROR: Unable to perform requested operation.");
    r = Run({"getconfig", "-f", cfg});
    // A group command that fails by its status abandons the whole save. An error text that comes
    // with status 0, as in the next test, costs only that group.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(testsupport::ReadFile(cfg), saved);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(RemoteSubcmds, GroupsTheKivRefusesAreLeftOut)
{
    // All of these answers come with status 0, so a refusal shows only in its text. An unsupported
    // group is skipped silently; any other error is reported and makes the status 1, yet the file
    // is still written with the groups that could be read.
    Script("korvex getconfig -h", 0, "Available Configuration Groups:\r\ncfgA\r\ncfgB\r\ncfgC\r\n");
    Script("korvex getconfig -f config -g cfgA", 0, "[cfgA]\r\na=1");
    Script("korvex getconfig -f config -g cfgB", 0, "ERROR: This group is not supported.");
    Script("korvex getconfig -f config -g cfgC", 0, "ERROR: Unable to read the group.");
    const std::string cfg = dir_.file("out.cfg");
    auto r = Run({"getconfig", "-f", cfg});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: The configuration of group cfgC could not be read; it is left out of the file.\n");
    EXPECT_EQ(r.out, "");
    // The scripted answer has no line end of its own; the client completes the last line with CR
    // LF.
    EXPECT_EQ(testsupport::ReadFile(cfg), "[cfgA]\r\na=1\r\n");
}

TEST_F(RemoteSubcmds, VerifyPassComesFirstAndStopsTheLoad)
{
    const std::string ini = dir_.file("f.ini");
    // The spaces around the name and the = are there on purpose: the command checked below carries
    // the line without them.
    testsupport::WriteFile(ini, "[cfgSerial]\n  cfgSerialBaudRate = 19200\n[cfgKivTuning]\ncfgKivTuneHttpPort=8080\n"
                                "[cfgRemoteHosts]\ncfgRhostsSyslogPort=600\n");
    auto r = Run({"config", "-f", ini, "-c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "KIV configuration file is valid\n");
    // Verifying sends "config -f -c -g" and applying sends "config -f -g", so this prefix matches
    // only commands that would change the Kiv.
    for (const auto& e : Execs()) EXPECT_FALSE(e.starts_with("korvex config -f -g")) << e;
    // Index 0 is the version query, so the first section follows at 1. A section travels as one
    // command, its lines joined by newlines that the log shows as \n.
    EXPECT_EQ(Execs()[1], "korvex config -f -c -g cfgSerial\\ncfgSerialBaudRate=19200");
    EXPECT_EQ(Fw("korvex getconfig -g cfgSerial -o cfgSerialBaudRate"), "57600\r\n");

    testsupport::WriteFile(ini, "[cfgSerial]\ncfgSerialBaudRate=19200\n[cfgKivTuning]\ncfgKivTuneHttpPort=none\n"
                                "[cfgRemoteHosts]\ncfgRhostsSyslogPort=600\n");
    Clear();
    r = Run({"config", "-f", ini});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\r\n\n");
    // The three are the version query, the check of cfgSerial and the check of cfgKivTuning, which
    // fails on "none". The third section is never checked, and cfgSerial, though valid, is not
    // applied.
    EXPECT_EQ(Execs().size(), 3u);
    EXPECT_EQ(Fw("korvex getconfig -g cfgSerial -o cfgSerialBaudRate"), "57600\r\n");

    // A section too long for one command: refused while verifying.
    std::string wide = "[cfgSerial]\n";
    // Each line has 24 + 200 = 224 characters, within the reader's limit of 255, but twelve of
    // them with their line ends make 2700, too much for one command.
    for (int i = 0; i < 12; ++i) wide += "cfgSerialConsoleCommand=" + std::string(200, 'w') + "\n";
    testsupport::WriteFile(ini, wide);
    Clear();
    r = Run({"config", "-f", ini});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Command line too long\n");
    EXPECT_EQ(Execs().size(), 1u);   // the version query only

    // A line the reader cannot take: nothing is sent.
    testsupport::WriteFile(ini, "[cfgSerial]\ncfgSerialBaudRate=" + std::string(300, '1') + "\n");
    r = Run({"config", "-f", ini});
    // The second line has 18 + 300 = 318 characters. This refusal comes from the file reader and
    // has its own status, 17, where an overlong command gives 1.
    EXPECT_EQ(r.status, 17);
    EXPECT_EQ(r.err, "ERROR: Line 2 of file " + ini +
                         " is longer than 255 characters or holds a NUL byte; the file was not loaded.\n");
}

TEST_F(RemoteSubcmds, ReaderByEndpointAndFirmwareVersion)
{
    sim_->Ctl({"remote-config", "set", "endpoint-type", "Pelta"});
    sim_->Ctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminPassword", "old"});
    sim_->Ctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminUserName", "root"});
    const std::string ini = dir_.file("users.ini");
    const std::string text = "[cfgUserAdmin]\n# cfgUserAdminPassword=pw\ncfgUserAdminUserName=root\n";
    // The same file is read differently by version: 1.45 treats the # line as a comment and drops
    // it, while 1.50 sends the commented password as a value.
    for (const char* version : {"1.45", "1.50"}) {
        sim_->Ctl({"mw", "config", "peltaInfo", "peltaVersionInfo", version});
        // Written afresh for each version because -p edits the file; otherwise the second round
        // would find no password line to send.
        testsupport::WriteFile(ini, text);
        Clear();
        auto r = Run({"config", "-f", ini, "-p"});
        EXPECT_EQ(r.status, 0) << version << r.err << r.out;
        // The checking commands come first, so the last command is the one that applies the
        // section.
        const std::string apply = Execs().back();
        if (std::string(version) == "1.45") {
            EXPECT_EQ(apply, "korvex config -f -g cfgUserAdmin\\ncfgUserAdminUserName=root");
        } else {
            EXPECT_EQ(apply, "korvex config -f -g cfgUserAdmin\\ncfgUserAdminPassword=***\\ncfgUserAdminUserName=root");
        }
        // -p: the password lines are gone, the commented one too.
        EXPECT_EQ(testsupport::ReadFile(ini), "[cfgUserAdmin]\ncfgUserAdminUserName=root\n") << version;
    }
    // The 1.50 round really sends the password, so its absence here shows that the log masks it.
    EXPECT_EQ(testsupport::ReadFile(sim_->stateDir() + "/requests.log").find("=pw"), std::string::npos);
}

// ---- paged logs -------------------------------------------------------------------

TEST_F(RemoteSubcmds, LogReadInPagesOfTen)
{
    Script("korvex getsel -i", 0, "Number of records: 30");
    sim_->Ctl({"mw", "script", "korvex getsel -c*", "record\\r\\n"});
    // 25 records from 3 onward are records 3 to 27, read as 10 from 3, 10 from 13 and 5 from 23.
    // Each page gets the same scripted record, hence three lines of output, with no newline added
    // by the client.
    auto r = Run({"getsel", "-c", "25", "-s", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "record\r\nrecord\r\nrecord\r\n");
    EXPECT_EQ(Execs(), (std::vector<std::string>{"korvex getsel -i", "korvex getsel -c 10 -s 3",
                                                 "korvex getsel -c 10 -s 13", "korvex getsel -c 5 -s 23"}));

    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
        size_t execs;
    };
    // The last column tells how far a command got. Start 31 can be judged only against the Kiv's
    // count of 30, so one query goes out; the option errors are found on the client and send
    // nothing.
    const Case cases[] = {
        {{"getsel", "-s", "31"}, 1, "ERROR: Number of records specified exceeds number of records available.\n", 1},
        {{"getsel", "-i", "-c", "5"}, 2, "ERROR: The syntax of the command specified is not correct.\n", 0},
        {{"getsel", "-d", "-1"}, 2, "ERROR: The syntax of the command specified is not correct.\n", 0},
        {{"getsel", "-c", "0"}, 2, "ERROR: The number of records to display must be greater than zero.\n", 0},
        {{"getsel", "-m", "node-1"}, 2, "ERROR: Invalid -m option. Try --more or refer help for proper usage\n", 0},
        {{"getsel", "-i", "-A"}, 2, "", 2},   // the firmware's own answer to getsel -i -A
    };
    for (const auto& c : cases) {
        Clear();
        r = Run(c.words);
        // The second word labels a failure, so each case needs at least two words.
        EXPECT_EQ(r.status, c.status) << c.words[1];
        EXPECT_EQ(r.err, c.err) << c.words[1];
        EXPECT_EQ(Execs().size(), c.execs) << c.words[1];
    }

    Script("korvex getkivlog -i -m server-2", 0, "Records:12");
    sim_->Ctl({"mw", "script", "korvex getkivlog -c*", "entry\\n"});
    Clear();
    // "Records:12" is understood without a space after the colon. The server given with -m goes
    // into the count query as well as the pages, for the count must belong to the same log; -A
    // goes to the pages only. Twelve entries make pages of 10 and 2.
    r = Run({"getkivlog", "-m", "server-2", "-A"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Execs(), (std::vector<std::string>{"korvex getkivlog -i -m server-2",
                                                 "korvex getkivlog -c 10 -s 1 -A -m server-2",
                                                 "korvex getkivlog -c 2 -s 11 -A -m server-2"}));

    Script("korvex gettracelog -i", 0, "Records: 0");
    r = Run({"gettracelog"});
    // An empty log is not a failure: the message goes to the error output, but the status stays 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "ERROR: There are no records available to display.\n");
    Script("korvex gettracelog -i", 0, "The log is not available");
    r = Run({"gettracelog"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to read the number of records.\n");
    // This count does not fit in 32 bits and must be refused, not cut down to some smaller number.
    Script("korvex gettracelog -i", 0, "Records: 99999999999");
    r = Run({"gettracelog"});
    EXPECT_EQ(r.status, 1);
    // A SEL holds at most 65,535 records: a larger count is refused before any page.
    Script("korvex getsel -i", 0, "Number of records: 4294967295");
    Clear();
    r = Run({"getsel"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to read the number of records.\n");
    // 4294967295 still fits in an unsigned 32-bit integer, so only a check against the log's own
    // maximum can catch it.
    EXPECT_EQ(Execs(), (std::vector<std::string>{"korvex getsel -i"}));
    Script("korvex getsel -i", 0, "Number of records: 65535");
    Clear();
    // The largest count allowed. Starting at the last record keeps the run to the count query and
    // one page.
    EXPECT_EQ(Run({"getsel", "-s", "65535"}).status, 0);
    EXPECT_EQ(Execs().size(), 2u);
}

TEST_F(RemoteSubcmds, MorePausesEveryScreenful)
{
    Script("korvex getsel -i", 0, "Number of records: 30");
    std::string page;
    // Builds twenty lines of 98 characters, each of a different letter from 'b' to 'u', so that a
    // line can be found in the output by its letter alone. All of them come in the answer to one
    // page command: the pauses follow the text shown, not the number of records.
    for (int i = 1; i <= 20; ++i) page += std::string(98, static_cast<char>('a' + i)) + "\\r\\n";
    sim_->Ctl({"mw", "script", "korvex getsel -c*", page + "tail"});
    const std::string line11(98, 'a' + 11), line12(98, 'a' + 12);
    // Sends q as soon as the prompt appears. The pause is expected after the eleventh line; on 80
    // columns a line of 98 characters fills two rows, so eleven of them take 22.
    auto r = RunOnPty(Args({"getsel", "-c", "10", "--more"}), {{"[more]", "q"}});
    EXPECT_EQ(r.status, 0) << r.out;
    size_t more = r.out.find("[more]");
    ASSERT_NE(more, std::string::npos) << r.out;
    EXPECT_LT(r.out.find(line11), more);
    EXPECT_EQ(r.out.find(line12), std::string::npos);

    // Any other key goes on; the text after the last line end is a line too.
    r = RunOnPty(Args({"getsel", "-c", "10", "--more"}), {{"[more]", " "}});
    // One key is enough: after the eleventh line only nine more and "tail" remain, fewer than the
    // first screenful held.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(line12), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("tail\r\n")) << r.out.substr(r.out.size() - 20);
}

// ---- the commands handled on the client --------------------------------------------

TEST_F(RemoteSubcmds, FwupdateSslresetcfgAndKmsTest)
{
    // The client refuses this form by itself, whereas the -g form below is passed to the Kiv
    // unchanged.
    auto r = Run({"fwupdate", "-p", "-u", "-d", "/images"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: The -p option is not currently supported for remote KORVEX and the\noperating system "
                     "being used.\n");
    EXPECT_TRUE(Execs().empty());
    Script("korvex fwupdate -g -u -a 127.0.0.1 -d /images", 0, "Firmware update started");
    r = Run({"fwupdate", "-g", "-u", "-a", "127.0.0.1", "-d", "/images"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Firmware update started\n");
    r = Run({"fwupdate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Subcommand requires parameters\n");

    // The Kiv drops the connection once the reset went out: the expected end.
    const std::string done = "Certificate regenerated successfully and webserver restarted\n";
    // sslresetcfg sends two commands, a query for peltaInfo and then the reset. The first fault
    // lets the query pass and the second drops the connection on the reset, which the log records
    // as an empty command.
    sim_->Ctl({"remote-fault", "add", "exec", "1", "pass"});
    sim_->Ctl({"remote-fault", "add", "exec", "1", "drop"});
    Clear();
    r = Run({"sslresetcfg"});
    // The lost connection still shows in the status, 2, although the success text is printed; when
    // the reset is answered, the status is 0.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, done);
    EXPECT_EQ(Execs(), (std::vector<std::string>{"korvex getconfig -g peltaInfo", ""}));
    Script("korvex sslresetcfg", 0, "");
    r = Run({"sslresetcfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, done);
    // A failure before the reset went out: no success text.
    sim_->Ctl({"remote-fault", "add", "exec", "1", "drop"});
    Clear();
    r = Run({"sslresetcfg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // This time the drop hits the query, so the reset never goes out and success must not be
    // claimed.
    EXPECT_EQ(Execs().size(), 1u);

    Script("korvex testkmsconnectivity -p 1", 0, "KMS reachable");
    r = Run({"testkmsconnectivity", "-p", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "KMS reachable\n");
    // Over the 255 characters of the command: refused, nothing sent.
    Clear();
    // The argument has 241 characters and the words before it 30, which makes 271. Its value is
    // still 1, so nothing but the length can be the reason for the refusal.
    r = Run({"testkmsconnectivity", "-p", std::string(240, '0') + "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Command line too long\n");
    EXPECT_TRUE(Execs().empty());
    r = Run({"testkmsconnectivity"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
}

}  // namespace
