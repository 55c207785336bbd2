// The DNS, security and IP blocking and IPv6 settings through the real
// korvex against the simulated Kiv: the objects of cfgLanNetworking,
// cfgKivTuning and cfgIPv6LanNetworking, the whole getniccfg display and
// setniccfg's IPv6 forms, with the bytes that reach the Kiv read from the
// request log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "proc.hpp"

using testsupport::RunResult;

namespace {

// Each korvex command runs as its own process, and its exit status and text are compared with what
// the simulated Kiv was sent and what it holds afterwards. Both sides meet in the state directory
// named by KIVSIM_STATE: kivctl puts values and faults there, korvex acts on them, and kivctl then
// hands back the request log or the stored record. A test chooses the controller type before its
// first korvex call, and clears the log where earlier requests would spoil the comparison. A value
// read back by a later process must therefore have come from the Kiv's state, not from korvex's
// memory.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// These stay text because they are passed to kivctl as words. Comparing two of them needs a
// std::string on one side, as a plain == would compare pointers.
constexpr const char* kMonolithic = "0x01";
constexpr const char* kModular = "0x81";

// The frames the Kiv was sent for a token, in order.
std::vector<std::string> Frames(const std::string& log, const std::string& token)
{
    std::vector<std::string> frames;
    size_t at = 0;
    // The closing quote is part of the search text, so an operation whose name merely begins the
    // same way is not taken.
    const std::string op = "\"op\":\"HBRIDGESetKIVExtendedConfigParameter\"";
    while ((at = log.find(op, at)) != std::string::npos) {
        // A last line without a newline gives npos here: substr then takes the rest of the log,
        // and the next find from npos ends the loop.
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end - at);
        at = end;
        // The line was cut from the operation onwards, so the token and the frame are found only
        // if they follow it in the log entry.
        if (!Has(line, "\"token\":\"" + token + "\"")) continue;
        size_t f = line.find("\"frame\":\"");
        if (f == std::string::npos) continue;
        // Nine is the length of the text "frame":" with its quotes, which moves f to the first hex
        // digit.
        f += 9;
        frames.push_back(line.substr(f, line.find('"', f) - f));
    }
    return frames;
}

// googletest builds a new fixture object for each test, so directories, faults and log entries do
// not carry over from one test to the next.
class NetSecE2E : public ::testing::Test {
protected:
    testsupport::TempDir state, run, vartmp;
    // Must stay declared after state, because members are initialised in declaration order. It is
    // a separate string so that a test can point both programs at another state directory halfway
    // through.
    std::string statePath = state.path();

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so without root the tests count as
        // skipped and not as failed.
        if (geteuid() != 0) GTEST_SKIP() << "local korvex and mount namespaces need the superuser";
    }

    // Returns the result unjudged, since many tests expect a refusal and check the status
    // themselves. The words follow the front_nsrun program, its two directories and the korvex
    // path.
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

    // A kivctl failure is reported here, so a broken preparation shows up as such and not just as
    // a puzzling korvex result later. The expectation is not fatal: the test goes on with whatever
    // was printed.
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
};

