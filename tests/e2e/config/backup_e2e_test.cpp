// getconfig -f and config -f as backup and restore of a Kiv in use: the
// populated simulation (kivctl preset populated) saved, loaded onto a fresh
// Kiv of the same type and saved again; edits of a saved file applied; the
// states the file cannot carry named at save; one check per object; the
// guarding switches; the sensor redundancy policy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::WriteFile;

namespace {

// Replaces the first line "object=..." after the header line `after` (or
// anywhere when it is empty) with "object=value". `found` (when given) says
// whether there was such a line; without it the line must be there.
std::string Edit(std::string text, const std::string& after, const std::string& object, const std::string& value,
                 bool* found = nullptr)
{
    size_t from = after.empty() ? 0 : text.find(after + "\n");
    size_t at = from == std::string::npos ? from : text.find("\n" + object + "=", from);
    // The object's own section: no other header between.
    if (at != std::string::npos && text.find("\n[", from + 1) < at && after.front() == '[') at = std::string::npos;
    if (found != nullptr) {
        *found = at != std::string::npos;
    } else {
        EXPECT_NE(at, std::string::npos) << after << " " << object;
    }
    if (at == std::string::npos) return text;
    size_t end = text.find('\n', at + 1);
    return text.substr(0, at + 1) + object + "=" + value + text.substr(end);
}

class BackupE2E : public testsupport::LocalKivTest {
protected:
    testsupport::TempDir files;
    const std::string a = files.file("a.cfg"), b = files.file("b.cfg");

    // The loader's pause after each line passes at once.
    RunResult Korvex(std::vector<std::string> words)
    {
        return LocalKivTest::Korvex(words, {{"LD_PRELOAD", FASTCLOCK_LIB}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    }

    void FreshState()
    {
        for (const auto& entry : std::filesystem::directory_iterator(state.path())) {
            std::filesystem::remove_all(entry.path());
        }
    }

    // A Kiv in use of the type, or the fresh one a file saved from it loads
    // onto (the SD card, supplies and passwords no file carries).
    void Populated(const char* type, const char* mw)
    {
        FreshState();
        Type(type);
        Kivctl({"mw", mw});
        Kivctl({"preset", "populated"});
    }
    void FreshWithFixed(const char* type, const char* mw)
    {
        FreshState();
        Type(type);
        Kivctl({"mw", mw});
        Kivctl({"preset", "fixed"});
    }

    // Requests that change the Kiv (the channel key is read with operation 0
    // of its set request).
    size_t Sets()
    {
        const std::string log = Log();
        return Count(log, "\"op\":\"HBRIDGESet") -
               Count(log, "\"op\":\"HBRIDGESetChannelSecurityKeys\",\"args\":{\"channel\":\"01\",\"operation\":\"00\"");
    }

    std::string Value(const std::string& group, const std::string& object, const char* index = nullptr)
    {
        std::vector<std::string> words{"getconfig", "-g", group, "-o", object};
        if (index != nullptr) words.insert(words.end(), {"-i", index});
        return Korvex(words).out;
    }

    void RoundTrip(const char* type)
    {
        for (const char* mw : {"off", "on"}) {
            SCOPED_TRACE(std::string(type) + " middleware " + mw);
            Populated(type, mw);
            RunResult r = Korvex({"getconfig", "-f", a});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "KIV configuration saved to file successfully\n");
            const std::string saved = ReadFile(a);
            EXPECT_TRUE(Has(saved, "cfgNorbalPartitionAttachState=1\n")) << saved;
            EXPECT_TRUE(Has(saved, "cfgUserAdminUserName=user16\n"));

            // Loaded back onto the Kiv it came from, nothing is sent.
            ClearLog();
            r = Korvex({"config", "-f", a});
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.out, "KIV configuration from file completed successfully\n");
            EXPECT_EQ(Sets(), 0u) << Log();

            FreshWithFixed(type, mw);
            r = Korvex({"config", "-f", a});
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.out, "KIV configuration from file completed successfully\n");
            EXPECT_EQ(r.err, "");
            r = Korvex({"getconfig", "-f", b});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ReadFile(b), saved);
        }
    }
};

