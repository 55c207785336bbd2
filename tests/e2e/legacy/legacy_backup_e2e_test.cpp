// korvex -r getconfig -f and config -f against an older Kiv (TAMB 3, object
// reads and writes): a save names every group, user and value it cannot
// read or hold and writes the rest, and that rest loads back; a load checks
// every value before anything is written, names the line of a file it
// refuses, and -p takes the passwords out of the file however it ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy_cfg_fixture.hpp"
#include "proc.hpp"

using legacytest::Count;
using legacytest::Has;
using legacytest::Kiv;
using legacytest::WriteFile;

namespace {

const std::string kLeftOut = "; it is left out of the file.\n";

TEST(LegacyBackup, SaveNamesWhatItLeavesOutAndTheRestLoadsBack)
{
    Kiv kiv("127.36.2.1");
    testsupport::TempDir dir;
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 3, "admin");
    kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", 4, "ops");
    // A legal value whose line would pass 255 characters; a ';' the reader
    // would cut at; control characters; an answer over 4,096 bytes; a value
    // over 511 characters.
    kiv.Set("cfgRemoteHosts", "cfgRhostsFloppyTftpPath", 0, std::string(240, 'p'));
    kiv.Set("cfgDialupNetworking", "cfgDialupModemInitString", 0, "ATZ;E0");
    kiv.Set("cfgKivTuning", "cfgKivTuneMnConsoleNoDisableKeys", 0, "a\x1b[2Jb");
    kiv.Set("ifcKivManagedNodeOs", "ifcKivMnOsHostname", 0, "h\x01st");
    for (const char* o : {"Privilege", "PageNumericNumber", "PageNumericMessage", "PageAlphaNumber",
                          "PageAlphaProtocol", "PageAlphaCustomMsg", "PageAlphaPagerId", "PageAlphaPassword",
                          "EmailAddress", "EmailCustomMsg", "PageModemInitString"})
        kiv.Set("cfgUserAdmin", std::string("cfgUserAdmin") + o, 4, std::string(400, 'u'));
    kiv.Set("cfgKivSecurity", "cfgKivSecCsrCommonName", 0, std::string(600, 'k'));
    // The older controller refuses two reads (each tried three times).
    kiv.Fault({"legacy.tcp", "status=0c", "3", "obj=14.0.0"});
    kiv.Fault({"legacy.tcp", "status=0c", "3", "obj=8.0.3"});

    const std::string f = dir.file("saved.cfg");
    auto save = kiv.K({"getconfig", "-f", f});
    EXPECT_EQ(save.status, 10) << save.out;   // the first thing left out: a value
    EXPECT_FALSE(Has(save.out, "created successfully")) << save.out;
    for (const std::string named : {
             "The value of object cfgDialupModemInitString in group cfgDialupNetworking cannot be saved unchanged",
             "The value of object cfgRhostsFloppyTftpPath in group cfgRemoteHosts cannot be saved unchanged",
             "The configuration of group cfgUserAdmin index 3 could not be read",
             "The configuration of group cfgUserAdmin index 4 could not be read",
             "The configuration of group cfgSerial could not be read",
             "The value of object cfgKivTuneMnConsoleNoDisableKeys in group cfgKivTuning cannot be saved unchanged",
             "The configuration of group cfgKivSecurity could not be read",
             "The value of object ifcKivMnOsHostname in group ifcKivManagedNodeOs cannot be saved unchanged"})
        EXPECT_TRUE(Has(save.out, named + kLeftOut)) << named << "\n" << save.out;
    const std::string text = testsupport::ReadFile(f);
    EXPECT_EQ(Count(text, "[cfgUserAdmin]\n"), 1u) << text;   // root alone
    for (const char* gone : {"[cfgSerial]", "[cfgKivSecurity]", "cfgRhostsFloppyTftpPath", "cfgDialupModemInitString",
                             "cfgKivTuneMnConsoleNoDisableKeys", "ifcKivMnOsHostname", "\x1b", "\x01"})
        EXPECT_FALSE(Has(text, gone)) << gone;
    for (const char* kept : {"[cfgNetTuning]\ncfgNetTuningNicMtu=1500\n", "cfgRhostsFwUpdatePath=\n",
                             "[ifcKivManagedNodeOs]\nifcKivMnOsOsName=\n", "cfgUserAdminUserName=root\n"})
        EXPECT_TRUE(Has(text, kept)) << kept;

