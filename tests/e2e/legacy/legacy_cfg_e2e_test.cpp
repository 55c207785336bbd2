// korvex -r getconfig and config against an older Kiv (kivsimd's legacy
// face): groups by object and by file, on a TAMB 3 (object reads and
// writes) and a TAMB 4 (getoid / setoid), their refusals, secrets and
// files, and a configuration saved, loaded and saved again.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "legacy_cfg_fixture.hpp"
#include "proc.hpp"
#include "pty.hpp"

using legacytest::Has;
using legacytest::Hex;
using legacytest::Kiv;
using legacytest::Cat;
using legacytest::Count;
using legacytest::Entries;
using legacytest::WriteFile;
using testsupport::RunResult;

namespace {

// The order counts: GroupsListsAndRefusals joins these names, one to a line, and compares them
// with the whole output of getconfig -h. The object addresses used further down fit the same order
// counted from 1, as with 4.2.0 for cfgNicEnable in cfgLanNetworking and 8.3.3 for a user in
// cfgUserAdmin. A new group has to go in at its listed place, not at the end for convenience.
const char* const kGroups[] = {"peltaInfo",        "mngKivControl",        "cfgMonitor",   "cfgLanNetworking",
                               "cfgCurrentLanNetworking", "cfgDialupNetworking", "cfgRemoteHosts", "cfgUserAdmin",
                               "cfgTraps",         "cfgDemandDial",        "cfgDialinUsers", "cfgSessionManagement",
                               "cfgSerial",        "cfgNetTuning",         "cfgOobSnmp",   "cfgKivTuning",
                               "ifcKivManagedNodeOs", "cfgKivSecurity"};

// ---- getconfig by group ---------------------------------------------------------------

TEST(LegacyGetconfig, GroupsListsAndRefusals)
{
    // Every test in this file starts its own simulation on its own loopback address, so tests that
    // run at the same time share neither a listening port nor a request log.
    Kiv kiv("127.36.1.1");
    std::string names;
    for (const char* g : kGroups) names += std::string(g) + "\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // Status and text are both compared whole. Indexes 0 and 17 sit just outside the range 1-16 on
    // either side. The statuses belong to getconfig alone: a missing index is 12 and an unknown
    // group 40 here, while config answers 13 and 11 for the same mistakes.
    const Case cases[] = {
        {{"-g", "cfgUserAdmin"}, 12, "ERROR: -i <index> required for indexed group set\n"},
        {{"-g", "mngKivControl"}, 0, "Specified group has no viewable objects\n"},
        {{"-g", "peltaInfo"}, 0,
         "# peltaType=3\n# peltaProductInfo=TAMB III\n# peltaDescriptionInfo=Kiv remote access card\n"
         "# peltaVersionInfo=3.20\npeltaName=name=TAMB 3\n# idPcmciaInfo=\n"},
        {{"-g", "cfgCurrentLanNetworking"}, 0,
         "# cfgNicCurrentIpAddress=192.168.20.120\n# cfgNicCurrentNetmask=255.255.255.0\n"
         "# cfgNicCurremtGateway=192.168.20.1\n# cfgNicCurrentDhcpWasUsed=\n"},
        {{"-h"}, 0, names},
        {{"-g", "cfgTraps", "-i", "17"}, 7, "ERROR: index must be between 1-16\n"},
        {{"-g", "cfgTraps", "-i", "0"}, 7, "ERROR: index must be between 1-16\n"},
        {{"-g", "nosuch"}, 40, "ERROR: group \"nosuch\" is not found\n"},
        {{"-u", "zz"}, 23, "ERROR: username \"zz\" is not found\n"},
    };
    for (const Case& c : cases) {
        auto r = kiv.K(Cat("getconfig", c.args));
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.out;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    // Usage: no option, -i alone, -f with -g, -u with -g.
    for (auto args : std::vector<std::vector<std::string>>{
             {"getconfig"}, {"getconfig", "-i", "2"}, {"getconfig", "-f", "x", "-g", "cfgSerial"},
             {"getconfig", "-u", "root", "-g", "cfgSerial"}}) {
        auto r = kiv.K(args);
        EXPECT_EQ(r.status, 9) << args.size();
        // Just the first usage line is looked for, so the rest of the usage text can change
        // without touching this test.
        EXPECT_TRUE(Has(r.out, "korvex getconfig [-f<filename>]")) << r.out;
    }
}

TEST(LegacyGetconfig, UserSearchAndSecretsNeverShown)
{
    // Every planted secret contains the word "secret", so that one search over the collected
    // output finds a leak from any of the groups. Index 0 is what the fixture passes for groups
    // without instances, such as cfgKivTuning.
    Kiv kiv("127.36.1.2");
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 2, "bob");
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 3, "admin");
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 4, "adm2");
    kiv.Set("cfgUserAdmin", "cfgUserAdminPageAlphaPassword", 3, "alpha-secret");
    kiv.Set("cfgDemandDial", "cfgDemandDialIpAddr", 1, "10.0.0.1");
    kiv.Set("cfgDemandDial", "cfgDemandDialPppPassword", 1, "ppp-secret");
    kiv.Set("cfgDialinUsers", "cfgDialinUsrPppUserName", 1, "dial");
    kiv.Set("cfgDialinUsers", "cfgDialinUsrPppUserPassword", 1, "dialin-secret");
    kiv.Set("cfgKivTuning", "cfgKivTuneGenericFtpPasswd", 0, "ftp-secret");

    auto ad = kiv.K({"getconfig", "-u", "ad"});
    EXPECT_EQ(ad.status, 0) << ad.out;
    // The text "ad" begins both admin (3) and adm2 (4), and bob (2) does not match. The lower
    // instance has to appear in the output; the test does not check whether the other one is left
    // out.
    EXPECT_TRUE(Has(ad.out, "# cfgUserAdminIndex=3\ncfgUserAdminUserName=admin\n")) << ad.out;
    std::string shown = ad.out;
    for (auto args : std::vector<std::vector<std::string>>{{"-g", "cfgDemandDial", "-i", "1"},
                                                           {"-g", "cfgDialinUsers", "-i", "1"},
                                                           {"-g", "cfgKivTuning"}}) {
        auto r = kiv.K(Cat("getconfig", args));
        EXPECT_EQ(r.status, 0) << r.out;
        shown += r.out;
    }
    // These two lines prove that the groups were really printed. Without them the absence checks
    // that follow would also pass on empty output.
    EXPECT_TRUE(Has(shown, "cfgDemandDialIpAddr=10.0.0.1\n")) << shown;
    EXPECT_TRUE(Has(shown, "cfgKivTuneGenericFtpUser=kivftp\n")) << shown;
    for (const char* hidden : {"secret", "Password", "Passwd="}) EXPECT_FALSE(Has(shown, hidden)) << hidden;
    // Nor does the request log carry them.
    std::string log = kiv.sim().LogText();
    // The request log holds what was sent as hex digits, so a search for the plain text would find
    // nothing even if the secret were there. That is why each one is converted first.
    for (const char* s : {"ppp-secret", "dialin-secret", "ftp-secret", "alpha-secret"})
        EXPECT_FALSE(Has(log, Hex(s))) << s;
}

