// The system report and the diagnostics through the real korvex against
// the simulated Kiv: seed.sh fills every source of the report's sections;
// the tests add what the alert tests read and the faults they answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::RunResult;

namespace {

// What seed.sh leaves the report showing.
const std::string kReport = R"(
KIV Information:
KIV Date/Time           = Fri Mar 14 15:09:26 2025
Firmware Version        = 2.10
Firmware Build          = 15.04.01
Last Firmware Update    = Fri Mar 14 15:09:26 2025
Hardware Version        = X02
MAC Address             = 00:1a:2b:3c:4d:01

Common settings:
Register DNS KIV Name   = 1
DNS KIV Name            = kiv-lab7
Current DNS Domain      = lab.example
Domain Name from DHCP   = 0

IPv4 settings:
Enabled                 = 1
Current IP Address      = 192.0.2.7
Current IP Gateway      = 192.0.2.1
Current IP Netmask      = 255.255.255.0
DHCP Enabled            = 0
Current DNS Server 1    = 192.0.2.53
Current DNS Server 2    = 192.0.2.54
DNS Servers from DHCP   = 0

IPv6 settings:
Enabled                 = 1
Current IP Address 1    = 2001:db8::5
Current IP Gateway      = 2001:db8::1/64
Autoconfig              = 0
Link Local IP Address   = fe80::5/64
Current IP Address 2    = 2001:db8:2::2/66
Current IP Address 3    = 2001:db8:3::3/67
Current IP Address 4    = 2001:db8:4::4/68
Current IP Address 5    = 2001:db8:5::5/69
Current IP Address 6    = 2001:db8:6::6/70
Current IP Address 7    = 2001:db8:7::7/71
Current IP Address 8    = 2001:db8:8::8/72
Current IP Address 9    = 2001:db8:9::9/73
Current IP Address 10   = 2001:db8:10::10/74
Current IP Address 11   = 2001:db8:11::11/75
Current IP Address 12   = 2001:db8:12::12/76
Current IP Address 13   = 2001:db8:13::13/77
Current IP Address 14   = 2001:db8:14::14/78
Current IP Address 15   = 2001:db8:15::15/79
DNS Servers from DHCPv6 = 0
Current DNS Server 1    = 2001:db8::53
Current DNS Server 2    = 2001:db8::54

System Information:
System Model            = LabServer R740
System Revision         = III
System BIOS Version     = 2.4.7
BMC Firmware Version    = 02.31
Service Tag             = ABC1234
Express Svc Code        = 22453156048
Host Name               = host7.lab.example
OS Name                 = Debian GNU/Linux 12
Power Status            = ON

Watchdog Information:
Recovery Action         = Power Cycle
Present countdown value = 90 seconds
Initial countdown value = 120 seconds

Embedded NIC MAC Addresses:
NIC1 Ethernet           = 00:1A:2B:3C:4D:5E
        iSCSI           = 00:1A:2B:3C:4D:5F
NIC2 Ethernet           = 00:1A:2B:3C:4D:60
        iSCSI           = N/A
NIC3 Ethernet           = N/A
        iSCSI           = N/A
NIC4 Ethernet           = N/A
        iSCSI           = N/A

)";

const std::string kNote =
    "NOTE: The specified subcommand is not supported in the interface that is \ncurrently being used.\n\n";