    // What was written loads back whole.
    kiv.Set("cfgNetTuning", "cfgNetTuningNicMtu", 0, "576");
    auto load = kiv.K({"config", "-f", f});
    EXPECT_EQ(load.status, 0) << load.out;
    EXPECT_TRUE(Has(load.out, "Configuration completed\n")) << load.out;
    EXPECT_EQ(kiv.Get("cfgNetTuning", "cfgNetTuningNicMtu"), "1500");
}

TEST(LegacyBackup, LoadChecksEveryValueBeforeWritingAny)
{
    Kiv kiv("127.36.2.2");
    testsupport::TempDir dir;
    const std::string f = dir.file("in.cfg");
    const std::string head = "[cfgSerial]\ncfgSerialBaudRate=9600\n[cfgUserAdmin]\ncfgUserAdminUserName=root\n";
    struct Case {
        std::string tail;   // after the user's name, from line 5 on
        std::string why;
    };
    const Case cases[] = {
        {"cfgUserAdminEmailEnable=maybe\n", "invalid entry, expecting <0 | 1 | TRUE | FALSE>"},
        {"cfgUserAdminNoSuch=1\n", "ERROR - Invalid object name specified \"cfgUserAdminNoSuch\""},
        {"cfgUserAdminPassword=" + std::string(21, 'x') + "\n", "password length exceeds max length allowed [20]"},
        {"cfgUserAdminPageAlphaProtocol=abcd\n", "invalid string length of 4, expected up to 3 characters"},
    };
    for (const Case& c : cases) {
        WriteFile(f, head + c.tail);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"config", "-f", f},
                                                    std::vector<std::string>{"config", "-c", "-f", f}}) {
            auto r = kiv.K(args);
            EXPECT_EQ(r.status, 1004 & 0xFF) << c.tail << r.out;
            EXPECT_TRUE(Has(r.out, c.why)) << c.tail << r.out;
            EXPECT_TRUE(Has(r.out, "Problem exists on line 5 of config file\n")) << c.tail << r.out;
        }
    }
    EXPECT_EQ(kiv.Get("cfgSerial", "cfgSerialBaudRate"), "115200");
    EXPECT_EQ(kiv.ObjectFrames("14.2.0"), 0u);

    // A line the reader cannot take is named.
    WriteFile(f, head + "cfgUserAdminEmailAddress=" + std::string(240, 'e') + "\n");
    auto wide = kiv.K({"config", "-f", f});
    EXPECT_EQ(wide.status, 1000 & 0xFF) << wide.out;
    EXPECT_EQ(wide.out, "Line 5 of file " + f +
                            " is longer than 255 characters or holds a NUL byte; the file was not loaded.\n");
    EXPECT_EQ(kiv.Get("cfgSerial", "cfgSerialBaudRate"), "115200");
}

TEST(LegacyBackup, PasswordLinesLeaveTheFileHoweverTheLoadEnds)
{
    Kiv kiv("127.36.2.3");
    testsupport::TempDir dir;
    const std::string f = dir.file("users.cfg");
    const std::string body = "[cfgUserAdmin]\ncfgUserAdminUserName=root\ncfgUserAdminPassword=newpw\n"
                             "[cfgKivTuning]\ncfgKivTuneGenericFtpPasswd=ftp\ncfgKivTuneHostVncPort=5900\n";
    const std::string without = "[cfgUserAdmin]\ncfgUserAdminUserName=root\n[cfgKivTuning]\ncfgKivTuneHostVncPort=5900\n";
    // A refused write after the password went.
    WriteFile(f, body);
    kiv.Fault({"legacy.tcp", "status=31", "1", "obj=16.5.0"});
    auto refused = kiv.K({"config", "-f", f, "-p"});
    EXPECT_EQ(refused.status, 0x31) << refused.out;
    EXPECT_FALSE(Has(refused.out, "Configuration completed")) << refused.out;
    EXPECT_EQ(testsupport::ReadFile(f), without);
    // Refused by the check: nothing written, the passwords gone all the same.
    WriteFile(f, body + "cfgKivTuneHostVncPort=none\n");
    auto invalid = kiv.K({"config", "-f", f, "-p"});
    EXPECT_EQ(invalid.status, 1004 & 0xFF) << invalid.out;
    EXPECT_TRUE(Has(invalid.out, "Problem exists on line 7 of config file\n")) << invalid.out;
    EXPECT_EQ(testsupport::ReadFile(f), without + "cfgKivTuneHostVncPort=none\n");
    EXPECT_EQ(kiv.Get("cfgKivTuning", "cfgKivTuneGenericFtpPasswd"), "ftp");   // the earlier run's
}

}  // namespace