TEST_F(BackupE2E, APopulatedModularKivLoadsBackWhatItSaved) { RoundTrip("0x81"); }
TEST_F(BackupE2E, APopulatedMonolithicKivLoadsBackWhatItSaved) { RoundTrip("0x01"); }
TEST_F(BackupE2E, APopulatedKivOfTheThirdTypeLoadsBackWhatItSaved) { RoundTrip("0x8f"); }

// One object of every group changed in a saved file, the file loaded: the
// next save holds every change and nothing else moved, on each type (a
// group or object the type does not offer is not in its file).
TEST_F(BackupE2E, EveryEditOfASavedFileIsApplied)
{
    struct Change {
        const char* after;   // the section's header or index line
        const char* object;
        const char* value;
    } changes[] = {
        {"[cfgActiveDirectory]", "cfgADAuthTimeout", "45"},
        {"# cfgEmailAlertIndex=2", "cfgEmailAlertAddress", "night@example.test"},
        {"[cfgIpmiLan]", "cfgIpmiLanPrivilegeLimit", "2"},
        {"# cfgIpmiPefIndex=3", "cfgIpmiPefAction", "2"},
        {"# cfgIpmiPetIndex=4", "cfgIpmiPetAlertDestIpAddr", "10.0.1.99"},
        {"# cfgIpmiPetIPv6Index=2", "cfgIpmiPetIPv6AlertDestIpAddr", "2001:db8:0:9::162"},
        {"[cfgIpmiSerial]", "cfgIpmiSerialBaudRate", "19200"},
        {"[cfgIpmiSol]", "cfgIpmiSolSendThreshold", "100"},
        {"[cfgIPv6LanNetworking]", "cfgIPv6Gateway", "2001:db8::fe"},
        {"[cfgLanNetworking]", "cfgNicIpAddress", "10.0.10.6"},
        {"[cfgLDAP]", "cfgLdapPort", "3269"},
        {"# cfgLdapRoleGroupIndex=4", "cfgLdapRoleGroupDN", "cn=ops,dc=example,dc=test"},
        {"[cfgNetTuning]", "cfgNetTuningNicMtu", "1300"},
        {"[cfgOobSnmp]", "cfgOobSnmpAgentCommunity", "rack12"},
        {"[cfgKivSecurity]", "cfgKivSecCsrLocalityName", "Shelbyville"},
        {"[cfgKivTuning]", "cfgKivTuneSshPort", "2022"},
        {"[cfgKivVirtual]", "cfgVirtualBootOnce", "0"},
        {"[cfgRemoteHosts]", "cfgRhostsSyslogPort", "2514"},
        {"[cfgSerial]", "cfgSerialHistorySize", "2048"},
        {"[cfgServerInfo]", "cfgServerBootOnce", "0"},
        {"[cfgServerPower]", "cfgServerPowerCapWatts", "400 AC W"},
        {"[cfgSessionManagement]", "cfgSsnMgtSshIdleTimeout", "1500"},
        {"[cfgSmartCard]", "cfgSmartCardLogonEnable", "0"},
        {"# cfgSSADRoleGroupIndex=5", "cfgSSADRoleGroupName", "auditors"},
        {"# cfgUserAdminIndex=9", "cfgUserAdminIpmiLanPrivilege", "3"},
        {"# cfgUserAdminIndex=12", "cfgUserAdminEnable", "1"},
        {"# cfgUserDomainIndex=7", "cfgUserDomainName", "eu.example.test"},
        {"# cfgNorbalPartitionIndex=2", "cfgNorbalPartitionAttachState", "1"},
    };
    for (const char* type : {"0x81", "0x01", "0x8f"}) {
        SCOPED_TRACE(type);
        Populated(type, "off");
        ASSERT_EQ(Korvex({"getconfig", "-f", a}).status, 0);
        std::string edited = ReadFile(a);
        size_t applied = 0;
        bool cap = false;
        for (const Change& c : changes) {
            bool found = false;
            edited = Edit(edited, c.after, c.object, c.value, &found);
            applied += found ? 1 : 0;
            cap = cap || (found && std::string(c.object) == "cfgServerPowerCapWatts");
        }
        EXPECT_GE(applied, std::size(changes) - 4);   // a modular Kiv lacks four
        WriteFile(a, edited);
        RunResult r = Korvex({"config", "-f", a});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "KIV configuration from file completed successfully\n");
        ASSERT_EQ(Korvex({"getconfig", "-f", b}).status, 0);
        // The cap's other forms follow the new cap; everything else is the file.
        std::string expected = edited;
        if (cap) {
            expected = Edit(Edit(edited, "[cfgServerPower]", "cfgServerPowerCapBtuhr", "1365 Btu/hr"),
                            "[cfgServerPower]", "cfgServerPowerCapPercent", "67");
        }
        EXPECT_EQ(ReadFile(b), expected);
    }
}