// ---- getconfig -f ------------------------------------------------------------------------

TEST(LegacyGetconfigFile, SavedLoadedAndSavedAgain)
{
    Kiv kiv("127.36.1.3");
    testsupport::TempDir dir;
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 3, "admin");
    // Set goes to the simulation directly and not through korvex, so these 32 digits are stored as
    // given and are not hashed again. The test later expects exactly this value back after the
    // load.
    kiv.Set("cfgUserAdmin", "cfgUserAdminPassword", 3, "0123456789ABCDEF0123456789ABCDEF");
    kiv.Set("cfgDemandDial", "cfgDemandDialIpAddr", 2, "10.0.0.2");
    kiv.Set("cfgDemandDial", "cfgDemandDialPppPassword", 2, "ppp-secret");
    kiv.Set("cfgKivTuning", "cfgKivTuneGenericFtpPasswd", 0, "ftp-secret");
    kiv.Set("cfgSerial", "cfgSerialConsoleCommand", 0, "console cmd");
    std::string f = dir.file("saved.cfg");

    auto save = kiv.K({"getconfig", "-f", f});
    EXPECT_EQ(save.status, 0) << save.out;
    EXPECT_TRUE(Has(save.out, "Generating configuration file, please wait...\n")) << save.out;
    EXPECT_TRUE(Has(save.out, "Configuration file created successfully\n")) << save.out;
    // In a pipe neither the "[group]" progress nor its wipes.
    EXPECT_FALSE(Has(save.out, "\r")) << save.out;
    std::string text = testsupport::ReadFile(f);
    EXPECT_EQ(Count(text, "[cfgUserAdmin]\n"), 2u) << text;   // root (1) and admin (3)
    EXPECT_EQ(Count(text, "#cfgUserAdminPassword=\n"), 2u);
    // A section is written for each instance in use: one for cfgDemandDial, where just instance 2
    // was set, and none for cfgTraps, where nothing was set.
    EXPECT_EQ(Count(text, "[cfgDemandDial]\n"), 1u);
    EXPECT_EQ(Count(text, "[cfgTraps]\n"), 0u);
    // A leading # turns a line into a comment for the later load. Secrets keep their name but lose
    // their value, so loading the file cannot blank a password. peltaType is read-only, and
    // without the # the load would be refused, as NoFreeInstanceAndValidationFirst shows for that
    // very object.
    for (const char* line : {"#cfgDemandDialPppPassword=\n", "#cfgKivTuneGenericFtpPasswd=\n",
                             "#cfgUserAdminPageAlphaPassword=\n", "#peltaType=3\n", "cfgUserAdminUserName=admin\n",
                             "cfgSerialConsoleCommand=console cmd\n"})
        EXPECT_TRUE(Has(text, line)) << line;
    EXPECT_FALSE(Has(text, "secret"));
    // The stored user password does not contain the word "secret", so it needs a search of its
    // own.
    EXPECT_FALSE(Has(text, "0123456789ABCDEF"));
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Loaded back: every object written, the existing users kept in place.
    kiv.Set("cfgSerial", "cfgSerialConsoleCommand", 0, "changed");
    auto load = kiv.K({"config", "-f", f});
    EXPECT_EQ(load.status, 0) << load.out;
    EXPECT_TRUE(Has(load.out, "Configuration completed\n"));
    EXPECT_FALSE(Has(load.out, "\r") || Has(load.out, "Validating") || Has(load.out, "Configuring: ")) << load.out;
    // The value was set to "changed" after the save, so reading "console cmd" here proves that the
    // load wrote it and did not just leave an old value standing.
    EXPECT_EQ(kiv.Get("cfgSerial", "cfgSerialConsoleCommand"), "console cmd");
    // The file carries this object just as a commented line without a value, so the load must
    // leave the stored password alone.
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminPassword", 3), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(kiv.ObjectFrames("8.3.3"), 1u);   // the key read of the save, never a write

    std::string g = dir.file("again.cfg");
    auto again = kiv.K({"getconfig", "-f", g});
    EXPECT_EQ(again.status, 0) << again.out;
    // The second save goes to a new name and must equal the first byte for byte. Any value lost,
    // reordered or altered on the way through save and load shows up here.
    EXPECT_EQ(testsupport::ReadFile(g), text);
    // The two entries are saved.cfg and again.cfg. A temporary file left behind by either save
    // would make a third. Entries skips names that begin with a dot, so such a file would not be
    // counted.
    EXPECT_EQ(Entries(dir.path()).size(), 2u);

    // On a terminal each group shows in place, wiped by the next.
    testsupport::PtySession pty(
        {testsupport::BinPath("korvex"), "-r", kiv.addr(), "-u", "root", "-p", "pw", "getconfig", "-f", g});
    EXPECT_EQ(pty.Wait(std::chrono::seconds(120)), 0);
    // Return to the first column, overwrite with 79 blanks, return again. The blanks stay within
    // an 80-column row, so the wipe does not run over into the next line.
    const std::string wipe = "\r" + std::string(79, ' ') + "\r";
    // Three pieces in a row: the wipe of the group before, the progress text for cfgSerial
    // starting with its own return, and the wipe that removes it again.
    EXPECT_TRUE(Has(pty.Out(), wipe + "\r[cfgSerial]" + wipe)) << pty.Out();
    // The terminal turns each line feed into a return and a line feed, hence \r\n here where the
    // piped run above has a bare \n.
    EXPECT_TRUE(Has(pty.Out(), "Configuration file created successfully\r\n")) << pty.Out();
    EXPECT_EQ(testsupport::ReadFile(g), text);
}

