// korvex -r config -f F -p against kivsimd: password lines that stay in F
// (a folder that cannot take the copy, a symbolic link) fail the command
// with a message naming F.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "proc.hpp"
#include "readonly_folder.hpp"
#include "remote_cli_fixture.hpp"

namespace {

class HonestRemote : public remotetest::RemoteCli {};

TEST_F(HonestRemote, PasswordLinesLeftInTheFileFailTheLoad)
{
    if (geteuid() != 0) GTEST_SKIP() << "the read-only folder needs the superuser";
    sim_->Ctl({"preset", "populated"});
    // A user the firmware keeps itself, with its password.
    sim_->Ctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminUserName", "user3", "3"});
    sim_->Ctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminPassword", "pw-3", "3"});
    const std::string body = "[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminUserName=user3\ncfgUserAdminPassword=pw-3\n";
    const std::string target = dir_.file("real.cfg"), link = dir_.file("link.cfg");
    testsupport::WriteFile(target, body);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string ro = dir_.file("ro");
    honesttest::ReadOnlyFolder folder(ro, "locked.cfg", body);
    ASSERT_TRUE(folder.ready()) << "mount namespace";
    const std::string locked = ro + "/locked.cfg";
    struct Case {
        std::string file, why;
    } cases[] = {
        {link, "it is a symbolic link, which is not written through"},
        {locked, "unable to open config file for writing"},
    };
    for (const Case& c : cases) {
        auto r = Run({"config", "-f", c.file, "-p"});
        EXPECT_EQ(r.status, 17) << c.file << "\n" << r.out << r.err;
        EXPECT_TRUE(r.out.ends_with("KIV configuration from file completed successfully\n")) << r.out << r.err;
        EXPECT_EQ(r.err, "ERROR: The password lines of " + c.file + " were not removed: " + c.why + ".\n");
        EXPECT_EQ(testsupport::ReadFile(c.file), body);
    }
    auto r = Run({"config", "-f", target, "-p"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(target), "[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminUserName=user3\n");
}

}  // namespace