// The cap's three forms: the one the file changes is applied, the unchanged
// ones send nothing, forms that disagree refuse the file naming them.
TEST_F(BackupE2E, TheCapFormTheFileChangesIsApplied)
{
    Populated("0x01", "off");
    ASSERT_EQ(Korvex({"getconfig", "-f", a}).status, 0);
    const std::string saved = ReadFile(a);
    struct Case {
        const char* object;
        const char* value;
        const char* watts;   // the cap afterwards
    } cases[] = {
        {"cfgServerPowerCapWatts", "400 AC W", "400 AC W\n"},
        {"cfgServerPowerCapBtuhr", "1600 Btu/hr", "469 AC W\n"},
        {"cfgServerPowerCapPercent", "10", "230 AC W\n"},
    };
    for (const Case& c : cases) {
        Kivctl({"power", "cap", "cap=420"});
        WriteFile(a, Edit(saved, "[cfgServerPower]", c.object, c.value));
        ClearLog();
        RunResult r = Korvex({"config", "-f", a});
        EXPECT_EQ(r.status, 0) << c.object << r.err;
        EXPECT_EQ(Value("cfgServerPower", "cfgServerPowerCapWatts"), c.watts) << c.object;
        EXPECT_EQ(Count(Log(), "\"data\":\"ea"), 1u) << c.object;   // one cap sent
    }

    Kivctl({"power", "cap", "cap=420"});
    WriteFile(a, Edit(Edit(saved, "[cfgServerPower]", "cfgServerPowerCapWatts", "400 AC W"), "[cfgServerPower]",
                      "cfgServerPowerCapPercent", "90"));
    ClearLog();
    RunResult r = Korvex({"config", "-f", a});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err,
              "ERROR: The objects cfgServerPowerCapWatts, cfgServerPowerCapPercent of group cfgServerPower give "
              "different power caps; the file was not loaded.\n");
    EXPECT_EQ(Sets(), 0u);
    EXPECT_EQ(Value("cfgServerPower", "cfgServerPowerCapWatts"), "420 AC W\n");

    // Two forms that name the same cap are sent once.
    WriteFile(a, Edit(Edit(saved, "[cfgServerPower]", "cfgServerPowerCapWatts", "400 AC W"), "[cfgServerPower]",
                      "cfgServerPowerCapBtuhr", "1365 Btu/hr"));
    ClearLog();
    r = Korvex({"config", "-f", a});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(Log(), "\"data\":\"ea"), 1u);
    EXPECT_EQ(Value("cfgServerPower", "cfgServerPowerCapWatts"), "400 AC W\n");
}