TEST(LegacyGetconfigFile, FailedSaveKeepsTheEarlierFile)
{
    Kiv kiv("127.36.1.4");
    testsupport::TempDir dir;
    std::string f = dir.file("saved.cfg");
    WriteFile(f, "earlier\n");
    // The file system refuses every byte (the size limit's signal ignored).
    auto r = kiv.K({"getconfig", "-f", f}, "trap '' XFSZ; ulimit -f 0");
    // An ignored signal stays ignored across exec, so korvex gets an error from its write instead
    // of being ended by XFSZ. The limit is set in the shell that becomes korvex and does not reach
    // the simulation, which is already running.
    EXPECT_EQ(r.status, 11) << r.out;
    EXPECT_TRUE(Has(r.out, "ERROR saving INI file!, status = 11\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "created successfully"));
    EXPECT_EQ(testsupport::ReadFile(f), "earlier\n");
    // Comparing the whole listing also shows that the failed save left no partly written file
    // beside the old one.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"saved.cfg"});

    // A link is never replaced, nor what it points to.
    std::string link = dir.file("link.cfg");
    ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
    auto viaLink = kiv.K({"getconfig", "-f", link});
    EXPECT_NE(viaLink.status, 0);
    EXPECT_EQ(testsupport::ReadFile(f), "earlier\n");

    // A refused read of a user's key object ends the save with its status,
    // and says that nothing was written.
    kiv.Fault({"legacy.tcp", "status=0c", "1", "obj=8.3.1"});
    // The fault's status is written in hex, so 0c comes out as exit status 12. The object 8.3.1
    // belongs to instance 1, the root user that the fixture's constructor adds, so a save meets it
    // without further setup.
    auto refused = kiv.K({"getconfig", "-f", f});
    EXPECT_EQ(refused.status, 12) << refused.out;
    EXPECT_TRUE(Has(refused.out, "No configuration file was written to " + f + ".\n")) << refused.out;
    EXPECT_EQ(testsupport::ReadFile(f), "earlier\n");
    // The two entries are saved.cfg and the link made above, so the refused save added nothing.
    EXPECT_EQ(Entries(dir.path()).size(), 2u);
}

// ---- config by object ---------------------------------------------------------------------

TEST(LegacyConfig, ObjectChecksAndWrites)
{
    Kiv kiv("127.36.1.5");
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 2, "bob");
    kiv.Set("cfgTraps", "cfgTrapsDestIpAddr", 1, "10.1.1.1");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminPassword", std::string(21, 'x')}, 6,
         "ERROR: password length exceeds max length allowed [20]\n"},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "1.2.3"}, 33,
         "korvex config: ERROR: invalid IP field, expecting dotted decimal, a.b.c.d format\n\n"},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "1.2.3.256"}, 33,
         "korvex config: ERROR: invalid IP field, expecting dotted decimal format range of 0-255\n\n"},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicEnable", "yes"}, 33,
         "korvex config: ERROR: invalid entry, expecting <0 | 1 | TRUE | FALSE>\n\n"},
        {{"-g", "cfgMonitor", "-o", "cfgMonitorBatteryRule", "256"}, 33,
         "korvex config: ERROR: invalid integer \"256\", only 8 bit, 0-255 is allowed\n\n"},
        {{"-g", "cfgOobSnmp", "-o", "cfgOobSnmpAgentEnable", "0"}, 0, "Object value successfully modified\n"},
        {{"-g", "cfgCurrentLanNetworking", "-o", "cfgNicCurrentIpAddress", "1.2.3.4"}, 36,
         "ERROR: cannot write to a read only object\n"},
        {{"-g", "cfgLanNetworking", "-o", "nosuch", "1"}, 14, "ERROR: specified object name \"nosuch\" is not valid\n"},
        {{"-g", "nosuch", "-o", "x", "1"}, 11, "ERROR: group \"nosuch\" is not found\n"},
        {{"-g", "cfgTraps", "-o", "cfgTrapsEnable", "1"}, 13, "ERROR: -i <index> required for indexed group set\n"},
    };
    for (const Case& c : cases) {
        auto r = kiv.K(Cat("config", c.args));
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.out;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
    // The address is still the one the simulation started with, so neither of the two refused
    // addresses was written.
    EXPECT_EQ(kiv.Get("cfgLanNetworking", "cfgNicIpAddress"), "192.168.20.120");

    // A password goes as its MD5 digest, never shown in the request log.
    auto pw = kiv.K({"config", "-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminPassword", "abc"});
    EXPECT_EQ(pw.status, 0) << pw.out;
    EXPECT_EQ(pw.out, "Object value successfully modified\n");
    // This is the MD5 digest of "abc" in upper-case hex. The search of the log that follows looks
    // for the digest and not for "abc", because the digest is what travels.
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminPassword", 2), "90DAD17FCFF9DC007EECF3757E79146E");
    EXPECT_FALSE(Has(kiv.sim().LogText(), Hex("90DAD17FCFF9DC007EECF3757E79146E")));
    auto twenty = kiv.K({"config", "-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminPassword",
                         std::string(20, 'x')});
    // Twenty characters is the longest password taken, the other side of the 21 refused in the
    // table. Checking for 32 digits is enough to show that a digest was stored and not the twenty
    // characters.
    EXPECT_EQ(twenty.status, 0) << twenty.out;
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminPassword", 2).size(), 32u);

    // An empty trap address clears it, unchecked.
    auto clear = kiv.K({"config", "-g", "cfgTraps", "-i", "1", "-o", "cfgTrapsDestIpAddr", ""});
    EXPECT_EQ(clear.status, 0) << clear.out;
    EXPECT_EQ(kiv.Get("cfgTraps", "cfgTrapsDestIpAddr", 1), "");

    // A refused read of the group: its status, nothing written.
    kiv.Fault({"legacy.tcp", "status=0c", "1", "obj=4.0.0"});
    auto refused = kiv.K({"config", "-g", "cfgLanNetworking", "-o", "cfgNicEnable", "0"});
    EXPECT_EQ(refused.status, 12) << refused.out;
    // The count covers the whole test so far. It therefore also shows that the value "yes",
    // refused in the table, never led to a frame for this object.
    EXPECT_EQ(kiv.ObjectFrames("4.2.0"), 0u);
    EXPECT_EQ(kiv.Get("cfgLanNetworking", "cfgNicEnable"), "1");

    // A refused write: its status, never 0.
    kiv.Fault({"legacy.tcp", "status=31", "1", "obj=4.2.0"});
    auto write = kiv.K({"config", "-g", "cfgLanNetworking", "-o", "cfgNicEnable", "0"});
    // The fault's status 31 is hex as well, so the exit status is 0x31, which is 49 in decimal.
    EXPECT_EQ(write.status, 0x31) << write.out;
    EXPECT_FALSE(Has(write.out, "successfully"));

    // Usage errors.
    for (auto args : std::vector<std::vector<std::string>>{
             {"config"}, {"config", "-g", "cfgSerial", "x"}, {"config", "-p", "-g", "cfgSerial", "-o", "a", "b"},
             {"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"}}) {
        // The last two lines fail for different reasons: -p goes with -f and not with a single
        // object, and cfgSerialBaudRate is given without a value.
        auto r = kiv.K(args);
        EXPECT_EQ(r.status, 9) << args.size();
    }
}

