// A reading the Kiv refused, a list cut short and a file left unclean are
// failures with a message and a non-zero exit; a command that writes
// several settings writes none of them when one of its arguments is bad.
// What reached the Kiv comes from the request log.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "localkiv.hpp"
#include "readonly_folder.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::RunResult;

namespace {

// One entry of the Kiv's session list (token 0x17) as hex.
std::string Session(const std::string& user, const std::string& address, uint16_t id)
{
    std::string e;
    e += '\x02';                             // telnet
    e += std::string("\x00\x10\x5E\x5F", 4);  // login time
    e += std::string("\x0A\x00\x00\x05", 4);  // 10.0.0.5
    e += '\x00';
    e += static_cast<char>(user.size()) + user;
    e += static_cast<char>(address.size()) + address;
    e += static_cast<char>(id & 0xFF);
    e += static_cast<char>(id >> 8);
    return e;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class HonestE2E : public testsupport::LocalKivTest {
protected:
    void SetUp() override
    {
        LocalKivTest::SetUp();
        if (IsSkipped()) return;
        Kivctl({"preset", "populated"});
    }
};

// A field read the Kiv refuses with a completion code ends the list at the
// partition it belongs to, as a time-out does: the rows read before it,
// then the failure, on the local path and through the middleware.
TEST_F(HonestE2E, APartitionFieldTheKivRefusesEndsTheList)
{
    const std::vector<std::vector<std::string>> faults = {
        {"cc=c0", "1", "cmd=a4", "data=11020000"},   // partition 2's size
        {"cc=c1", "1", "cmd=a4", "data=1102"},       // partition 2's label
    };
    for (const char* mw : {"off", "on"}) {
        Kivctl({"mw", mw});
        for (const auto& f : faults) {
            std::vector<std::string> add{"fault", "add", "HBRIDGECommand"};
            add.insert(add.end(), f.begin(), f.end());
            Kivctl(add);
            RunResult r = Korvex({"norbalpartition", "list"});
            EXPECT_EQ(r.status, 2) << mw << " " << f[0];
            EXPECT_TRUE(Has(r.out, " 1           OS1      1024 MB ")) << r.out;
            EXPECT_FALSE(Has(r.out, "DATA2") || Has(r.out, " 0 MB") || Has(r.out, "\n 2 ")) << r.out;
            EXPECT_EQ(r.err, "ERROR: Unable to retrieve partition information.\n") << mw << " " << f[0];
        }
    }
    RunResult r = Korvex({"norbalpartition", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "DATA2")) << r.out;
}

// The sessions decoded are listed, then the rest of the list is named as
// unread (a cut-short entry, an address over 39 characters) or as cut at
// the 32 rows; each fails, also with -A, -u and through the middleware.
TEST_F(HonestE2E, ASessionListThatDidNotEndWholeSaysSo)
{
    const std::string unread = "ERROR: The remaining sessions could not be read from the KIV.\n";
    const std::string more = "ERROR: The KIV holds more than 32 sessions; only the first 32 are listed.\n";
    std::string many, thirtyTwo;
    for (uint16_t i = 1; i <= 33; ++i) {
        many += Session("u" + std::to_string(i), "", i);
        if (i == 32) thirtyTwo = many;
    }
    struct Case {
        std::string list;
        std::vector<std::string> args;
        std::vector<std::string> shown, hidden;
        std::string err;
    } cases[] = {
        // An entry whose name length runs past the data.
        {"01005c58690a00000503ff726f6f74003412", {"-A"}, {}, {"No active sessions"}, unread},
        {Hex(Session("root", "", 7) + Session("x", std::string(40, '1'), 9) + Session("ann", "", 8)),
         {}, {"7     Telnet            root"}, {"ann", "111"}, unread},
        {Hex(Session("root", "", 7) + Session("ann", "2001:db8::7", 8).substr(0, 20)), {"-A"},
         {"\"7\" \"Telnet\" \"root\""}, {"ann"}, unread},
        {Hex(Session("root", "", 7) + Session("x", std::string(40, '1'), 9)), {"-u", "ann"}, {},
         {"No active sessions"}, unread},
        {Hex(many), {}, {"\n32    Telnet            u32 "}, {"u33"}, more},
        {Hex(many), {"-u", "u3"}, {"\n3     Telnet            u3 "}, {"u33"}, more},
    };
    for (const char* mw : {"off", "on"}) {
        Kivctl({"mw", mw});
        for (const Case& c : cases) {
            Kivctl({"extcfg", "0x17", "0", "--raw", c.list});
            std::vector<std::string> words{"getssninfo"};
            words.insert(words.end(), c.args.begin(), c.args.end());
            RunResult r = Korvex(words);
            EXPECT_EQ(r.status, 1) << mw << " " << c.list;
            for (const auto& s : c.shown) EXPECT_TRUE(Has(r.out, s)) << s << "\n" << r.out;
            for (const auto& s : c.hidden) EXPECT_FALSE(Has(r.out, s)) << s << "\n" << r.out;
            EXPECT_EQ(r.err, c.err) << c.list;
        }
    }
    // Exactly 32 are the whole list.
    Kivctl({"extcfg", "0x17", "0", "--raw", Hex(thirtyTwo)});
    RunResult r = Korvex({"getssninfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// config -f F -p fails when the password lines stay in F: F in a folder
// that cannot take the rewritten copy, or F a symbolic link (never written
// through). The message names F, never a temporary file; the load itself
// went through. On the local path and through the middleware.
TEST_F(HonestE2E, PasswordLinesLeftInTheFileFailTheLoad)
{
    const std::string body = "[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminPassword=Secret123\n";
    testsupport::TempDir files;
    const std::string target = files.file("real.cfg"), link = files.file("link.cfg");
    testsupport::WriteFile(target, body);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string ro = files.file("ro");
    honesttest::ReadOnlyFolder folder(ro, "locked.cfg", body);
    ASSERT_TRUE(folder.ready()) << "mount namespace";
    const std::string locked = ro + "/locked.cfg";
    for (const char* mw : {"off", "on"}) {
        Kivctl({"mw", mw});
        struct Case {
            std::string file, err;
        } cases[] = {
            {link, "ERROR: The password lines of " + link +
                       " were not removed: it is a symbolic link, which is not written through.\n"},
            {locked, "ERROR: The password lines of " + locked +
                         " were not removed: unable to open config file for writing.\n"},
        };
        for (const Case& c : cases) {
            RunResult r = Korvex({"config", "-f", c.file, "-p"});
            EXPECT_EQ(r.status, 17) << mw << " " << c.file;
            EXPECT_TRUE(Has(r.out, "KIV configuration from file completed successfully")) << r.out << r.err;
            EXPECT_EQ(r.err, c.err) << mw;
            EXPECT_FALSE(Has(r.err, "_korvex")) << r.err;
            EXPECT_EQ(testsupport::ReadFile(c.file), body);
        }
        // A file that can be rewritten loses its password line and the load succeeds.
        const std::string plain = files.file(std::string("plain-") + mw + ".cfg");
        testsupport::WriteFile(plain, body);
        RunResult r = Korvex({"config", "-f", plain, "-p"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(testsupport::ReadFile(plain), "[cfgUserAdmin]\ncfgUserAdminIndex=3\n");
    }
}

// A write of any kind that reached the Kiv: a set through the host
// library, or a configuration line through the middleware.
size_t Writes(const std::string& log)
{
    return Count(log, "\"op\":\"HBRIDGESet") + Count(log, "korvex config");
}

// setniccfg in each static form writes nothing when one of its values is
// bad, whichever it is, on the local path and through the middleware; the
// settings read back as they were, and a good call still writes them all.
TEST_F(HonestE2E, SetniccfgChecksEveryValueBeforeItsFirstWrite)
{
    Type("0x01");
    const std::string v4 = "getniccfg", v6 = "cfgIPv6LanNetworking";
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"-s", "10.0.0.300", "255.255.255.0", "10.0.0.1"}, "ERROR: Invalid IP address specified.\n"},
        {{"-s", "10.0.0.9", "255.0.255.0", "10.0.0.1"}, "ERROR: Invalid subnet mask specified.\n"},
        {{"-s", "10.0.0.9", "255.255.255.0", "10.0.0.300"}, "ERROR: Invalid gateway address specified.\n"},
        {{"-s6", "2001:db8::5", "129", "2001:db8::1"}, "ERROR: The specified object value is not valid.\n"},
        {{"-s6", "2001:db8::" + std::string(31, '1'), "64", "2001:db8::1"},
         "ERROR: The specified object value is not valid.\n"},
        {{"-s6", "2001:db8::5", "64", "2001:db8::" + std::string(31, '1')},
         "ERROR: The specified object value is not valid.\n"},
    };
    for (const char* autoconfig : {"0", "1"}) {
        for (const char* mw : {"off", "on"}) {
            Kivctl({"mw", mw});
            RunResult r = Korvex({"config", "-g", v6, "-o", "cfgIPv6AutoConfig", autoconfig});
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string before6 = Korvex({"getconfig", "-g", v6}).out, before4 = Korvex({v4}).out;
            for (const Case& c : cases) {
                ClearLog();
                std::vector<std::string> words{"setniccfg"};
                words.insert(words.end(), c.words.begin(), c.words.end());
                r = Korvex(words);
                EXPECT_EQ(r.status, 2) << c.words[1] << " " << mw;
                EXPECT_EQ(r.err, c.err) << c.words[1];
                EXPECT_EQ(Writes(Log()), 0u) << c.words[1] << " " << mw << " auto " << autoconfig;
            }
            EXPECT_EQ(Korvex({"getconfig", "-g", v6}).out, before6) << mw;
            EXPECT_EQ(Korvex({v4}).out, before4) << mw;
        }
        // With auto-configuration on, the good call turns it off, then sets the rest.
        RunResult r = Korvex({"setniccfg", "-s6", "2001:db8::77", "64", "2001:db8::1"});
        EXPECT_EQ(r.status, 0) << r.err;
        r = Korvex({"getconfig", "-g", v6, "-o", "cfgIPv6Address1"});
        EXPECT_EQ(r.out, "2001:db8::77\n") << r.err;
        Kivctl({"mw", "off"});
    }
    // DHCP on: a bad gateway leaves DHCP on; good values turn it off and are set.
    RunResult r = Korvex({"setniccfg", "-d"});
    ASSERT_EQ(r.status, 0) << r.err;
    ClearLog();
    r = Korvex({"setniccfg", "-s", "192.0.2.10", "255.255.255.0", "192.0.2.300"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid gateway address specified.\n");
    EXPECT_EQ(Writes(Log()), 0u);
    EXPECT_TRUE(Has(Korvex({v4}).out, "DHCP Enabled    = 1\n"));
    r = Korvex({"setniccfg", "-s", "192.0.2.10", "255.255.255.0", "192.0.2.1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Korvex({v4}).out, "DHCP Enabled    = 0\nIP Address      = 192.0.2.10\n"));
}

// remoteimage -c writes the user, the password and the share only when all
// three pass: a share or a user over its limit writes none of them.
TEST_F(HonestE2E, RemoteimageChecksTheShareBeforeItWritesTheCredentials)
{
    const std::string share512(512, 's'), share513(513, 's');
    for (const char* mw : {"off", "on"}) {
        Kivctl({"mw", mw});
        const std::string before = Korvex({"remoteimage", "-s"}).out;
        for (const auto& [user, share] : {std::pair{std::string("bob"), share513},
                                          std::pair{std::string(300, 'u'), std::string("//srv/a.iso")}}) {
            ClearLog();
            RunResult r = Korvex({"remoteimage", "-c", "-u", user, "-p", "pw1", "-l", share});
            EXPECT_EQ(r.status, 1) << mw;
            EXPECT_FALSE(Has(r.out, "Remote Image is now Configured")) << r.out;
            EXPECT_NE(r.err, "") << mw;
            EXPECT_EQ(Writes(Log()), 0u) << mw << " " << user.size() << " " << share.size();
            EXPECT_EQ(Korvex({"remoteimage", "-s"}).out, before) << mw;
        }
        RunResult r = Korvex({"remoteimage", "-c", "-u", "bob", "-p", "pw1", "-l", share512, "-s"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "ShareName " + share512)) << r.out;
    }
}

}  // namespace