// States the file cannot carry: named at save, the rest saved and loading
// back; a Kiv without a cap saves its group whole without the cap.
TEST_F(BackupE2E, StatesTheFileCannotCarryAreNamedAtSave)
{
    struct Case {
        const char* preset;
        int status;
        std::vector<std::string> named;
    } cases[] = {
        {"nocap", 0, {}},
        {"cap0", 1, {"cfgServerPowerCapWatts", "cfgServerPowerCapBtuhr"}},
        {"caplow", 1, {"cfgServerPowerCapPercent"}},
        {"refused", 1,
         {"cfgIPv6Address1", "cfgIPv6DNSServer1", "cfgDNSServer1", "cfgSmartCardLogonEnable",
          "cfgUserAdminPrivilege"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        Populated("0x01", "off");
        Kivctl({"preset", c.preset});
        RunResult r = Korvex({"getconfig", "-f", a});
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& object : c.named) {
            EXPECT_TRUE(Has(r.err, "The value of object " + object + " in group ")) << r.err;
            EXPECT_TRUE(Has(r.err, "cannot be saved unchanged"));
        }
        const std::string saved = ReadFile(a);
        EXPECT_TRUE(Has(saved, "[cfgUserDomain]")) << "the rest is saved";
        EXPECT_TRUE(Has(saved, "cfgServerPowerCapEnable=1\n")) << saved;
        // What was saved loads back onto the same Kiv.
        r = Korvex({"config", "-f", a});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "KIV configuration from file completed successfully\n");
    }
    // Without a cap the group shows every other row.
    RunResult r = Korvex({"getconfig", "-g", "cfgServerPower"});
    EXPECT_EQ(r.status, 0) << r.err;
    Kivctl({"preset", "nocap"});
    r = Korvex({"getconfig", "-g", "cfgServerPower"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "cfgServerPowerCapWatts=65535 AC W\ncfgServerPowerCapEnable=1\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "cfgServerPeakPowerClear")) << r.out;
}

// config -c, the validation pass and the setter refuse the same values; a
// file that does not validate sends nothing.
TEST_F(BackupE2E, OneCheckPerObject)
{
    Type("0x01");
    struct Case {
        const char* group;
        const char* object;
        const char* value;
    } cases[] = {
        {"cfgRemoteHosts", "cfgRhostsSyslogPort", "70000"},  {"cfgServerPower", "cfgServerPowerCapWatts", "0"},
        {"cfgServerPower", "cfgServerPowerCapWatts", "70000"}, {"cfgServerPower", "cfgServerPowerCapPercent", "101"},
        {"cfgNorbalSD", "cfgNorbalSDEnable", "0x1"},
    };
    ClearLog();
    for (const Case& c : cases) {
        RunResult r = Korvex({"config", "-c", "-g", c.group, "-o", c.object, c.value});
        EXPECT_EQ(r.status, 5) << c.object << " " << c.value;
        EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n");
        r = Korvex({"config", "-g", c.group, "-o", c.object, c.value});
        EXPECT_EQ(r.status, 2) << c.object << " " << c.value;
        EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n");
    }
    EXPECT_EQ(Sets(), 0u);

    WriteFile(a, "[cfgOobSnmp]\ncfgOobSnmpAgentCommunity=changed\n[cfgRemoteHosts]\ncfgRhostsSyslogPort=70000\n");
    for (const char* check : {"-c", ""}) {
        std::vector<std::string> words{"config", "-f", a};
        if (check[0] != '\0') words.push_back(check);
        RunResult r = Korvex(words);
        EXPECT_EQ(r.status, 5);
        EXPECT_TRUE(Has(r.err, "Object: cfgRhostsSyslogPort, Value: \"70000\", Line [4]")) << r.err;
    }
    EXPECT_EQ(Sets(), 0u);
    EXPECT_EQ(Value("cfgOobSnmp", "cfgOobSnmpAgentCommunity"), "public\n");

    // fwupdate -a stores only an address the object takes: a host name is
    // refused and leaves the saved address as it was.
    Kivctl({"extcfg", "0x10", "0", "tftpEnabled=1", "tftpAddress=10.0.0.69"});
    RunResult r = Korvex({"fwupdate", "-g", "-u", "-a", "tftp.example.com"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Value("cfgRemoteHosts", "cfgRhostsFwUpdateIpAddr"), "10.0.0.69\n");
}

// A static configuration loads onto a Kiv with DHCP and automatic
// configuration on in one pass; switches a file turns on are set last.
TEST_F(BackupE2E, AStaticAddressLoadsOntoADhcpKivInOnePass)
{
    Populated("0x01", "off");
    ASSERT_EQ(Korvex({"getconfig", "-f", a}).status, 0);
    FreshWithFixed("0x01", "off");
    Kivctl({"state", "set", "lan.1.4.0", "02"});   // DHCP
    Kivctl({"extcfg", "0x20", "0", "enabled=1", "autoConfig=1", "autoDns=1"});
    Kivctl({"extcfg", "0x06", "0", "dhcpEnabled=1", "domainNameDhcp=1"});
    RunResult r = Korvex({"config", "-f", a});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "KIV configuration from file completed successfully\n");
    EXPECT_EQ(Value("cfgLanNetworking", "cfgNicUseDhcp"), "0\n");
    EXPECT_EQ(Value("cfgLanNetworking", "cfgNicIpAddress"), "10.0.10.5\n");
    EXPECT_EQ(Value("cfgLanNetworking", "cfgDNSServer1"), "10.0.0.53\n");
    EXPECT_EQ(Value("cfgIPv6LanNetworking", "cfgIPv6Address1"), "2001:db8::10\n");
    EXPECT_EQ(Value("cfgIPv6LanNetworking", "cfgIPv6DNSServer1"), "2001:db8::53\n");

    // The way back: a file that turns DHCP on after its address is set.
    WriteFile(b, "[cfgLanNetworking]\ncfgNicUseDhcp=1\ncfgNicIpAddress=10.0.10.7\n");
    r = Korvex({"config", "-f", b});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Value("cfgLanNetworking", "cfgNicUseDhcp"), "1\n");

    // A guarded object whose switch the file leaves on is still refused,
    // the rest of the file applied.
    WriteFile(b, "[cfgLanNetworking]\ncfgNicIpAddress=10.0.10.8\n[cfgOobSnmp]\ncfgOobSnmpAgentCommunity=after\n");
    r = Korvex({"config", "-f", b});
    EXPECT_EQ(r.status, 12) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "could not be configured")) << r.err;
    EXPECT_EQ(Value("cfgOobSnmp", "cfgOobSnmpAgentCommunity"), "after\n");
}