// ---- config -f ------------------------------------------------------------------------------

TEST(LegacyConfigFile, InstancesRefusalsAndPasswordRemoval)
{
    Kiv kiv("127.36.1.6");
    testsupport::TempDir dir;
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 3, "carol");
    std::string f = dir.file("users.cfg");
    // carol already exists as instance 3 and dave does not exist yet, so one file covers both ways
    // of finding an instance. Its three secret lines are the user password, the pager password and
    // the FTP password; the blank and comment lines are there to show that the rewrite keeps them.
    const std::string body =
        "# users\n"
        "[cfgUserAdmin]\n"
        "cfgUserAdminUserName=carol\n"
        "cfgUserAdminPassword=newpw\n"
        "cfgUserAdminPrivilege=0x1\n"
        "\n"
        "[cfgUserAdmin]\n"
        "cfgUserAdminUserName=dave\n"
        "cfgUserAdminPageAlphaPassword=alpha\n"
        "\n"
        "[cfgKivTuning]\n"
        "cfgKivTuneGenericFtpUser=up\n"
        "cfgKivTuneGenericFtpPasswd=ftp\n";
    WriteFile(f, body);
    auto r = kiv.K({"config", "-f", f, "-p"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "Configuration completed\n")) << r.out;
    // carol kept instance 3 (her name not written again); dave took the first free one.
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminPrivilege", 3), "0x1");
    // ObjectFrames counts reads and writes alike, so 0 means that no frame at all named this
    // object during the load.
    EXPECT_EQ(kiv.ObjectFrames("8.3.3"), 0u);
    // Instance 1 is root and 3 is carol, which leaves 2 as the lowest free one.
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminUserName", 2), "dave");
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminPageAlphaPassword", 2), "alpha");
    // This password and the pager password are stored as they stand in the file. Of the three
    // secrets, just cfgUserAdminPassword is turned into a digest.
    EXPECT_EQ(kiv.Get("cfgKivTuning", "cfgKivTuneGenericFtpPasswd"), "ftp");
    // MD5("newpw")
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminPassword", 3), "28E23833DCB2ABA4074ED65CB33BDED0");
    // Exactly the three secret lines went, the rest stayed byte for byte.
    EXPECT_EQ(testsupport::ReadFile(f),
              "# users\n[cfgUserAdmin]\ncfgUserAdminUserName=carol\ncfgUserAdminPrivilege=0x1\n\n[cfgUserAdmin]\n"
              "cfgUserAdminUserName=dave\n\n[cfgKivTuning]\ncfgKivTuneGenericFtpUser=up\n");
    EXPECT_EQ(Entries(dir.path()).size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // WriteFile asks for no particular mode when it creates the file, so the check is on the file
    // as korvex leaves it after taking the secrets out.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A failed removal leaves the file as it was, and no temporary file.
    std::string padded;
    // Each line is 63 bytes, so twelve make 756. Without them the 162 bytes left after the removal
    // would fit into the single 512-byte block that ulimit -f 1 allows, and the removal would
    // succeed instead of failing.
    for (int i = 0; i < 12; ++i) padded += "# " + std::string(60, '-') + "\n";
    padded += body;
    WriteFile(f, padded);
    auto failed = kiv.K({"config", "-f", f, "-p"}, "trap '' XFSZ; ulimit -f 1");
    EXPECT_EQ(failed.status, 255) << failed.out;
    EXPECT_FALSE(Has(failed.out, "Configuration completed"));
    EXPECT_EQ(testsupport::ReadFile(f), padded);
    EXPECT_EQ(Entries(dir.path()).size(), 1u);

    // A refused write ends the run with its status.
    kiv.Fault({"legacy.tcp", "status=31", "1", "obj=16.6.0"});
    // Run without -p, on the padded file that still holds its secret lines, so the one thing that
    // can fail here is the write the fault refuses.
    auto refused = kiv.K({"config", "-f", f});
    EXPECT_EQ(refused.status, 0x31) << refused.out;
    EXPECT_FALSE(Has(refused.out, "Configuration completed"));
}

