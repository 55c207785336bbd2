// The Kiv's own network interface through the real korvex against the
// simulated Kiv: the NIC objects of cfgLanNetworking, cfgNetTuning and
// cfgIPv6URL, getniccfg and setniccfg, with the bytes that reach the Kiv
// read from the request log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "proc.hpp"

using testsupport::RunResult;

namespace {

// Commands go to korvex as separate processes, and the result is checked from three sides: what
// korvex prints, which requests the log holds, and what kivctl finds stored. Settings live in two
// places on the Kiv, numbered LAN parameters and extended configuration records, so the tests look
// at whichever one a command should change. Values pass between processes through the directory in
// KIVSIM_STATE. Faults are planted just before the command they should hit, and the log is cleared
// when a test must prove that something was sent once or not at all.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The type decides which objects exist or can be written: the tests below find cfgNetTuning in a
// saved file for the first code and not for the second.
constexpr const char* kMonolithic = "0x01";
constexpr const char* kModular = "0x81";

class NicE2E : public ::testing::Test {
protected:
    testsupport::TempDir state, run, vartmp;
    // Initialised from state, so it has to be declared after it. Both helpers read it on each
    // call, and a new value takes effect with the next command.
    std::string statePath = state.path();

    void SetUp() override
    {
        // Googletest leaves out the test body after a skip in SetUp, so no command is started
        // without root.
        if (geteuid() != 0) GTEST_SKIP() << "local korvex and mount namespaces need the superuser";
    }

    // Gives back status, output and error text without checking them, as a refusal is often the
    // expected result. A run may take up to 120 seconds.
    RunResult Korvex(std::vector<std::string> words)
    {
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(),
                                      vartmp.path(), testsupport::BinPath("korvex")};
        argv.insert(argv.end(), words.begin(), words.end());
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        o.env["LD_LIBRARY_PATH"] = testsupport::LibDir();
        o.timeout = std::chrono::seconds(120);
        return testsupport::Run(argv, o);
    }

    // Preparation and inspection must succeed, so the status is checked here once for all callers;
    // the test still continues after a failure.
    std::string Kivctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        RunResult r = testsupport::Run(args, o);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    void Type(const char* code) { Kivctl({"type", code}); }
    std::string Log() { return Kivctl({"log"}); }
    void ClearLog() { Kivctl({"log", "--clear"}); }
    // Reads a LAN parameter of channel 1 as hex text with a newline at the end. The numbers are
    // those of IPMI: 3 address, 4 address source, 5 MAC address, 6 subnet mask, 12 gateway, 20
    // VLAN ID.
    std::string Lan(int parameter) { return Kivctl({"state", "get", "lan.1." + std::to_string(parameter) + ".0"}); }
};