// Seeding is left to each test rather than done in a SetUp, because one test needs the long
// variant and the diagnostics test needs no data at all.
class SysinfoE2E : public testsupport::LocalKivTest {
protected:
    // Fills the simulated Kiv by running seed.sh in a shell. The environment hands the script this
    // test's own state path and the built kivctl, so it writes to the same state that Korvex reads
    // afterwards. The function must stay void, since ASSERT_EQ returns without a value.
    void Seed(const std::string& variant = "")
    {
        std::vector<std::string> argv{"/bin/sh", testsupport::SourcePath("tests/e2e/sysinfo/seed.sh")};
        // An empty variant is left off, so the script sees no argument at all instead of an empty
        // one.
        if (!variant.empty()) argv.push_back(variant);
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        o.env["KIVCTL"] = testsupport::BinPath("kivctl");
        RunResult r = testsupport::Run(argv, o);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The lines of a report that hold a label and a value.
    static size_t Rows(const std::string& report) { return Count(report, " = "); }
};

TEST_F(SysinfoE2E, EverySectionInTableOrder)
{
    Seed();
    RunResult r = Korvex({"getsysinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The raw string starts right after its parenthesis, so the blank line before the first title
    // and the one after the last row are part of the comparison.
    EXPECT_EQ(r.out, kReport);

    // -r is -d; -w appends the unit to both countdowns.
    RunResult d = Korvex({"getsysinfo", "-d"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out.substr(0, 18), "\nKIV Information:\n");
    EXPECT_EQ(Rows(d.out), 6u);
    // Comparing two runs works although the section holds the date and time, because the simulated
    // Kiv reports the fixed time that kReport expects.
    EXPECT_EQ(Korvex({"getsysinfo", "-r"}).out, d.out);
    EXPECT_EQ(Korvex({"getsysinfo", "-w"}).out,
              "\nWatchdog Information:\nRecovery Action         = Power Cycle\n"
              "Present countdown value = 90 seconds\nInitial countdown value = 120 seconds\n\n");

    // -s: the system and the embedded NICs, the MACs in capitals.
    RunResult s = Korvex({"getsysinfo", "-s"});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out.find("\nSystem Information:\n"), 0u);
    EXPECT_TRUE(Has(s.out, "\nEmbedded NIC MAC Addresses:\nNIC1 Ethernet           = 00:1A:2B:3C:4D:5E\n"
                           "        iSCSI           = 00:1A:2B:3C:4D:5F\n"))
        << s.out;
    EXPECT_FALSE(Has(s.out, "KIV Information")) << s.out;
    // Nine system rows and eight NIC rows, two for each of the four NICs, where N/A counts as a
    // value too.
    EXPECT_EQ(Rows(s.out), 17u);

    // -A: one line of quoted titles and values, the same values in the
    // same order.
    RunResult a = Korvex({"getsysinfo", "-A"});
    EXPECT_EQ(a.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(a.out.rfind("\"KIV Information:\" \"", 0), 0u) << a.out;
    EXPECT_EQ(Count(a.out, "\n"), 1u);
    EXPECT_TRUE(Has(a.out, "\"Fri Mar 14 15:09:26 2025\" \"2.10\" \"15.04.01\""));
    EXPECT_TRUE(Has(a.out, "\"Watchdog Information:\" \"Power Cycle\" \"90 seconds\" \"120 seconds\" "));
    // Each title and each value stands in one pair of quotes, and row labels are left out: seven
    // titles and the 60 rows of kReport make 67 quoted texts, or 134 quotation marks.
    EXPECT_EQ(Count(a.out, "\""), 2u * (7 + Rows(kReport)));

    // The pass-through table (the firmware middleware answers) runs the
    // same report.
    Kivctl({"mw", "on"});
    RunResult mw = Korvex({"getsysinfo"});
    EXPECT_EQ(mw.status, 0) << mw.err;
    EXPECT_EQ(mw.out, kReport);
    Kivctl({"mw", "off"});

    RunResult x = Korvex({"getsysinfo", "-x"});
    EXPECT_EQ(x.status, 2);
    EXPECT_EQ(x.out, "");
    EXPECT_EQ(x.err, "ERROR: The syntax of the command specified is not correct.\n");
}

TEST_F(SysinfoE2E, IPv6AddressesCarryTheirPrefixLengths)
{
    Seed();
    RunResult r = Korvex({"getsysinfo", "-6"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The line break right after the address pins that address 1 carries no prefix length, unlike
    // the gateway, the link local address and address 15 below.
    EXPECT_TRUE(Has(r.out, "\nCurrent IP Address 1    = 2001:db8::5\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nCurrent IP Gateway      = 2001:db8::1/64\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nLink Local IP Address   = fe80::5/64\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nCurrent IP Address 15   = 2001:db8:15::15/79\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "Prefix Length")) << r.out;
    EXPECT_FALSE(Has(r.out, "Link Location")) << r.out;

    // An unset address shows alone, without the prefix length.
    Kivctl({"extcfg", "0x20", "0", "gateway=::", "ext9=::"});
    // Both rows had a length in the seeded report, /64 for the gateway and /73 for address 9, so
    // this run shows that it is dropped together with the address.
    r = Korvex({"getsysinfo", "-6"});
    EXPECT_TRUE(Has(r.out, "\nCurrent IP Gateway      = ::\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nCurrent IP Address 9    = ::\n")) << r.out;
}

TEST_F(SysinfoE2E, AFailedReadIsUnknownAndTheReportGoesOn)
{
    Seed();
    // Each of the chassis status read's four attempts fails (the
    // connectivity check after the failed command finds the BMC again).
    Kivctl({"fault", "add", "HBRIDGEGetChassisStatus", "cc=c3", "4"});
    RunResult r = Korvex({"getsysinfo"});
    // One unreadable value makes the exit status 1, yet the report is still printed in full and
    // the error stream stays empty.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, "\nPower Status            = <UNKNOWN>\n")) << r.out;
    // Nothing else changed: the report is the seeded one with that value.
    std::string expected = kReport;
    const std::string on = "Power Status            = ON\n";
    // The row in kReport must match this text exactly, spaces included: if it is not found,
    // replace gets npos as its position and throws out_of_range.
    expected.replace(expected.find(on), on.size(), "Power Status            = <UNKNOWN>\n");
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Kivctl({"fault", "list"}), "") << "the rule was used up by that one read";

    // With the rule used up, the next run must read ON again, so a failed read may leave nothing
    // behind.
    RunResult again = Korvex({"getsysinfo", "-s"});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(Has(again.out, "Power Status            = ON\n"));
}

TEST_F(SysinfoE2E, BmcFirmwareLineByKivType)
{
    Seed();
    // The value 0x01 hides the line although it lacks the top bit that 0x81 and 0x8F share, so a
    // check of that bit alone would not pass these cases.
    struct Case {
        const char* type;
        bool shown;
    } cases[] = {{"0x07", true}, {"0x00", true}, {"0x81", false}, {"0x8F", false}, {"0x01", false}};
    for (const Case& c : cases) {
        Type(c.type);
        RunResult r = Korvex({"getsysinfo", "-s"});
        EXPECT_EQ(r.status, 0) << c.type << r.err;
        EXPECT_EQ(Has(r.out, "\nBMC Firmware Version    = 02.31\n"), c.shown) << c.type << r.out;
        EXPECT_EQ(Has(r.out, "BMC Firmware"), c.shown) << c.type;
        // Checks the neighbours of the line. When it is hidden, the service tag must follow the
        // BIOS version directly, with no gap left; when it is shown, it stands between them, so
        // the joined text must be absent. Hence the comparison with != here.
        EXPECT_TRUE(Has(r.out, "\nSystem BIOS Version     = 2.4.7\nService Tag             = ABC1234\n") != c.shown)
            << c.type << r.out;
    }
}

TEST_F(SysinfoE2E, LongNamesPrintEveryRowWhole)
{
    Seed("long");
    RunResult r = Korvex({"getsysinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Long values must neither add rows nor swallow any, so the count stays at the 60 of the
    // normal report.
    EXPECT_EQ(Rows(r.out), Rows(kReport));
    for (const char* title : {"KIV Information:", "Common settings:", "IPv4 settings:", "IPv6 settings:",
                              "System Information:", "Watchdog Information:", "Embedded NIC MAC Addresses:"}) {
        EXPECT_EQ(Count(r.out, std::string("\n") + title + "\n"), 1u) << title;
    }
    // The longest texts the Kiv holds, whole.
    std::string host, domain;
    while (host.size() < 254) host += "host7.lab.example.";
    while (domain.size() < 254) domain += "lab.example.";
    EXPECT_TRUE(Has(r.out, "\nHost Name               = " + host.substr(0, 254) + "\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nCurrent DNS Domain      = " + domain.substr(0, 254) + "\n")) << r.out;
    // This address is already at full length, 39 characters in eight groups of four digits, and is
    // printed with its leading zeros.
    EXPECT_TRUE(Has(r.out, "\nCurrent IP Address 15   = 2001:0db8:abcd:000f:1234:5678:9abc:def0/79\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nEmbedded NIC MAC Addresses:\n"));
    EXPECT_TRUE(Has(r.out, "        iSCSI           = N/A\n\n"));
    // The two names account for only 480 of the extra characters, 254 instead of 17 for the host
    // and 254 instead of 11 for the domain. The rest must come from other long values, so this
    // also shows that the long variant was really seeded.
    EXPECT_GT(r.out.size(), kReport.size() + 1000);
}

TEST_F(SysinfoE2E, ControlBytesOfTheKivShowAsHex)
{
    Seed();
    // A host name of 13 bytes that would clear the screen: ESC [ 2 J, then text.
    Kivctl({"state", "set", "ipmi/sysinfo.2.0.0", "00000d1b5b324a686f7374372e6c61620000"});
    RunResult r = Korvex({"getsysinfo", "-s"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The doubled backslash expects four printed characters in place of the one ESC byte; the [2J
    // after it is ordinary text and stays. The next check looks for the raw byte itself.
    EXPECT_TRUE(Has(r.out, "\nHost Name               = \\x1b[2Jhost7.lab\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "\x1b"));
}

TEST_F(SysinfoE2E, ServiceTag)
{
    Seed();
    RunResult r = Korvex({"getsvctag"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ABC1234\n");

    r = Korvex({"getsvctag", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");

    // A tag made up of zero bytes counts as not populated. That is an answer and not an error, so
    // the exit status stays 0.
    Kivctl({"state", "set", "ipmi/sysinfo.197.0.0", "0000000000000000"});
    r = Korvex({"getsvctag"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "The service tag is not currently populated.\n");
}

TEST_F(SysinfoE2E, DiagnosticsAreNotOfferedLocally)
{
    ClearLog();
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
             {"arp"}, {"ifconfig"}, {"netstat"}, {"ping", "1.2.3.4"}, {"kivdump"}}) {
        // No seeding is needed, as the commands are turned down whatever the Kiv holds. The note
        // goes to standard output, and ping gets it even with a valid argument.
        RunResult r = Korvex(words);
        EXPECT_EQ(r.status, 11) << words[0];
        EXPECT_EQ(r.out, kNote) << words[0];
    }
}

TEST_F(SysinfoE2E, TestEmail)
{
    Seed();
    ClearLog();
    RunResult r = Korvex({"testemail", "-i", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Test email sent successfully\n");
    std::string log = Log();
    EXPECT_EQ(Count(log, "\"op\":\"HBRIDGESetKIVExtendedConfigParameter\""), 1u) << log;
    // The index 02 comes from -i 2, and the frame holds six bytes, in line with the length 0006.
    EXPECT_TRUE(Has(log, "\"token\":\"14\",\"index\":\"02\",\"offset\":\"0000\",\"length\":\"0006\",\"frame\":"
                         "\"060001010009\""))
        << log;

    const std::string index = "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n";
    // The indexes 5 and 0 lie just outside the range 1 to 4. 1a must be refused as a whole, since
    // a parser that stops at the first letter would take it for 1. A capital -I is not -i and gets
    // a message of its own.
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"testemail", "-i", "5"}, index},
        {{"testemail", "-i", "0"}, index},
        {{"testemail", "-i", "1a"}, index},
        {{"testemail", "-I", "1"},
         "ERROR: Invalid syntax. The requestsed subcommand requires -i <index> to\nbe specified.\n"},
        {{"testemail", "-i"}, "ERROR: The syntax of the command specified is not correct.\n"},
    };
    // Cleared once before the loop, so that the zero count after it covers all the refused command
    // lines together.
    ClearLog();
    for (const Case& c : cases) {
        r = Korvex(c.words);
        EXPECT_EQ(r.status, 2) << c.words.back();
        EXPECT_EQ(r.out, "") << c.words.back();
        EXPECT_EQ(r.err, c.err) << c.words.back();
    }
    EXPECT_EQ(Count(Log(), "\"token\":\"14\""), 0u) << "nothing sent for a refused command line";

    // The Kiv refuses the test: the message on standard output, once sent.
    Kivctl({"fault", "add", "HBRIDGESetKIVExtendedConfigParameter", "cc=c1", "1", "token=14"});
    ClearLog();
    r = Korvex({"testemail", "-i", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Unable to send test email. Please make sure that your email alerts\nhave been configured "
                     "correctly and connectivity to \nthe SMTP server exists.\n");
    EXPECT_EQ(r.err, "");
    // One message means no second attempt. The rule refuses only one write, so a retry would have
    // gone through and turned the failure into a success.
    EXPECT_EQ(Count(Log(), "\"token\":\"14\""), 1u);
}

TEST_F(SysinfoE2E, TestTrap)
{
    Seed();
    // Destination 1's policy entry off, destination 2's on without an
    // address, destination 3 on with 192.0.2.99.
    Kivctl({"state", "set", "ipmi/pef.9.1", "01101100"});
    Kivctl({"state", "set", "ipmi/pef.9.2", "02181100"});
    Kivctl({"state", "set", "ipmi/pef.9.3", "03181100"});
    Kivctl({"state", "set", "ipmi/lan.1.19.2", "02000000000000000000000000"});
    Kivctl({"state", "set", "ipmi/lan.1.19.3", "030000c0000263000000000000"});

    RunResult r = Korvex({"testtrap", "-i", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Trap at specified index is not currently enabled.\n");
    r = Korvex({"testtrap", "-i", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Trap destination address must be configured.\n");
    // The log is not cleared in this test, so the count covers both refused runs.
    EXPECT_EQ(Count(Log(), "HBRIDGEAlertImmediate"), 0u);
    EXPECT_EQ(Kivctl({"state", "dump", "ipmi"}).find("alert.count"), std::string::npos) << "no alert was sent";

    r = Korvex({"testtrap", "-i", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Test trap sent successfully\n");
    // Alert Immediate to destination 3 with string selector 0, once.
    EXPECT_EQ(Kivctl({"state", "get", "ipmi/alert.last"}), "0300\n");
    // The counter is stored with its lowest byte first, so 01000000 means one alert.
    EXPECT_EQ(Kivctl({"state", "get", "ipmi/alert.count"}), "01000000\n");

    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
             {"testtrap", "-I", "1"}, {"testtrap", "-i"}, {"testtrap", "-i", "3", "x"}}) {
        // The last case names destination 3, which has just worked, so the extra word alone causes
        // the refusal. Unlike testemail, a capital -I gets the general syntax message here.
        r = Korvex(words);
        EXPECT_EQ(r.status, 2) << words.size();
        EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
    }
    r = Korvex({"testtrap", "-i", "5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n");

    Kivctl({"fault", "add", "HBRIDGEAlertImmediate", "cc=c1", "1"});
    r = Korvex({"testtrap", "-i", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // This failure is reported on the error stream, whereas testemail prints its own on standard
    // output.
    EXPECT_EQ(r.err, "ERROR: Unable to send test trap. Please make sure that your trap\nhas been configured correctly "
                     "and connectivity to \nthe destination endpoint exists.\n");
    // The counter still stands at the one alert sent earlier. The rule covers a single command, so
    // a retry would have succeeded and raised it to two.
    EXPECT_EQ(Kivctl({"state", "get", "ipmi/alert.count"}), "01000000\n") << "a refused alert is not sent again";
}

}  // namespace
