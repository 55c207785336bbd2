// vanconf's commands called directly, where the e2e tests cannot see: what
// a password handler leaves in the argument vector.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "argline.hpp"
#include "captured.hpp"
#include "proc.hpp"
#include "vanconf.hpp"

namespace {

// Checks that a password given as a command word is gone from the argument vector once the handler
// returns, whether it was accepted or refused. The fixture points PLATSVC_ROOT at a temporary
// directory holding a small ini file, so the handler's write can be read back, and each Line stays
// alive after the call so its raw words can be inspected. The last test calls the validator and
// the wipe directly with a parameter table of its own.
class SecretWords : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("PLATSVC_ROOT", root_.path().c_str(), 1);
        const std::string dir = root_.path() + "/etc/opt/lumaret/vantor/ini";
        ASSERT_EQ(testsupport::Run({"/bin/mkdir", "-p", dir}).status, 0);
        // One key is already present, so the test can see it kept and the password added after it
        // in the same section.
        testsupport::WriteFile(dir + "/vansnmp.ini", "[MIB Manager]\nsnmpsets.enabled=TRUE\n");
        ini_ = dir + "/vansnmp.ini";
    }
    void TearDown() override { unsetenv("PLATSVC_ROOT"); }

    s32 RunLine(Line& line) { return RunHandler(CmdSetSmuxPassword, line, cap_.out); }

    testsupport::TempDir root_;
    std::string ini_;
    Captured cap_;
};

TEST_F(SecretWords, PasswordLeavesTheArgumentVectorOnceCopied) {
    Line ok({"vanconf", "command=setsmuxpassword", "password=TopSecret1"});
    EXPECT_EQ(RunLine(ok), 0);
    EXPECT_TRUE(Wiped(ok.raw(2), "password"));
    EXPECT_EQ(testsupport::ReadFile(ini_), "[MIB Manager]\nsnmpsets.enabled=TRUE\nsmux.password=TopSecret1\n");

    // Refused words are wiped as well, and never printed.
    Line tooLong({"vanconf", "command=setsmuxpassword", "password=" + std::string(256, 'L')});
    EXPECT_EQ(RunLine(tooLong), SM_STATUS_BAD_PARAMETER);
    EXPECT_TRUE(Wiped(tooLong.raw(2), "password"));
    // A doubled equals sign, another letter case and a longer name that begins with "password" are
    // each refused, and each word must still be wiped.
    Line malformed({"vanconf", "command=setsmuxpassword", "PASSWORD==Other2", "passwordz=Other3"});
    EXPECT_EQ(RunLine(malformed), SM_STATUS_BAD_PARAMETER);
    EXPECT_TRUE(Wiped(malformed.raw(2), "PASSWORD"));
    EXPECT_TRUE(Wiped(malformed.raw(3), "passwordz"));
    const std::string printed = Captured::Read(cap_.out);
    EXPECT_EQ(printed.find("LLLL"), std::string::npos);
    EXPECT_EQ(printed.find("Other"), std::string::npos);
}

TEST(SecretValidation, NamesTheParameterNotTheWord) {
    const VNCmdParamRow rows[] = {{"password", SM_VT_ASTRING, "p"}, {"user", SM_VT_ASTRING, "u"}};
    const VNCmdHelpRecord help = {"b", nullptr, rows, 2};
    Line line({"password==abc", "passwordx=def", "user=ok", "bogus=ghi", "password=fine"});
    VNCmdControl ctl{};
    ASSERT_EQ(SMSSUTF8StrAlloc(&ctl.errStore, 256), 0);
    // The unknown word is quoted in full, while words starting with the secret name are reported
    // by that name alone. The expected length counts the NULs: 29 + 28 + 28 = 85.
    EXPECT_FALSE(VNCmdValidateSecretInputParameter(&ctl, line.argc(), line.argv(), &help, "password"));
    // Last word first, each message with its NUL.
    EXPECT_EQ(std::string(ctl.errStore.pStr, ctl.errStore.length),
              std::string("invalid parameter: bogus=ghi\0invalid parameter: password\0invalid parameter: password\0", 85));
    SMSSUTF8StrFree(&ctl.errStore);

    // The wipe also takes the valid last word, since it goes by the start of the name and not by
    // whether the word passed.
    VNCmdWipeParamValues(line.argc(), line.argv(), "password");
    EXPECT_TRUE(Wiped(line.raw(0), "password"));
    EXPECT_TRUE(Wiped(line.raw(1), "passwordx"));
    EXPECT_EQ(line.raw(2), "user=ok");
    EXPECT_EQ(line.raw(3), "bogus=ghi");
    EXPECT_TRUE(Wiped(line.raw(4), "password"));
}

}  // namespace