TEST_F(NicE2E, LinkSettingWrittenByFieldAndSeenByTheNextProcess)
{
    Type(kMonolithic);
    // Full duplex is put to 0 first, so that the later write of 1 is a real change and not a
    // repeat of the stored value.
    RunResult r = Korvex({"config", "-g", "cfgNetTuning", "-o", "cfgNetTuningNicFullDuplex", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Korvex({"getconfig", "-g", "cfgNetTuning", "-o", "cfgNetTuningNicFullDuplex"});
    EXPECT_EQ(r.out, "0\n");

    ClearLog();
    r = Korvex({"config", "-g", "cfgNetTuning", "-o", "cfgNetTuningNicFullDuplex", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    // The whole six-byte record, its first byte set, with mask 1; nothing read first.
    std::string log = Log();
    // The length 000b is 11 bytes: five leading bytes, with the mask 01 among them, and the six of
    // the record. The other five record bytes go out as zero.
    EXPECT_TRUE(Has(log, "\"op\":\"HBRIDGESetKIVExtendedConfigParameter\",\"args\":{\"rsSA\":\"20\",\"channel\":"
                         "\"00\",\"netfn\":\"b8\",\"iana\":\"4b5600\",\"reservation\":\"00\",\"token\":\"02\","
                         "\"index\":\"00\",\"offset\":\"0000\",\"length\":\"000b\",\"frame\":"
                         "\"0b00010100010000000000\""))
        << log;
    EXPECT_EQ(Count(log, "\"op\":\"HBRIDGEGetKIVExtendedConfigParameter\""), 0u);
    // The Kiv changed only the masked field.
    EXPECT_EQ(Kivctl({"extcfg", "2", "0"}),
              "fullDuplex=1\nautoNegotiation=1\nspeed100=1\nmode=2\nnicEnabled=1\nipv4Enabled=1\n");

    r = Korvex({"getconfig", "-g", "cfgNetTuning", "-o", "cfgNetTuningNicFullDuplex"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\n");
    // The group display reads the link group once and the tuning group once.
    ClearLog();
    // The MTU comes from record 3 and stands between objects of record 2, so a display that
    // fetched anew at each change of record would ask for record 2 twice.
    r = Korvex({"getconfig", "-g", "cfgNetTuning"});
    EXPECT_EQ(r.out, "cfgNetTuningNic100MB=1\ncfgNetTuningNicFullDuplex=1\ncfgNetTuningNicMtu=1500\n"
                     "cfgNetTuningNicAutoneg=1\n");
    log = Log();
    EXPECT_EQ(Count(log, "\"token\":\"02\",\"index\":\"00\",\"offset\":\"0000\""), 1u);
    EXPECT_EQ(Count(log, "\"token\":\"03\",\"index\":\"00\",\"offset\":\"0000\""), 1u);
}

TEST_F(NicE2E, ValuesCheckedAgainstTheClass)
{
    Type(kMonolithic);
    // The same kind of bad value gives status 2 when written and 5 when merely checked with -c.
    // The last case is a real write, and the VLAN checks after the loop depend on it.
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out, err;
    } cases[] = {
        {{"config", "-g", "cfgNetTuning", "-o", "cfgNetTuningNicMtu", "575"}, 2, "",
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-g", "cfgNetTuning", "-o", "cfgNetTuningNicMtu", "-c", "1500"}, 0, "Object value is valid\n", ""},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicSelection", "-c", "4"}, 5, "",
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicSelection", "-c", "3"}, 0, "Object value is valid\n", ""},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicVLanID", "-c", "4095"}, 5, "",
         "ERROR: The specified object value is not valid.\n"},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicVLanID", "5"}, 0, "Object value modified successfully\n",
         ""},
    };
    for (const Case& c : cases) {
        RunResult r = Korvex(c.words);
        // Element 4 is the object name, so a new case needs at least five words.
        EXPECT_EQ(r.status, c.status) << c.words[4] << " " << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words[4];
        EXPECT_EQ(r.err, c.err) << c.words[4];
    }
    // The refused 575 did not reach the record.
    EXPECT_TRUE(Has(Kivctl({"extcfg", "3", "0"}), "mtu=1500\n"));
    // VLAN ID 5 with the enable bit left as it was.
    EXPECT_EQ(Lan(20), "0500\n");
    RunResult r = Korvex({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicVLanID"});
    EXPECT_EQ(r.out, "5\n");
}

TEST_F(NicE2E, MacAddressByControllerType)
{
    // Set before the type is chosen and still used after the change to modular below. The digits
    // go in as capitals and come out in lower case with colons.
    Kivctl({"state", "set", "lan.1.5.0", "001122AABBCC"});
    Type(kMonolithic);
    RunResult r = Korvex({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicMacAddress"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "00:11:22:aa:bb:cc\n");

    Type(kModular);
    // A modular controller shows this address in preference to LAN parameter 5.
    Kivctl({"state", "set", "oem.chassismac", "0A0B0C0D0E0F"});
    r = Korvex({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicMacAddress"});
    EXPECT_EQ(r.out, "0a:0b:0c:0d:0e:0f\n");
    // All zeros counts as no chassis address, and the reading falls back to the LAN parameter.
    Kivctl({"state", "set", "oem.chassismac", "000000000000"});
    r = Korvex({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicMacAddress"});
    EXPECT_EQ(r.out, "00:11:22:aa:bb:cc\n");

    // The object that a monolithic controller lets korvex write is read only on a modular one,
    // though it is given the same value 5.
    r = Korvex({"config", "-g", "cfgLanNetworking", "-o", "cfgNicVLanID", "5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The specified object is READ ONLY and cannot be modified.\n");
}

TEST_F(NicE2E, GroupDisplayListsTheNicAndDnsObjects)
{
    Type(kMonolithic);
    RunResult r = Korvex({"getconfig", "-g", "cfgLanNetworking"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The exact text fixes the order of the objects as well. An empty name still gets its line,
    // with nothing after the equals sign.
    EXPECT_EQ(r.out,
              "cfgNicEnable=1\ncfgNicIPv4Enable=1\ncfgNicIpAddress=192.168.0.120\ncfgNicNetmask=255.255.255.0\n"
              "cfgNicGateway=192.168.0.1\ncfgNicUseDhcp=0\n# cfgNicMacAddress=02:4b:49:56:00:01\n"
              "cfgNicVLanEnable=0\ncfgNicVLanID=1\ncfgNicVLanPriority=0\ncfgNicSelection=2\n"
              "cfgDNSServersFromDHCP=0\ncfgDNSServer1=0.0.0.0\ncfgDNSServer2=0.0.0.0\ncfgDNSKivName=KIV-SIM0001\n"
              "cfgDNSDomainName=\ncfgDNSDomainNameFromDHCP=0\ncfgDNSRegisterKiv=0\n");
    EXPECT_EQ(r.err, "");
    r = Korvex({"getconfig", "-g", "cfgIPv6URL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "# cfgIPv6URLString=\n");
    // A refused reading is an error, never a value.
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=C1", "1", "token=03"});
    r = Korvex({"getconfig", "-g", "cfgNetTuning", "-o", "cfgNetTuningNicMtu"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: Failed to get object value.\n");
}

TEST_F(NicE2E, MalformedRecordIsAFailedRead)
{
    Type(kMonolithic);
    // A URL length past its 81 characters.
    Kivctl({"extcfg", "35", "0", "--raw", "52" + std::string(162, '6')});
    RunResult r = Korvex({"getconfig", "-g", "cfgIPv6URL", "-o", "cfgIPv6URLString"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Failed to get object value.\n");
    // The length 3 and the bytes of "abc" make a record of four bytes, which is accepted although
    // it is far shorter than the full size.
    Kivctl({"extcfg", "35", "0", "--raw", "03616263"});
    r = Korvex({"getconfig", "-g", "cfgIPv6URL", "-o", "cfgIPv6URLString"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "abc\n");
}

TEST_F(NicE2E, SetniccfgTogglesAndDhcp)
{
    Type(kMonolithic);
    // The option has no on or off argument: korvex reads the present state and writes the
    // opposite, so two runs return to the start.
    RunResult r = Korvex({"setniccfg", "-o"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "NIC is now DISABLED\n");
    r = Korvex({"setniccfg", "-o"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "NIC is now ENABLED\n");
    // After both toggles the record equals its first state, which shows that the link settings
    // beside nicEnabled were left alone.
    EXPECT_EQ(Kivctl({"extcfg", "2", "0"}),
              "fullDuplex=1\nautoNegotiation=1\nspeed100=1\nmode=2\nnicEnabled=1\nipv4Enabled=1\n");

    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=C1", "1", "token=02"});
    ClearLog();
    r = Korvex({"setniccfg", "-o"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: Unable to determine current NIC state.\n");
    // Without a known state there is no opposite to write, so the failed reading must stop the
    // command before anything is sent.
    EXPECT_EQ(Count(Log(), "HBRIDGESetKIVExtendedConfigParameter"), 0u);

    // The fault was for one request and is used up by now. An address source of 02 means DHCP in
    // IPMI, and 01 a static address.
    r = Korvex({"setniccfg", "-d"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DHCP is now ENABLED\n");
    EXPECT_EQ(Lan(4), "02\n");
    r = Korvex({"setniccfg", "-d"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "DHCP is already ENABLED\n");
}

TEST_F(NicE2E, SetniccfgStaticAddress)
{
    Type(kMonolithic);
    // With DHCP on beforehand, the source 01 checked below must come from the -s command.
    Korvex({"setniccfg", "-d"});
    RunResult r = Korvex({"setniccfg", "-s", "192.0.2.10", "255.255.255.0", "192.0.2.1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Static IP configuration enabled and modified successfully\n");
    // The addresses are stored as four bytes in hex: c0 00 02 0a is 192.0.2.10.
    EXPECT_EQ(Lan(3), "c000020a\n");
    EXPECT_EQ(Lan(6), "ffffff00\n");
    EXPECT_EQ(Lan(12), "c0000201\n");
    EXPECT_EQ(Lan(4), "01\n");

    // Drops the requests of the accepted command, so that the counts after the loop cover the
    // refused ones alone.
    ClearLog();
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"setniccfg", "-s", "1.2.3", "255.255.255.0", "192.0.2.1"}, "ERROR: Invalid IP address specified.\n"},
        {{"setniccfg", "-s", "192.0.2.11", "255.255.255.256", "192.0.2.1"}, "ERROR: Invalid subnet mask specified.\n"},
        {{"setniccfg", "-s", "a", "b"}, "ERROR: The -s option requires IP address, subnet mask, and gateway.\n"},
        {{"setniccfg", "-6"}, "ERROR: The -6 option can only be used in combination with the -d or -s option.\n"},
        {{"setniccfg", "-o", "-d"}, "ERROR: The -o option cannot be used with any other options.\n"},
        {{"setniccfg", "-s", "-d", "1", "2", "3"}, "ERROR: The -s option cannot be used with any other options.\n"},
        {{"setniccfg", "1", "2", "3"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"setniccfg"}, "ERROR: The syntax of the command specified is not correct.\n"},
    };
    for (const Case& c : cases) {
        r = Korvex(c.words);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    std::string log = Log();
    EXPECT_EQ(Count(log, "HBRIDGESetLANConfigurationParameter"), 0u) << log;
    EXPECT_EQ(Count(log, "HBRIDGESetKIVExtendedConfigParameter"), 0u);
    // Together with the two zero counts this shows that a command is checked in full before its
    // first write.
    EXPECT_EQ(Lan(3), "c000020a\n");

    Type(kModular);
    // A modular controller rejects all three spellings as bad syntax, although the words behind
    // them form a complete static IPv6 setting.
    for (const char* words : {"-6", "-d6", "-s6"}) {
        r = Korvex({"setniccfg", words, "::1", "64", "::2"});
        EXPECT_EQ(r.status, 2) << words;
        EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
    }
}

TEST_F(NicE2E, GetniccfgTakesNoOptions)
{
    // The whole display is shown by the IPv6 settings' own tests.
    RunResult r = Korvex({"getniccfg", "-x"});
    // An unknown option ends the command with status 2; the type is not set here because the
    // refusal is expected without it.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
}

TEST_F(NicE2E, FreshStateSavesAndLoadsBack)
{
    for (const char* type : {kModular, kMonolithic}) {
        testsupport::TempDir fresh;
        // Both programs now work on a state without earlier settings. The directory lasts for this
        // pass only, so the path must be set again before any further command.
        statePath = fresh.path();
        std::string saved = vartmp.path() + "/saved.cfg";
        Kivctl({"type", type});
        RunResult r = Korvex({"getconfig", "-f", saved});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string file = testsupport::ReadFile(saved);
        EXPECT_TRUE(Has(file, "[cfgLanNetworking]\ncfgNicEnable=1\ncfgNicIPv4Enable=1\n")) << file;
        EXPECT_TRUE(Has(file, "[cfgIPv6URL]\n# cfgIPv6URLString=\n"));
        // Checks both directions with one comparison: the section must be present on a monolithic
        // controller and missing on a modular one.
        EXPECT_EQ(Has(file, "[cfgNetTuning]\ncfgNetTuningNic100MB=1\ncfgNetTuningNicFullDuplex=1\n"
                            "cfgNetTuningNicMtu=1500\ncfgNetTuningNicAutoneg=1\n"),
                  std::string(type) == kMonolithic);
        // The file holds lines that begin with #, such as the one for cfgIPv6URLString, and must
        // load without an error all the same.
        r = Korvex({"config", "-f", saved});
        EXPECT_EQ(r.status, 0) << type << r.err;
        // Saving again gives the same file.
        r = Korvex({"getconfig", "-f", saved});
        EXPECT_EQ(testsupport::ReadFile(saved), file);
    }
}

}  // namespace