TEST(LegacyConfigFile, NoFreeInstanceAndValidationFirst)
{
    Kiv kiv("127.36.1.7");
    testsupport::TempDir dir;
    // Instances 2 to 16 get the names u2 to u16. Together with root in 1 all sixteen are taken, so
    // the new user in the file finds no place.
    for (int i = 2; i <= 16; ++i) kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", i, std::string(1, 'u').append(std::to_string(i)));
    std::string f = dir.file("full.cfg");
    // cfgSerial stands before the user section on purpose: its new baud rate shows how far the
    // load came before it ran out of instances.
    WriteFile(f, "[cfgSerial]\ncfgSerialBaudRate=9600\n[cfgUserAdmin]\ncfgUserAdminUserName=newuser\n");
    auto full = kiv.K({"config", "-f", f});
    // An exit status keeps just the low eight bits, so 1006 arrives as 238. In the same way 1004
    // arrives as 236 and 1000 as 232 below.
    EXPECT_EQ(full.status, 1006 & 0xFF) << full.out;
    EXPECT_EQ(kiv.Get("cfgSerial", "cfgSerialBaudRate"), "9600");   // the setting pass had begun

    // A bad value anywhere: nothing written at all.
    WriteFile(f, "[cfgSerial]\ncfgSerialBaudRate=19200\n[cfgLanNetworking]\ncfgNicEnable=maybe\n");
    auto bad = kiv.K({"config", "-f", f});
    EXPECT_EQ(bad.status, 1004 & 0xFF) << bad.out;
    EXPECT_TRUE(Has(bad.out, "Problem exists on line 4 of config file\n")) << bad.out;
    EXPECT_EQ(kiv.Get("cfgSerial", "cfgSerialBaudRate"), "9600");
    auto checked = kiv.K({"config", "-c", "-f", f});
    EXPECT_EQ(checked.status, 1004 & 0xFF);

    // A read-only object is refused by the check, as config -g -o refuses it.
    WriteFile(f, "[peltaInfo]\npeltaType=7\n");
    auto ro = kiv.K({"config", "-f", f});
    EXPECT_EQ(ro.status, 1004 & 0xFF) << ro.out;
    EXPECT_TRUE(Has(ro.out, "Problem exists on line 2 of config file\n")) << ro.out;
    EXPECT_EQ(kiv.Get("peltaInfo", "peltaType"), "3");
    auto missing = kiv.K({"config", "-f", dir.file("none.cfg")});
    EXPECT_EQ(missing.status, 1000 & 0xFF);
    EXPECT_TRUE(Has(missing.out, "Unable to open specified file: ")) << missing.out;
}

