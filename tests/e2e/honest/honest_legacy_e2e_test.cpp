// korvex -r against an older Kiv (kivsimd's legacy TCP face): config -f F -p
// fails with a message naming F when the password lines stay in F, and a
// load that stops in its setting pass says why and what it had applied.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "legacy_cfg_fixture.hpp"
#include "readonly_folder.hpp"

using legacytest::Kiv;
using legacytest::WriteFile;

namespace {

TEST(HonestLegacy, PasswordLinesLeftInTheFileFailTheLoad)
{
    if (geteuid() != 0) GTEST_SKIP() << "the read-only folder needs the superuser";
    Kiv kiv("127.36.9.1");
    testsupport::TempDir dir;
    const std::string body = "[cfgUserAdmin]\ncfgUserAdminUserName=carol\ncfgUserAdminPassword=newpw\n";
    const std::string target = dir.file("real.cfg"), link = dir.file("link.cfg");
    WriteFile(target, body);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string ro = dir.file("ro");
    honesttest::ReadOnlyFolder folder(ro, "locked.cfg", body);
    ASSERT_TRUE(folder.ready()) << "mount namespace";
    const std::string locked = ro + "/locked.cfg";
    struct Case {
        std::string file, message;
    } cases[] = {
        {link, "The password lines of " + link + " were not removed: it is a symbolic link, which is not written "
               "through.\n"},
        {locked, "Unable to open file for writing: " + locked + "; its password lines were not removed.\n"},
    };
    for (const Case& c : cases) {
        auto r = kiv.K({"config", "-f", c.file, "-p"});
        EXPECT_EQ(r.status, 255) << c.file << "\n" << r.out << r.err;
        EXPECT_TRUE(legacytest::Has(r.out + r.err, c.message)) << r.out << r.err;
        EXPECT_FALSE(legacytest::Has(r.out + r.err, "Configuration completed")) << r.out;
        EXPECT_EQ(testsupport::ReadFile(c.file), body);
        EXPECT_EQ(legacytest::Entries(ro).size(), 1u);
    }
    auto r = kiv.K({"config", "-f", target, "-p"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(testsupport::ReadFile(target), "[cfgUserAdmin]\ncfgUserAdminUserName=carol\n");
}

// Every user slot taken: the load stops at the user section with 1006 (exit
// 238), saying the user table is full and naming what it had applied.
TEST(HonestLegacy, ALoadThatStopsSaysWhyAndWhatItApplied)
{
    Kiv kiv("127.36.9.2");
    testsupport::TempDir dir;
    for (int i = 2; i <= 16; ++i) kiv.Set("cfgUserAdmin", "cfgUserAdminUserName", i, "u" + std::to_string(i));
    const std::string f = dir.file("full.cfg");
    WriteFile(f, "[cfgSerial]\ncfgSerialBaudRate=9600\n\n[cfgUserAdmin]\ncfgUserAdminUserName=newuser\n");
    auto full = kiv.K({"config", "-f", f});
    EXPECT_EQ(full.status, 1006 & 0xFF) << full.out;
    EXPECT_TRUE(legacytest::Has(full.out + full.err,
                                "ERROR: Section [cfgUserAdmin] at line 4 was not applied: the user table is full (all "
                                "16 users are in use).\nApplied before the stop: [cfgSerial] (line 1).\n"))
        << full.out << full.err;
    EXPECT_EQ(kiv.Get("cfgSerial", "cfgSerialBaudRate"), "9600");

    // A write the Kiv refuses: its status's text, then what went before.
    WriteFile(f, "[cfgSerial]\ncfgSerialBaudRate=19200\n\n[cfgKivTuning]\ncfgKivTuneGenericFtpUser=up\n"
                 "cfgKivTuneGenericFtpPasswd=ftp\n");
    kiv.Fault({"legacy.tcp", "status=31", "1", "obj=16.6.0"});
    auto refused = kiv.K({"config", "-f", f});
    EXPECT_EQ(refused.status, 0x31) << refused.out;
    const std::string said = refused.out + refused.err;
    EXPECT_TRUE(legacytest::Has(said, "Firmware: [0x00000031] READ ONLY")) << said;
    EXPECT_TRUE(legacytest::Has(said, "Applied before the stop: [cfgSerial] (line 1).\n")) << said;
    EXPECT_LT(said.find("READ ONLY"), said.find("Applied before the stop")) << said;
}

}  // namespace