// A refused setter names itself; the load goes on to the end and fails.
TEST_F(BackupE2E, ARefusedSetterDoesNotStopTheLoad)
{
    WriteFile(a,
              "[cfgKivTuning]\ncfgKivTuneHttpPort=8088\n[cfgOobSnmp]\ncfgOobSnmpAgentCommunity=later\n"
              "[cfgNorbalSD]\ncfgNorbalSDEnable=0\n");
    Kivctl({"fault", "add", "HBRIDGESetKIVExtendedConfigParameter", "cc=c1", "1", "token=0c"});
    RunResult r = Korvex({"config", "-f", a});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "Failed to set the object value.")) << r.err;
    EXPECT_TRUE(Has(r.err, "One or more objects in the configuration file could not be configured.")) << r.err;
    EXPECT_FALSE(Has(r.out, "successfully"));
    EXPECT_EQ(Value("cfgOobSnmp", "cfgOobSnmpAgentCommunity"), "later\n");
    EXPECT_EQ(Value("cfgNorbalSD", "cfgNorbalSDEnable"), "0\n");
    EXPECT_EQ(Value("cfgKivTuning", "cfgKivTuneHttpPort"), "80\n");
}

// The policy of another server loads (it is never written), in any case.
TEST_F(BackupE2E, AnotherSensorRedundancyPolicyLoads)
{
    Type("0x01");
    for (const char* policy : {"1+1Redundant", "nonredundant"}) {
        WriteFile(a, std::string("[cfgSensorRedundancy]\n# cfgSensorRedundancyIndex=1\ncfgSensorRedundancyPolicy=") +
                         policy + "\n");
        ClearLog();
        RunResult r = Korvex({"config", "-f", a});
        EXPECT_EQ(r.status, 0) << policy << r.err;
        EXPECT_EQ(Sets(), 0u);
    }
    EXPECT_EQ(Value("cfgSensorRedundancy", "cfgSensorRedundancyPolicy", "1"), "NonRedundant\n");
    RunResult r = Korvex({"config", "-g", "cfgSensorRedundancy", "-i", "1", "-o", "cfgSensorRedundancyPolicy",
                          "NONREDUNDANT"});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
