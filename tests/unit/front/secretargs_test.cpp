// Secrets on the command line are copied and wiped where they stand before
// anything runs: the parsers read the same words, the process's argument
// block (what /proc/PID/cmdline shows) holds none of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "secretargs.h"

namespace {

// The words laid out one after another, NUL-separated, as the kernel does.
struct ArgBlock {
    std::string block;
    std::vector<char*> argv;
    explicit ArgBlock(const std::vector<std::string>& words)
    {
        for (const auto& w : words) block += w + '\0';
        for (size_t at = 0; at < block.size(); at += std::strlen(block.data() + at) + 1)
            argv.push_back(block.data() + at);
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(argv.size()) - 1; }
    std::vector<std::string> Words() const
    {
        std::vector<std::string> w;
        for (int i = 0; i < argc(); ++i) w.emplace_back(argv[static_cast<size_t>(i)]);
        return w;
    }
};

TEST(HideSecretArguments, SecretsLeaveTheArgumentBlockAndStayReadable)
{
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> secrets;   // none of these may stay in the block
    };
    const std::vector<Case> cases = {
        {{"korvex", "config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminPassword", "Sekr1t"}, {"Sekr1t"}},
        {{"korvex", "config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "3", "-4711x"}, {"-4711x"}},
        {{"korvex", "config", "-g", "cfgIpmiLan", "-ocfgIpmiEncryptionKey", "00ffee99"}, {"00ffee99"}},
        {{"korvex", "-r", "127.0.0.1", "-u", "root", "-p", "Calvin9", "config", "-g", "cfgLdap", "-o",
          "cfgLdapBindPassword", "Bind7"},
         {"Calvin9", "Bind7"}},
        {{"korvex", "-r", "127.0.0.1", "-uroot", "-pCalvin9", "getsysinfo"}, {"Calvin9"}},
        {{"korvex", "remoteimage", "-c", "-u", "share", "-p", "Share5", "-l", "//h/i.iso"}, {"Share5"}},
        {{"korvex", "sslcertupload", "-t", "4", "-f", "c.p12", "-pPin1234"}, {"Pin1234"}},
        {{"korvex", "norbalpartition", "-p", "Part8"}, {"Part8"}},
    };
    for (const Case& c : cases) {
        ArgBlock a(c.words);
        KorvexHideSecretArguments(a.argc(), a.argv.data());
        EXPECT_EQ(a.Words(), c.words);   // the parsers see what was typed
        for (const auto& s : c.secrets) EXPECT_EQ(a.block.find(s), std::string::npos) << s;
        // Names and the rest of the line stay for the process list.
        EXPECT_NE(a.block.find(c.words[1]), std::string::npos);
    }
}

TEST(HideSecretArguments, WordsThatCarryNoSecretStay)
{
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"korvex", "config", "-g", "cfgSerial", "-o", "cfgSerialSshEnable", "1"},
             {"korvex", "config", "-f", "saved.cfg", "-p"},
             {"korvex", "fwupdate", "-p", "-u", "-d", "/fw/"},
             {"korvex", "sshpkauth", "-i", "2", "-k", "1", "-p", "0x1ff"},
             {"korvex", "-r", "127.0.0.1", "-u", "root", "getconfig", "-g", "cfgUserAdmin"},
         }) {
        ArgBlock a(words);
        const std::string before = a.block;
        KorvexHideSecretArguments(a.argc(), a.argv.data());
        EXPECT_EQ(a.block, before) << words[1];
        EXPECT_EQ(a.Words(), words);
    }
    KorvexHideSecretArguments(0, nullptr);
}

}  // namespace
