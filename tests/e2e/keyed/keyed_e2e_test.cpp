// The keyed groups (users, role groups, user domains) and the values the
// providers' validators refuse, through the real korvex against the
// simulated Kiv: texts, exit codes, and what reached the Kiv.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::ReadFile;
using testsupport::RunResult;

namespace {

// Runs korvex commands against one simulated Kiv per test and checks the exit status, the exact
// message and what reached the Kiv. Expect handles commands whose whole error text is fixed; Count
// and Sets turn the request log into numbers, so the log is cleared before a step whose writes are
// counted. The steps inside a test build on each other: a user slot needs a name before a
// password, and a password before it can be enabled. The message constants hold whole texts with
// their line breaks, so any change of wording in korvex fails here.
constexpr const char* kDuplicate =
    "ERROR: Another object exists with the specified value. Duplicate values are\nnot allowed for the requested "
    "object.\n";
// Goes with status 2 when a value is set and with 5 when -c only checks it, so the status has to
// be compared beside the text.
constexpr const char* kInvalid = "ERROR: The specified object value is not valid.\n";
// Expected on stdout, unlike the two error texts, which are compared with stderr. A successful
// check with -c is expected without naming this text.
constexpr const char* kModified = "Object value modified successfully\n";

class KeyedE2E : public testsupport::LocalKivTest {
protected:
    // Holds the configuration files that the save-and-load test writes and reads, by way of Path.
    testsupport::TempDir files;