// ---- a TAMB 4 ---------------------------------------------------------------------------------

TEST(LegacyConfigTamb4, GetoidSetoidAndEscapes)
{
    Kiv kiv("127.36.1.8");
    // Sets the card type object to 5, which makes korvex treat the Kiv as a TAMB 4. It has to come
    // before the first korvex run, since the commands sent depend on it.
    kiv.Type("5");
    auto list = kiv.K({"getconfig", "-h"});
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(Has(list.out, "\nAvailable KIV Configuration Groups:\n\npeltaInfo\n")) << list.out;
    // On this card the list of groups is asked of the firmware, whereas the TAMB 3 list at the top
    // of this file is compared without the heading seen here.
    EXPECT_TRUE(kiv.Sent("getoid -t"));
    auto lan = kiv.K({"getconfig", "-g", "cfgLanNetworking"});
    EXPECT_EQ(lan.status, 0);
    EXPECT_TRUE(Has(lan.out, "cfgNicEnable=1\n")) << lan.out;
    EXPECT_FALSE(Has(lan.out, "Capabilities"));
    EXPECT_TRUE(kiv.Sent("getoid -g cfgLanNetworking"));

    const std::string obj = "cfgKivSecCsrCommonName";
    auto quote = kiv.K({"config", "-g", "cfgKivSecurity", "-o", obj, "a\"b"});
    EXPECT_EQ(quote.status, 0) << quote.out;
    // The value a"b is sent in quotes with a backslash before its own quote. Sent wants the whole
    // command up to its closing zero byte, so a missing escape or an extra word fails. Reading the
    // object back then shows that the firmware side undid the escape.
    EXPECT_TRUE(kiv.Sent("setoid -g cfgKivSecurity -o " + obj + " \"a\\\"b\""));
    EXPECT_EQ(kiv.Get("cfgKivSecurity", obj), "a\"b");
    auto slash = kiv.K({"config", "-g", "cfgKivSecurity", "-o", obj, "a\\b"});
    EXPECT_EQ(slash.status, 0) << slash.out;
    // A backslash is doubled for the same reason: sent alone, it would be taken as the start of an
    // escape and change the stored value.
    EXPECT_TRUE(kiv.Sent("setoid -g cfgKivSecurity -o " + obj + " \"a\\\\b\""));
    EXPECT_EQ(kiv.Get("cfgKivSecurity", obj), "a\\b");
    auto user = kiv.K({"config", "-g", "cfgUserAdmin", "-i", "1", "-o", "cfgUserAdminEmailAddress", "it's"});
    EXPECT_EQ(user.status, 0) << user.out;
    EXPECT_TRUE(kiv.Sent("setoid -g cfgUserAdmin -i 1 -o cfgUserAdminEmailAddress \"it\\'s\""));

    // The file check sends the same escaped text.
    testsupport::TempDir dir;
    std::string f = dir.file("sec.cfg");
    WriteFile(f, "[cfgKivSecurity]\n" + obj + "=c\"d\n");
    auto file = kiv.K({"config", "-f", f});
    EXPECT_EQ(file.status, 0) << file.out;
    // The -c form is the check made before anything is set. The Get that follows shows that the
    // real write came after it with the same value.
    EXPECT_TRUE(kiv.Sent("setoid -c -g cfgKivSecurity -o " + obj + " \"c\\\"d\""));
    EXPECT_EQ(kiv.Get("cfgKivSecurity", obj), "c\"d");

    // A line feed could end the field: refused, nothing sent.
    size_t frames = kiv.sim().Log("tcp").size();
    auto lf = kiv.K({"config", "-g", "cfgKivSecurity", "-o", obj, "a\nb"});
    EXPECT_EQ(lf.status, 33) << lf.out;
    EXPECT_EQ(lf.out, "korvex config: ERROR: The specified object value is not valid.\n\n");
    size_t setoids = 0;
    auto lines = kiv.sim().Log("tcp");
    for (size_t i = frames; i < lines.size(); ++i) setoids += Has(lines[i], Hex("setoid")) ? 1 : 0;
    EXPECT_EQ(setoids, 0u);

    // A group or object name is one word of the line: a name with a blank
    // cannot carry another option, and nothing is sent for it.
    frames = kiv.sim().Log("tcp").size();
    // The blank in the group name would turn the write into a mere check with -c, and the one in
    // the object name below would move it to another group with a second -g.
    auto group = kiv.K({"config", "-g", "cfgKivSecurity -c", "-o", obj, "x"});
    EXPECT_NE(group.status, 0) << group.out;
    auto object = kiv.K({"config", "-g", "cfgKivSecurity", "-o", obj + " -g cfgUserAdmin", "x"});
    EXPECT_NE(object.status, 0) << object.out;
    lines = kiv.sim().Log("tcp");
    setoids = 0;
    for (size_t i = frames; i < lines.size(); ++i) setoids += Has(lines[i], Hex("setoid")) ? 1 : 0;
    EXPECT_EQ(setoids, 0u);

    // A password through setoid is logged as ***.
    auto pw = kiv.K({"config", "-g", "cfgUserAdmin", "-i", "1", "-o", "cfgUserAdminPassword", "abc"});
    EXPECT_EQ(pw.status, 0) << pw.out;
    EXPECT_EQ(kiv.Get("cfgUserAdmin", "cfgUserAdminPassword", 1), "90DAD17FCFF9DC007EECF3757E79146E");
    EXPECT_FALSE(Has(kiv.sim().LogText(), Hex("90DAD17FCFF9DC007EECF3757E79146E")));
}

}  // namespace