TEST_F(NetSecE2E, DnsServerWrittenByFieldAndGuardedByDhcp)
{
    Type(kMonolithic);
    RunResult r = Korvex({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSServer1", "10.0.0.1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    EXPECT_EQ(Frames(Log(), "06"), std::vector<std::string>{"1200010200000a0000010000000000000000"});
    r = Korvex({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgDNSServer1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "10.0.0.1\n");
    EXPECT_TRUE(Has(Korvex({"getconfig", "-g", "cfgLanNetworking"}).out,
                    "cfgDNSServersFromDHCP=0\ncfgDNSServer1=10.0.0.1\ncfgDNSServer2=0.0.0.0\n"
                    "cfgDNSKivName=KIV-SIM0001\ncfgDNSDomainName=\ncfgDNSDomainNameFromDHCP=0\n"
                    "cfgDNSRegisterKiv=0\n"));

    // kivctl takes the token in decimal and the log shows it in hex; 6 is the same in both. The
    // log must be cleared here, or the frame of the accepted write would still be found below.
    Kivctl({"extcfg", "6", "0", "dhcpEnabled=1"});
    ClearLog();
    r = Korvex({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSServer1", "10.0.0.2"});
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.err, "ERROR: The DNS server IP address is not allowed to be configured \n"
                     "if DNS server DHCP (cfgDNSServersFromDHCP) is enabled.\n");
    EXPECT_TRUE(Frames(Log(), "06").empty());

    // A refused write is reported, sent once.
    Kivctl({"extcfg", "6", "0", "dhcpEnabled=0"});
    // The fault applies to one request. If korvex repeated the refused write, the second attempt
    // would go through, giving two frames and the new name.
    Kivctl({"fault", "add", "HBRIDGESetKIVExtendedConfigParameter", "cc=C1", "1", "token=06"});
    ClearLog();
    r = Korvex({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSKivName", "kiv-2"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Frames(Log(), "06").size(), 1u);
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgDNSKivName"}).out, "KIV-SIM0001\n");
}

TEST_F(NetSecE2E, SecurityRecordSentWholeWithZerosOutsideTheMask)
{
    Type(kMonolithic);
    RunResult r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneIpRangeMask", "255.255.255.0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    // 0x18 = 24 bytes in all. Mask 04 picks the third field, ffffff00, after one byte for the
    // enable setting and four for the address, both zero in the frame.
    EXPECT_EQ(Frames(Log(), "13"), std::vector<std::string>{"18000104000000000000ffffff0000000000000000000000"});
    // With -c a value is checked without being written, and a bad one gives status 5. The four
    // counts sit on both sides of the limits: 1 and 17 are refused, 2 and 16 accepted.
    struct Check {
        const char* count;
        int status;
    } checks[] = {{"1", 5}, {"17", 5}, {"2", 0}, {"16", 0}};
    for (const Check& c : checks) {
        r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneIpBlkFailCount", "-c", c.count});
        EXPECT_EQ(r.status, c.status) << c.count << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, "Object value is valid\n") << c.count;
        }
    }
    r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneIpBlkFailCount", "12"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneIpBlkFailCount"});
    EXPECT_EQ(r.out, "12\n");
    // The Kiv changed only the masked fields.
    EXPECT_EQ(Kivctl({"extcfg", "19", "0"}),
              "ipRangeEnabled=0\nipRangeAddress=c0a80100\nipRangeMask=ffffff00\nipBlockEnabled=1\n"
              "ipBlockFailCount=12\nipBlockFailWindow=60\nipBlockPenaltyTime=300\n");

    // A refused reading is an error, never a value.
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=C1", "1", "token=13"});
    r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneIpRangeMask"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: Failed to get object value.\n");
}

TEST_F(NetSecE2E, IPv6PrefixLengthAndTheAddressesTheKivReports)
{
    Type(kMonolithic);
    // Automatic configuration on (factory): the static settings are refused.
    RunResult r = Korvex({"config", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6PrefixLength", "64"});
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.err, "ERROR: The requested object is not allowed to be configured if Auto Config \nis enabled.\n");
    // The prefix length starts from 0, so the 64 read back further down can only come from the
    // write. Token 32 appears as 20 in the log.
    Kivctl({"extcfg", "32", "0", "autoConfig=0", "prefixLen=0"});
    ClearLog();
    r = Korvex({"config", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6PrefixLength", "64"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    // Sixteen payload bytes, the prefix length at offset 3.
    EXPECT_EQ(Frames(Log(), "20"), std::vector<std::string>{"150001080000000040000000000000000000000000"});
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6PrefixLength"}).out, "64\n");
    // An IPv6 prefix has at most 128 bits, so 129 is the first value past the end.
    r = Korvex({"config", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6PrefixLength", "129"});
    EXPECT_EQ(r.status, 2);

    // Addresses 8 and 9 differ, so a reading that took the neighbouring entry would show. The
    // value 2 must come back as it is, not reduced to 0 or 1.
    Kivctl({"extcfg", "32", "0", "autoDns=2", "ext8=2001:db8::8", "ext9Prefix=56", "ext9=2001:db8::9"});
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6DNSServersFromDHCP6"}).out, "2\n");
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6Address9"}).out, "2001:db8::9\n");
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6PrefixLength9"}).out, "56\n");
    // Address 9 can be read but not set, even with a well-formed address.
    r = Korvex({"config", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6Address9", "2001:db8::1"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(NetSecE2E, GetniccfgShowsEveryBlock)
{
    const std::string ipv4 =
        "\nIPv4 settings:\n"
        "NIC Enabled     = 1\n"
        "IPv4 Enabled    = 1\n"
        "DHCP Enabled    = 0\n"
        "IP Address      = 192.168.0.120\n"
        "Subnet Mask     = 255.255.255.0\n"
        "Gateway         = 192.168.0.1\n";
    std::string ipv6 =
        "\nIPv6 settings:\n"
        "IPv6 Enabled       = 1\n"
        "DHCP6 Enabled      = 0\n"
        "IP Address 1       = 2001:db8::5\n"
        "Prefix Length      = 64\n"
        "Gateway            = 2001:db8::1\n"
        "Link Local Address = fe80::1/64\n"
        "IP Address 2       = ::\n";
    // One space fewer from 10 on keeps the equals signs in one column. Address 9 carries its
    // prefix on the same line, unlike address 1, which has a separate line for it.
    for (int n = 3; n <= 15; ++n)
        ipv6 += "IP Address " + std::to_string(n) + std::string(n < 10 ? 7 : 6, ' ') + "= " +
                (n == 9 ? std::string("2001:db8::9/56") : std::string("::")) + "\n";
    // The text stops before the value, so the check covers the heading and the place of the block
    // right after the IPv6 part, not the selection itself.
    const std::string lom = "\nLOM Status:\nNIC Selection   = ";
    // The monolithic type comes last and stays in force for the checks after the loop.
    for (const char* type : {kModular, kMonolithic}) {
        Type(type);
        Kivctl({"extcfg", "32", "0", "enabled=1", "autoConfig=0", "address=2001:db8::5", "prefixLen=64",
                "gateway=2001:db8::1", "linkLocal=fe80::1", "block=00004000000000000000000000000000",
                "ext9Prefix=56", "ext9=2001:db8::9"});
        RunResult r = Korvex({"getniccfg"});
        EXPECT_EQ(r.status, 0) << type << r.err;
        EXPECT_TRUE(r.out.starts_with(ipv4 + ipv6)) << type << r.out;
        if (std::string(type) == kMonolithic) {
            EXPECT_TRUE(Has(r.out, ipv6 + lom)) << r.out;
        } else {
            // Full equality proves that nothing follows the IPv6 block on a modular controller.
            EXPECT_EQ(r.out, ipv4 + ipv6);
        }
    }
    // "Prefix Length" only when address 1 is not "::".
    Kivctl({"extcfg", "32", "0", "address=::"});
    RunResult r = Korvex({"getniccfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, "IP Address 1       = ::\nGateway            = 2001:db8::1\n")) << r.out;
    // A refused IPv6 reading ends the display with the refusal.
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "cc=C1", "1", "token=20"});
    r = Korvex({"getniccfg"});
    EXPECT_EQ(r.status, 1);
    // The IPv4 block was already printed when the reading failed, so it stays on standard output
    // and the exit status alone tells that the display is incomplete.
    EXPECT_EQ(r.out, ipv4);
}

TEST_F(NetSecE2E, SetniccfgIPv6Forms)
{
    Type(kMonolithic);
    Kivctl({"extcfg", "32", "0", "autoConfig=0"});
    RunResult r = Korvex({"setniccfg", "-d6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DHCP6 is now ENABLED\n");
    // The same command again finds DHCP6 already on, which is a success with its own message.
    r = Korvex({"setniccfg", "-d6"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "DHCP6 is already ENABLED\n");

    ClearLog();
    r = Korvex({"setniccfg", "-s6", "2001:db8::10", "64", "2001:db8::1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Static IP configuration enabled and modified successfully\n");
    // Automatic configuration off first, then address, prefix and gateway.
    EXPECT_EQ(Frames(Log(), "20"),
              (std::vector<std::string>{"150001100000000000000000000000000000000000",
                                        "2100010200000c323030313a6462383a3a31300000000000000000000000000000",
                                        "150001080000000040000000000000000000000000",
                                        "200001040000000b323030313a6462383a3a3100000000000000000000000000"}));
    std::string v6 = Kivctl({"extcfg", "32", "0"});
    EXPECT_TRUE(Has(v6, "address=2001:db8::10\ngateway=2001:db8::1\nprefixLen=64\nautoConfig=0\n")) << v6;
}

TEST_F(NetSecE2E, FreshStateSavesAndLoadsBackWithAndWithoutMiddleware)
{
    // Four passes in all, each on an untouched state, so that no pass can lean on what an earlier
    // one loaded.
    for (const char* mw : {"off", "on"}) {
        for (const char* type : {kModular, kMonolithic}) {
            testsupport::TempDir fresh;
            // This directory belongs to the current pass, so nothing may use statePath after the
            // loop.
            statePath = fresh.path();
            std::string saved = vartmp.path() + "/saved.cfg";
            Type(type);
            Kivctl({"mw", mw});
            RunResult r = Korvex({"getconfig", "-f", saved});
            // Fatal, because the remaining steps of the pass load and compare this file.
            ASSERT_EQ(r.status, 0) << r.err;
            std::string file = testsupport::ReadFile(saved);
            EXPECT_TRUE(Has(file, "cfgKivTuneIpRangeEnable=0\ncfgKivTuneIpRangeAddr=192.168.1.0\n"
                                  "cfgKivTuneIpRangeMask=255.255.255.0\ncfgKivTuneIpBlkEnable=1\n"
                                  "cfgKivTuneIpBlkFailCount=5\ncfgKivTuneIpBlkFailWindow=60\n"
                                  "cfgKivTuneIpBlkPenaltyTime=300\n"))
                << file;
            EXPECT_TRUE(Has(file, "cfgDNSServersFromDHCP=0\ncfgDNSServer1=0.0.0.0\n")) << file;
            EXPECT_TRUE(Has(file, "[cfgIPv6LanNetworking]\ncfgIPv6Enable=0\ncfgIPv6Address1=::\n")) << file;
            r = Korvex({"config", "-f", saved});
            EXPECT_EQ(r.status, 0) << mw << type << r.err;
            r = Korvex({"getconfig", "-f", saved});
            EXPECT_EQ(r.status, 0);
            // Loading a saved configuration must leave the settings as they were; a value altered
            // on the way in or out would make the second file differ.
            EXPECT_EQ(testsupport::ReadFile(saved), file) << mw << type;
        }
    }
}

}  // namespace