    // Status and stderr are compared in full on each call, so an empty err demands a silent
    // stderr. The command must have exactly one right error text; tests that accept variations
    // call Korvex directly.
    void Expect(const std::vector<std::string>& words, int status, const std::string& err,
                const std::string& out = "")
    {
        RunResult r = Korvex(words);
        std::string line;
        // The joined words label a failure, because many calls in a row would otherwise look
        // alike.
        for (const auto& w : words) line += w + " ";
        EXPECT_EQ(r.status, status) << line << r.err;
        EXPECT_EQ(r.err, err) << line;
        // An empty out means stdout is not looked at. A test that needs an empty stdout cannot ask
        // for it through this helper.
        if (!out.empty()) {
            EXPECT_EQ(r.out, out) << line;
        }
    }
    // Covers writes of extended configuration alone. LAN settings travel by another operation and
    // have to be counted by its name.
    std::string Sets() { return Count("HBRIDGESetKIVExtendedConfigParameter"); }
    // Counts occurrences of the text in the whole log since its last clearing, not lines, so a
    // name that begins a longer operation name would count for both. The number comes back as a
    // string and is compared with "0", not 0.
    std::string Count(const std::string& op)
    {
        size_t n = 0;
        std::string log = Kivctl({"log"});
        // Searching again from at + 1 moves past the match just counted; from at itself the loop
        // would never end.
        for (size_t at = log.find(op); at != std::string::npos; at = log.find(op, at + 1)) ++n;
        return std::to_string(n);
    }
    std::string Path(const std::string& name) { return files.path() + "/" + name; }
};

// The refused values leave HTTPS at 443, which the later step that sets 443 again depends on.
TEST_F(KeyedE2E, PortsOfTwoServicesNeverCollide)
{
    // Fresh: HTTP 80, HTTPS 443, telnet 23, SSH 22.
    Expect({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "23"}, 14, kDuplicate);
    // Ports are compared as numbers: 0023 is 23 and collides with telnet although the strings
    // differ.
    Expect({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "0023"}, 14, kDuplicate);
    Expect({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneSshPort", "80"}, 14, kDuplicate);
    // A service's own present port is no duplicate, so the check has to leave out the row being
    // changed.
    Expect({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "443"}, 0, "", kModified);
    // Zero fails as a value, with status 2, before the question of a collision decides anything.
    Expect({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "0"}, 2, kInvalid);
    Expect({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "8443"}, 0, "", kModified);
    EXPECT_TRUE(Has(Kivctl({"extcfg", "0x0C", "0"}), "httpsPort=8443"));

    // Telnet's port cannot be read: the check cannot pass, nothing is written;
    // the other rows still count.
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=C1", "100", "token=0b"});
    // Drops the accepted writes from above, which Sets() would otherwise count.
    Kivctl({"log", "--clear"});
    // With -d the reason is printed as well, and it is looked for in both streams. The status is 1
    // and not 14: an unreadable port is a failure, not a proven duplicate.
    RunResult r = Korvex({"-d", "config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "23"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.out + r.err, "Unable to get port info!")) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "ERROR: Unable to perform requested operation. \n")) << r.err;
    EXPECT_EQ(Sets(), "0");
    Kivctl({"fault", "clear"});
    Kivctl({"extcfg", "0x0C", "0", "httpsPort=443"});
    // Record 0x0A is SSH and 0x0B is telnet, so SSH now holds 23 and telnet 2323. With telnet
    // unreadable once more, HTTPS 23 still collides with SSH, and the answer is 14 where it was 1
    // before.
    Kivctl({"extcfg", "0x0A", "0", "port=23"});
    Kivctl({"extcfg", "0x0B", "0", "port=2323"});
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=C1", "100", "token=0b"});
    Kivctl({"log", "--clear"});
    Expect({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneHttpsPort", "23"}, 14, kDuplicate);
    EXPECT_EQ(Sets(), "0");
}

// For SSH 30 is too short but 0 is accepted, so zero is an exception to the floor there; for the
// web server zero is refused.
TEST_F(KeyedE2E, TimeOutFloorsAndTheSerialEscapeKey)
{
    Expect({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "30"}, 2, kInvalid);
    Expect({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "0"}, 0, "", kModified);
    Expect({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "0"}, 2, kInvalid);
    // The serial group is tried on a monolithic Kiv, type 0x01.
    Kivctl({"type", "0x01"});
    Expect({"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleQuitKey", "-c", "^-"}, 5, kInvalid);
    Expect({"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleQuitKey", "-c", "^\\"}, 0, "");
    Expect({"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleQuitKey", "-c", "^a"}, 0, "");
    Expect({"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleQuitKey", "-c", "^ab"}, 5, kInvalid);
}

TEST_F(KeyedE2E, AddressesMasksAndStaticSettingsUnderDhcp)
{
    Expect({"config", "-g", "cfgLanNetworking", "-o", "cfgNicNetmask", "-c", "255.255.0.255"}, 5, kInvalid);
    Expect({"config", "-g", "cfgLanNetworking", "-o", "cfgNicNetmask", "-c", "255.255.255.254"}, 0, "");
    Expect({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "-c", "127.0.0.1"}, 5, kInvalid);
    Expect({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSServer1", "-c", "224.0.0.1"}, 5, kInvalid);
    Expect({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSServer1", "-c", "0.0.0.0"}, 0, "");

    Kivctl({"log", "--clear"});
    // setniccfg has its own message for a bad mask and judges it before the first LAN write, so no
    // half of the static settings is left behind.
    Expect({"setniccfg", "-s", "192.0.2.10", "255.255.255.255", "192.0.2.1"}, 2,
           "ERROR: Invalid subnet mask specified.\n");
    EXPECT_EQ(Count("HBRIDGESetLANConfigurationParameter"), "0");

    // DHCP on: a static address is refused by the validator alone (7), but
    // setniccfg -s switches DHCP off before it writes the addresses.
    Kivctl({"state", "set", "lan.1.4.0", "02"});
    RunResult r = Korvex({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "192.0.2.10"});
    EXPECT_NE(r.status, 0);
    Kivctl({"log", "--clear"});
    r = Korvex({"setniccfg", "-s", "192.0.2.10", "255.255.255.0", "192.0.2.1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Count("HBRIDGESetLANConfigurationParameter"), "0");
    // The seeded 02 has become 01: the command itself turned DHCP off, which is why the same
    // address passes here and failed a moment ago.
    EXPECT_EQ(Kivctl({"state", "get", "lan.1.4.0"}), "01\n");
    r = Korvex({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress"});
    EXPECT_EQ(r.out, "192.0.2.10\n");
}

// Forty hex digits are 20 bytes and pass. Forty-one digits, three digits and an empty key are all
// refused by the check.
TEST_F(KeyedE2E, TheIpmiLanKeyIsFortyHexDigitsAtMost)
{
    const std::string key(40, 'a');
    Expect({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "-c", key}, 0, "");
    Expect({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "-c", key + "b"}, 5, kInvalid);
    Expect({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "-c", "abc"}, 5, kInvalid);
    Expect({"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "-c", ""}, 5, kInvalid);
}

TEST_F(KeyedE2E, UserRules)
{
    // A fresh Kiv has root in slot 2, so slot 3 may not take that name. The status is 14 as for
    // ports, but the text is the users' own.
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", "root"}, 14,
           "ERROR: The specified user already exists. Duplicate user names are not allowed.\n");
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", "-c", "a.b"}, 5, kInvalid);
    // The set would refuse it on the unnamed slot: so does the check.
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminPassword", "-c", "a.b"}, 12,
           "ERROR: The specified value is not allowed to be configured if the user name \nor password is blank.\n");
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", "ops"}, 0, "", kModified);
    // Named, but no password yet.
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminEnable", "1"}, 12,
           "ERROR: The specified value is not allowed to be configured if the user name \nor password is blank.\n");
    // Possible now that the slot has a name, and needed before the enabling that was refused just
    // above can succeed. The dot is allowed in a password though not in a user name.
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminPassword", "Pa.ss@1"}, 0, "", kModified);
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminEnable", "1"}, 0, "", kModified);
    // The log was not cleared in this test, so this covers the password's whole way to the Kiv.
    EXPECT_FALSE(Has(Kivctl({"log"}), "Pa.ss@1"));

    // With two named users one may go; its LAN privilege is then 15.
    Expect({"config", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", ""}, 0, "", kModified);
    RunResult r = Korvex({"getconfig", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminIpmiLanPrivilege"});
    EXPECT_EQ(r.out, "15\n");
    // The last named user of 2 to 16 stays.
    r = Korvex({"config", "-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminUserName", ""});
    // The refusal of the last user has status 1, not the 12 of a blank name; reading the name back
    // proves that it was not cleared.
    EXPECT_EQ(r.status, 1) << r.err;
    r = Korvex({"getconfig", "-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminUserName"});
    EXPECT_EQ(r.out, "root\n");
}

// Index 40 is the last user domain, so it is set and read as the upper edge, and 41 must be
// refused with the permitted range in the text.
TEST_F(KeyedE2E, RoleGroupsAndUserDomainsAreSetByIndex)
{
    Expect({"config", "-g", "cfgStandardSchema", "-i", "5", "-o", "cfgSSADRoleGroupName", "ops"}, 0, "", kModified);
    Expect({"config", "-g", "cfgUserDomain", "-i", "40", "-o", "cfgUserDomainName", "corp.example"}, 0, "",
           kModified);
    Expect({"config", "-g", "cfgLdapRoleGroup", "-i", "1", "-o", "cfgLdapRoleGroupDN", "cn=ops,dc=example"}, 0, "",
           kModified);
    RunResult r = Korvex({"getconfig", "-g", "cfgStandardSchema", "-i", "5"});
    EXPECT_TRUE(Has(r.out, "cfgSSADRoleGroupName=ops\n")) << r.out;
    r = Korvex({"getconfig", "-g", "cfgUserDomain", "-i", "40"});
    // A whole group prints its index as a comment line and then name=value, while a single object
    // asked for with -o prints the bare value.
    EXPECT_EQ(r.out, "# cfgUserDomainIndex=40\ncfgUserDomainName=corp.example\n");
    r = Korvex({"getconfig", "-g", "cfgLdapRoleGroup", "-i", "1", "-o", "cfgLdapRoleGroupDN"});
    EXPECT_EQ(r.out, "cn=ops,dc=example\n");
    Expect({"getconfig", "-g", "cfgUserDomain", "-i", "41"}, 2,
           "ERROR: Invalid index value. Only index values 1 - 40 are permitted.\n");
}

TEST_F(KeyedE2E, SavedLoadedAndSavedAgainMiddlewareOffAndOn)
{
    // The name goes first, since a password on an unnamed slot is refused.
    Expect({"config", "-g", "cfgUserAdmin", "-i", "4", "-o", "cfgUserAdminUserName", "ops"}, 0, "", kModified);
    Expect({"config", "-g", "cfgUserAdmin", "-i", "4", "-o", "cfgUserAdminPassword", "Se.cret9"}, 0, "", kModified);
    Expect({"config", "-g", "cfgStandardSchema", "-i", "2", "-o", "cfgSSADRoleGroupDomain", "corp.example"}, 0, "",
           kModified);
    // Modular with the middleware off and on, then monolithic.
    const std::vector<std::pair<std::string, std::string>> runs = {{"0x81", "off"}, {"0x81", "on"}, {"0x01", "off"}};
    for (const auto& [type, mw] : runs) {
        SCOPED_TRACE("type " + type + ", middleware " + mw);
        Kivctl({"type", type});
        Kivctl({"mw", mw});
        // Type and middleware state are part of the names, so that a run never compares with a
        // file left by another.
        const std::string a = Path("a-" + type + mw + ".cfg");
        const std::string b = Path("b-" + type + mw + ".cfg");
        RunResult r = Korvex({"getconfig", "-f", a});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string saved = ReadFile(a);
        EXPECT_TRUE(Has(saved, "[cfgUserAdmin]\n# cfgUserAdminIndex=4\ncfgUserAdminUserName=ops\n")) << saved;
        EXPECT_TRUE(Has(saved, "cfgSSADRoleGroupDomain=corp.example\n"));
        // User domain 40 was never set in this test: empty records are saved too.
        EXPECT_TRUE(Has(saved, "# cfgUserDomainIndex=40\n"));
        EXPECT_FALSE(Has(saved, "Se.cret9"));
        struct stat st {};
        ASSERT_EQ(stat(a.c_str(), &st), 0);
        // The mask 0777 drops the file type bits; what remains must be read and write for the
        // owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        r = Korvex({"config", "-f", a});
        EXPECT_EQ(r.status, 0) << r.err;
        r = Korvex({"getconfig", "-f", b});
        ASSERT_EQ(r.status, 0) << r.err;
        // Byte for byte the same, so loading neither lost nor altered a saved value.
        EXPECT_EQ(ReadFile(b), saved);
    }
    EXPECT_FALSE(Has(Kivctl({"log"}), "Se.cret9"));
    // The file's values went through the validators too: a refused one is reported.
    const std::string bad = Path("bad.cfg");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // korvex opens it. Port 23 is telnet's and must be refused.
    std::ofstream(bad) << "[cfgKivTuning]\ncfgKivTuneHttpsPort=23\n";
    RunResult r = Korvex({"config", "-f", bad});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(Has(Kivctl({"extcfg", "0x0C", "0"}), "httpsPort=443"));
}

}  // namespace
