// The system report and the diagnostics through a fake client table.
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "kivmethod.h"
#include "scripted.hpp"
#include "subcommands/subcommands.h"

namespace {

using configtest::Output;

// Runs the network displays, kivdump, getsysinfo, getsensors, the alert tests and the help
// printers against scripted controller answers, checking exit code, standard output and error
// text. Commands reach the fakes through context.clientInterface: method calls take a Reply
// scripted by path and method, sensor reads come from the maps in Fake, and property reads are
// served from the base fixture's objects. The fakes are free functions and find their data through
// g_fake, so it must point at the fixture's member before a command runs.
struct Reply {
    CIM_STATUS status = CIM_OK;
    uint32_t methodStatus = 0;
    std::string output;
    bool writesStatus = true;   // false: the call leaves the word as it found it
};

struct Fake {
    std::map<std::string, std::deque<Reply>> answers;    // by "path.method"; the last repeats
    std::vector<std::string> calls;                       // "path.method|input|outSize|preset"
    // Sensors by index: their values; an index without one answers 6.
    std::map<unsigned, std::map<std::string, std::string>> sensors;
    // A status set here wins over the sensor's values, so a sensor that exists can be made to
    // fail.
    std::map<unsigned, CIM_STATUS> sensorStatus;
    // The index last asked for by FakeGetInstance; FakeValue answers from it because the instance
    // itself carries no data.
    unsigned current = 0;
    // Makes FakeInitInstance answer null, as if the instance buffer could not be set up.
    bool noInstance = false;
};
Fake* g_fake = nullptr;

CIM_STATUS FakeInvoke(ObjMgrHandle*, const char* path, const char* method, const char* input, uint32_t size,
                      char* out, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    const std::string key = std::string(path) + "." + method;
    // Logged before anything is written, so the last part shows what the caller had put in the
    // status word. A null input is logged as an empty text.
    g_fake->calls.push_back(key + "|" + (input ? input : "") + "|" + std::to_string(size) + "|" +
                            std::to_string(*methodStatus));
    const Reply a = testsupport::NextReply(g_fake->answers, key);
    testsupport::FillOut(out, size, a.output);
    // Skipping the write leaves the caller's preset in place, which tells a command that trusts
    // the word from one that looks at the call's status first.
    if (a.writesStatus) *methodStatus = a.methodStatus;
    return a.status;
}

ObjMgrInstance* FakeInitInstance(void* buffer, uint32_t)
{
    // Hands back the caller's own buffer, so there is nothing to release; its content is not used
    // by the other fakes.
    return g_fake->noInstance ? nullptr : static_cast<ObjMgrInstance*>(buffer);
}

CIM_STATUS FakeGetInstance(ObjMgrHandle*, const char* path, const char* filter, ObjMgrInstance*)
{
    g_fake->calls.push_back(std::string(path) + (filter ? filter : ""));
    // The index is what follows the last equals sign: OEM_QARN_Sensor.Index=3 gives 3, and a path
    // without one gives 0.
    const char* eq = std::strrchr(path, '=');
    g_fake->current = eq ? static_cast<unsigned>(std::stoul(eq + 1)) : 0;
    if (auto s = g_fake->sensorStatus.find(g_fake->current); s != g_fake->sensorStatus.end()) return s->second;
    // The no-such-property status for an index without a sensor is what ends a listing.
    return g_fake->sensors.count(g_fake->current) ? CIM_OK : CIM_NO_SUCH_PROPERTY;
}

const char* FakeValue(const ObjMgrInstance*, const char* name)
{
    auto& values = g_fake->sensors[g_fake->current];
    auto v = values.find(name);
    // A null stands for a missing property. Otherwise the pointer leads into the map and holds
    // until that entry is changed or removed.
    return v == values.end() ? nullptr : v->second.c_str();
}

const ClientInterfaceTable* Table()
{
    // Built once from the base fixture's table with four entries replaced; the rest keep serving
    // property reads from objects. Being static, it outlives every context that points at it.
    static const ClientInterfaceTable table = [] {
        ClientInterfaceTable t = *configtest::FakeClientTable();
        t.invokeMethod = FakeInvoke;
        t.initInstance = FakeInitInstance;
        t.getInstance = FakeGetInstance;
        t.instanceGetPropertyValue = FakeValue;
        return t;
    }();
    return &table;
}

const std::string kRefusal = std::string("ERROR: ") + KORVEX_GENERIC_REFUSAL + "\n";
const std::string kPrivileges = "ERROR: Insufficient user privileges to perform operation.\n";
const std::string kNoOptions = "ERROR: Invalid syntax. The specified subcommand does not require any options.\n";
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

class SysinfoCommands : public configtest::ConfigTest {
protected:
    Fake fake;
    void SetUp() override
    {
        // The base set-up comes first, since its client table is then replaced with the one above.
        ConfigTest::SetUp();
        context.clientInterface = Table();
        g_fake = &fake;
    }
    void TearDown() override
    {
        // Cleared before the base tears down, because fake is a member and goes away with the
        // fixture.
        g_fake = nullptr;
        ConfigTest::TearDown();
    }
    // Replaces the whole queue for the key with a single reply, which then repeats for every
    // further call.
    void Answer(const std::string& key, Reply a) { fake.answers[key] = {a}; }
};

// ---- The method-text family ---------------------------------------------------

TEST_F(SysinfoCommands, MethodTextFamilyExitTable)
{
    // One entry per command: the words it is given, the method, input and output size it must ask
    // for, and the text it prints when the call itself fails.
    struct Member {
        int (*handler)(KorvexExecutionContext*, int, char**);
        std::vector<std::string> words;
        std::string method, input, size, failure;
    } members[] = {
        {KorvexNetstat, {}, "GetNetworkInfo", "", "16384", kRefusal},
        {KorvexIfconfig, {}, "GetInterfaceInfo", "", "8192", "ERROR: Unable to get NIC interface information\n"},
        {KorvexArp, {}, "GetArpInfo", "", "8192", kRefusal},
        {KorvexPing, {"192.0.2.9"}, "SendPing", "192.0.2.9", "8192", kRefusal},
    };
    for (const Member& m : members) {
        // The same key selects the scripted reply and begins the expected call record.
        const std::string key = "OEM_QARN_NIC." + m.method;
        // Plain texts in the table: g++ 12 at -O3 takes the temporary strings
        // of such a table for uninitialised.
        struct Row {
            struct {
                CIM_STATUS status;
                uint32_t methodStatus;
                const char* output;
                bool writesStatus = true;
            } reply;
            int exit;
            const char* out;
            const char* err;
            bool failure = false;  // the member's own failure text in place of err
        } const rows[] = {
            {{CIM_OK, 0, "the Kiv's %s text\n"}, 0, "the Kiv's %s text\n\n", ""},
            {{CIM_OK, 3, "ignored"}, 1, "", kRefusal.c_str()},
            {{CIM_ACCESS_DENIED, 0, ""}, 9, "", kPrivileges.c_str()},
            {{CIM_FAILED, 0, ""}, 2, "", "", true},
            // A failed call that wrote no status word: only its failure.
            {{CIM_NOT_SUPPORTED, 0, "", false}, 2, "", "", true},
        };
        // The rows pin the exit codes: 0 for success, 1 for a non-zero method status, 9 for denied
        // access, 2 for another failed call. The method status counts only when the call
        // succeeded.
        for (const Row& r : rows) {
            Answer(key, Reply{r.reply.status, r.reply.methodStatus, r.reply.output, r.reply.writesStatus});
            fake.calls.clear();
            Output o;
            EXPECT_EQ(Run(m.handler, m.words, &o), r.exit) << m.method << " " << r.reply.status;
            // The percent sign in the scripted text must come out as it is, so the controller's
            // answer may not be used as a format. One newline is added after the text.
            EXPECT_EQ(o.out, r.out) << m.method;
            EXPECT_EQ(o.err, r.failure ? m.failure : std::string(r.err)) << m.method;
            ASSERT_EQ(fake.calls.size(), 1u);
            // One call, with the expected size and a zero in the status word beforehand; without
            // that zero, a call that leaves the word unwritten would be judged on a stray value.
            EXPECT_EQ(fake.calls[0], key + "|" + m.input + "|" + m.size + "|0") << "the status word is preset";
        }
        // A null context is answered with 2 before the null argument vector matters.
        EXPECT_EQ(m.handler(nullptr, 1, nullptr), 2);
    }
    Output o;
    for (auto handler : {KorvexNetstat, KorvexIfconfig, KorvexArp}) {
        EXPECT_EQ(Run(handler, {"-x"}, &o), 2);
        EXPECT_EQ(o.err, kNoOptions);
    }
    // Emptied here so that the final check covers only the refused ping command lines.
    fake.calls.clear();
    // ping takes exactly one address; none and two are both syntax errors.
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{{}, {"192.0.2.1", "192.0.2.2"}}) {
        EXPECT_EQ(Run(KorvexPing, words, &o), 2);
        EXPECT_EQ(o.err, kSyntax);
    }
    // An octet above 255, too few parts, and letters.
    for (const char* address : {"256.1.1.1", "1.2.3", "a.b.c.d"}) {
        EXPECT_EQ(Run(KorvexPing, {address}, &o), 2);
        EXPECT_EQ(o.err, "ERROR: Invalid IP address specified.\n") << address;
    }
    EXPECT_TRUE(fake.calls.empty()) << "nothing asked of the Kiv for a refused command line";
}

// ---- kivdump -------------------------------------------------------------------

TEST_F(SysinfoCommands, KivdumpStringsTheDisplaysTogether)
{
    Answer("OEM_QARN_NIC.GetNetworkInfo", {CIM_OK, 0, "routes"});
    // A coredump method status of 5 ends in the "no coredump" sentence below and does not stop the
    // dump.
    Answer("OEM_QARN_KIV.GetCoredump", {CIM_OK, 5, ""});
    Answer("OEM_QARN_KIV.GetProcessInfo", {CIM_OK, 0, "init\nkivd"});
    // Success with an empty text: the section prints its own sentence in place of the log.
    Answer("OEM_QARN_KIV.GetBuildLog", {CIM_OK, 0, ""});
    Output o;
    EXPECT_EQ(Run(KorvexKivdump, {}, &o), 0);
    const std::string rule(79, '=');
    auto header = [&](const std::string& title) { return rule + "\n " + title + "\n" + rule + "\n"; };
    // Each search starts where the last part ended, so the parts must appear in this order, though
    // other text may lie between them.
    size_t at = 0;
    for (const std::string& part :
         {header("General System/KIV Information"), std::string("\nKIV Information:\n"),
          header("Coredump Information"), std::string("There is no coredump currently available.\n\n"),
          header("Network Interface Statistics"), std::string("routes\n\n"), header("Process Information"),
          std::string("init\nkivd\n\n"), header("KIV Firmware Build Log"),
          std::string("No build information is currently available.\n\n")}) {
        size_t found = o.out.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n--- in ---\n" << o.out;
        at = found + part.size();
    }
    // Nothing may follow the last part.
    EXPECT_EQ(at, o.out.size());
    // The report's reads failed (no values in the fake): the dump goes on.
    EXPECT_NE(o.out.find("KIV Date/Time           = <UNKNOWN>\n"), std::string::npos);

    // Its exit is netstat's, whatever the later sections met.
    struct Case {
        Reply netstat, process;
        int exit;
    } cases[] = {
        {{CIM_OK, 0, "x"}, {CIM_FAILED, 0, "stale", false}, 0},
        {{CIM_OK, 4, ""}, {CIM_OK, 0, "p"}, 1},
        {{CIM_FAILED, 0, ""}, {CIM_OK, 7, ""}, 2},
        {{CIM_ACCESS_DENIED, 0, ""}, {CIM_OK, 0, "p"}, 9},
    };
    // The first case fails the process list and still exits 0; the third exits 2 for the failed
    // netstat call although the process list fails in another way, with status 7.
    for (const Case& c : cases) {
        Answer("OEM_QARN_NIC.GetNetworkInfo", c.netstat);
        Answer("OEM_QARN_KIV.GetProcessInfo", c.process);
        EXPECT_EQ(Run(KorvexKivdump, {}, &o), c.exit) << c.netstat.status << "/" << c.netstat.methodStatus;
    }
    // After the failed call above only its failure printed, no text.
    Answer("OEM_QARN_NIC.GetNetworkInfo", {CIM_OK, 0, "x"});
    // The call fails but leaves text in the output buffer and no status word, so the text must not
    // be shown.
    Answer("OEM_QARN_KIV.GetProcessInfo", {CIM_FAILED, 0, "stale", false});
    EXPECT_EQ(Run(KorvexKivdump, {}, &o), 0);
    // Header, one blank line, next header: the failure goes to the error output and leaves no
    // trace in the section.
    const std::string process = header("Process Information") + "\n" + header("KIV Firmware Build Log");
    EXPECT_NE(o.out.find(process), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("stale"), std::string::npos);
    // A failed call is not an empty answer, so the sentence for missing data stays away too.
    EXPECT_EQ(o.out.find("No process information"), std::string::npos);
    EXPECT_NE(o.err.find(kRefusal), std::string::npos);

    // Refused for privileges: the dump ends there, with 9.
    Answer("OEM_QARN_KIV.GetProcessInfo", {CIM_ACCESS_DENIED, 0, ""});
    // Netstat still answers with success here, so the 9 comes from the process section: denied
    // access is the one later result that changes the exit.
    EXPECT_EQ(Run(KorvexKivdump, {}, &o), 9);
    EXPECT_EQ(o.out.find("KIV Firmware Build Log"), std::string::npos);
    EXPECT_EQ(Run(KorvexKivdump, {"-x"}, &o), 2);
    EXPECT_EQ(o.err, kNoOptions);
    // A valid context with a null argument vector is refused as well.
    EXPECT_EQ(KorvexKivdump(&context, 1, nullptr), 2);

    // Without a context there is nowhere to print, and the header printer must simply return.
    Capture(&o, [] { return KorvexKivdumpDisplayHeader(nullptr); });
    EXPECT_EQ(o.out, "");
}

// ---- getsysinfo ------------------------------------------------------------------

TEST_F(SysinfoCommands, ReportGrowsPastFourKilobytesWithoutCuttingAValue)
{
    // Every property holds 1,000 characters of its own letter.
    std::map<std::string, char> letters;
    char next = 'a';
    auto value = [&](const std::string& property) {
        // Letters are given out on first use, a to y for the first 25 properties; later ones share
        // z. Neighbouring values differ, so a cut or swapped value mostly shows in the comparison.
        if (!letters.count(property)) letters[property] = next == 'z' ? next : next++;
        return std::string(1000, letters[property]);
    };
    const char* classes[] = {"KIV", "NIC", "DNS", "IPv6LanNetworking", "System", "BMC", "Watchdog"};
    const char* properties[] = {
        "KivTime", "FirmwareVersion", "BuildVersion", "FirmwareUpdated", "HardwareVersion", "MacAddress",
        "Enabled", "KivName", "DomainName", "DomainNameDhcp", "IPv4Enabled", "IpAddress", "Gateway", "SubnetMask",
        "DhcpEnabled", "Server1", "Server2", "Address", "PrefixLen", "AutoConfig", "LinkLocalAddress",
        "LinkLocalPrefixLength", "AutoDns", "DnsServer1", "DnsServer2", "Description", "SystemRevision",
        "BiosVersion", "FirmwareVersion", "ServiceTag", "ExpressSvcCode", "HostName", "OSName", "PowerStatus",
        "RecoveryAction", "PresentCountdown", "InitialCountdown"};
    // Every class gets every property, needed or not, so that no row depends on knowing which
    // class the report reads it from.
    for (const char* c : classes) {
        for (const char* p : properties) objects.values[std::string("OEM_QARN_") + c + "#" + p] = value(p);
        for (int n = 1; n <= 4; ++n) {
            objects.values[std::string("OEM_QARN_") + c + "#Eth" + std::to_string(n) + "Mac"] = value("mac");
            objects.values[std::string("OEM_QARN_") + c + "#iSCSI" + std::to_string(n)] = value("iscsi");
        }
        for (int n = 2; n <= 15; ++n) {
            // The extended addresses share one letter and their prefix lengths another, which is
            // enough to check that the two halves of a pair are in order.
            objects.values[std::string("OEM_QARN_") + c + "#ExtendedAddress" + std::to_string(n)] = value("ext");
            objects.values[std::string("OEM_QARN_") + c + "#ExtAddr" + std::to_string(n) + "PrefixLength"] =
                value("prefix");
        }
    }
    Output o;
    EXPECT_EQ(Run(KorvexGetsysinfo, {}, &o), 0) << o.err;
    // Sixty rows of at least a thousand characters each, far beyond a four-kilobyte buffer.
    EXPECT_GT(o.out.size(), 60000u);
    // Sixty rows, each whole; the pairs joined with '/'.
    size_t rows = 0;
    // Each row has one " = " between label and value. The values are a single repeated letter, so
    // they cannot add to the count.
    for (size_t at = o.out.find(" = "); at != std::string::npos; at = o.out.find(" = ", at + 1)) ++rows;
    EXPECT_EQ(rows, 60u);
    // A pair puts two thousand-character values in one row, the longest rows of the report.
    EXPECT_NE(o.out.find("Current IP Gateway      = " + value("Gateway") + "/" + value("PrefixLen") + "\n"),
              std::string::npos);
    EXPECT_NE(o.out.find("Current IP Address 15   = " + value("ext") + "/" + value("prefix") + "\n"),
              std::string::npos);
    EXPECT_NE(o.out.find("Initial countdown value = " + value("InitialCountdown") + " seconds\n"), std::string::npos);
    EXPECT_NE(o.out.find("        iSCSI           = " + value("iscsi") + "\n\n"), std::string::npos)
        << "the last section is there too";
}

TEST_F(SysinfoCommands, RefusedReadsSkipTheSectionFailedOnesShowUnknown)
{
    objects.values["OEM_QARN_Watchdog#RecoveryAction"] = "Reboot";
    objects.values["OEM_QARN_Watchdog#PresentCountdown"] = "5";
    objects.values["OEM_QARN_Watchdog#InitialCountdown"] = "9";
    objects.values["OEM_QARN_IPv6LanNetworking#Gateway"] = "2001:db8::1";
    // Only the second half of the gateway pair fails, so the first half must still be printed,
    // with the placeholder after the slash.
    objects.readStatus["OEM_QARN_IPv6LanNetworking#PrefixLen"] = CIM_FAILED;
    Output o;
    // A failed read makes the exit 1 but does not stop the report: both sections are still there.
    EXPECT_EQ(Run(KorvexGetsysinfo, {"-w", "-6"}, &o), 1);
    EXPECT_NE(o.out.find("Current IP Gateway      = 2001:db8::1/<UNKNOWN>\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nWatchdog Information:\nRecovery Action         = Reboot\n"
                         "Present countdown value = 5 seconds\nInitial countdown value = 9 seconds\n"),
              std::string::npos)
        << o.out;

    // The address is read after the Enabled row, so that row is already out when access is denied.
    objects.readStatus["OEM_QARN_IPv6LanNetworking#Address"] = CIM_ACCESS_DENIED;
    EXPECT_EQ(Run(KorvexGetsysinfo, {"-6", "-w"}, &o), 9);
    EXPECT_EQ(o.err, kPrivileges);
    // The rest of the IPv6 section is dropped and the watchdog section follows at once, while the
    // exit keeps the 9 of the refused read.
    EXPECT_NE(o.out.find("\nIPv6 settings:\nEnabled                 = <UNKNOWN>\n\nWatchdog Information:\n"),
              std::string::npos)
        << o.out;

    // A word that is no option is a syntax error even after a valid one.
    EXPECT_EQ(Run(KorvexGetsysinfo, {"-6", "x"}, &o), 2);
    EXPECT_EQ(o.err, kSyntax);
    EXPECT_EQ(KorvexGetsysinfo(nullptr, 1, nullptr), 2);
}

// ---- getsensors ------------------------------------------------------------------

TEST_F(SysinfoCommands, SensorListingAndItsFailures)
{
    // Format 1 is a threshold sensor: it prints a reading and four limits.
    fake.sensors[1] = {{"Name", "Inlet Temp"}, {"TypeText", "Temperature"}, {"StatusText", "Normal"},
                       {"Format", "1"}, {"Reading", "21 C"}, {"WarningThresholdMin", "3 C"},
                       {"WarningThresholdMax", "42 C"}, {"FailThresholdMin", "-7 C"}, {"FailThresholdMax", "47 C"}};
    // Format 3 prints a state instead of a reading and limits.
    fake.sensors[2] = {{"Name", "PS Redundancy"}, {"TypeText", "Power Supply"}, {"StatusText", "Normal"},
                       {"Format", "3"}, {"State", "Full"}};
    Output o;
    EXPECT_EQ(Run(KorvexGetsensors, {}, &o), 0);
    EXPECT_EQ(o.out, "Number             : 1\nName               : Inlet Temp\nType               : Temperature\n"
                     "Status             : Normal\nFormat             : Threshold\nReading            : 21 C\n"
                     "Warn Threshold Min : 3 C\nWarn Threshold Max : 42 C\nFail Threshold Min : -7 C\n"
                     "Fail Threshold Max : 47 C\n\n"
                     "Number             : 2\nName               : PS Redundancy\nType               : Power Supply\n"
                     "Status             : Normal\nFormat             : Redundent\nState              : Full\n\n");
    // The listing goes on until an index has no sensor: after 1 and 2 it asks for 3, gets the
    // no-such-property status and ends with success.
    EXPECT_EQ(fake.calls.back(), "OEM_QARN_Sensor.Index=3");

    // Every failure exits 1; only the end of the listing is 0.
    struct Case {
        const char* what;
        std::function<void(Fake&)> change;
        int exit;
        std::string err;
    } cases[] = {
        {"no instance buffer", [](Fake& f) { f.noInstance = true; }, 1,
         "ERROR: Insufficient resources to perform operation.\n"},
        {"GetInstance failed", [](Fake& f) { f.sensorStatus[2] = CIM_FAILED; }, 1, ""},
        {"GetInstance refused", [](Fake& f) { f.sensorStatus[1] = CIM_ACCESS_DENIED; }, 9, kPrivileges},
        {"unknown format", [](Fake& f) { f.sensors[2]["Format"] = "4"; }, 1, ""},
        {"no format", [](Fake& f) { f.sensors[2].erase("Format"); }, 1, ""},
        {"no name", [](Fake& f) { f.sensors[1].erase("Name"); }, 1, ""},
        {"no reading", [](Fake& f) { f.sensors[1].erase("FailThresholdMax"); }, 1, ""},
        {"no state", [](Fake& f) { f.sensors[2].erase("State"); }, 1, ""},
        {"no sensors", [](Fake& f) { f.sensors.clear(); }, 0, ""},
    };
    for (const Case& c : cases) {
        // Every case changes a working pair of sensors and is undone afterwards, so one failure
        // cannot hide another. Assigning back into fake keeps g_fake valid, since the object stays
        // the same.
        Fake saved = fake;
        c.change(fake);
        // A missing property exits 1 with no error text. An empty table exits 0, because the first
        // index already answers as the end of the listing.
        EXPECT_EQ(Run(KorvexGetsensors, {}, &o), c.exit) << c.what;
        EXPECT_EQ(o.err, c.err) << c.what;
        fake = saved;
    }
    EXPECT_EQ(Run(KorvexGetsensors, {"-x"}, &o), 2);
    EXPECT_EQ(o.err, kNoOptions);
}

// ---- the alert tests and the service tag ------------------------------------------

TEST_F(SysinfoCommands, AlertTestRefusals)
{
    Output o;
    Answer("OEM_QARN_KIV.TestEmail", {CIM_FAILED, 0, ""});
    EXPECT_EQ(Run(KorvexTestemail, {"-i", "4"}, &o), 2);
    EXPECT_EQ(o.err, kRefusal);
    // The alert index travels as the input text. No output buffer is offered, hence the size 0,
    // and the status word is preset to 0.
    EXPECT_EQ(fake.calls.back(), "OEM_QARN_KIV.TestEmail|Index=4|0|0");
    Answer("OEM_QARN_KIV.TestEmail", {CIM_ACCESS_DENIED, 0, ""});
    EXPECT_EQ(Run(KorvexTestemail, {"-i", "1"}, &o), 9);
    EXPECT_EQ(o.err, kPrivileges);
    // A sign, an empty word, a number too large for the type and trailing letters all get the same
    // range message, so the whole word must be a number from 1 to 4.
    for (const char* index : {"-1", "", "99999999999", "01a"}) {
        EXPECT_EQ(Run(KorvexTestemail, {"-i", index}, &o), 2) << index;
        EXPECT_EQ(o.err, "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n") << index;
    }

    // testtrap reads the destination first; a failed read is the refusal.
    const std::string pet = "OEM_QARN_PET.EventIndex=2";
    objects.readStatus[pet + "#Enabled"] = CIM_FAILED;
    // Drops the e-mail calls, so that an empty record further down proves that no trap was sent.
    fake.calls.clear();
    // A failed destination read exits 1, whereas a failed send exits 2 below, with the same
    // refusal text.
    EXPECT_EQ(Run(KorvexTesttrap, {"-i", "2"}, &o), 1);
    EXPECT_EQ(o.err, kRefusal);
    // The enabled flag now reads as 1, which lets the command get as far as the address, whose
    // read fails next.
    objects.readStatus.clear();
    objects.values[pet + "#Enabled"] = "1";
    objects.readStatus[pet + "#DestinationAddress"] = CIM_FAILED;
    EXPECT_EQ(Run(KorvexTesttrap, {"-i", "2"}, &o), 1);
    EXPECT_EQ(o.err, kRefusal);
    EXPECT_TRUE(fake.calls.empty()) << "no test sent";
    objects.readStatus.clear();
    // With both reads good, the outcome depends on the TestTrap call alone.
    objects.values[pet + "#DestinationAddress"] = "192.0.2.40";
    Answer("OEM_QARN_KIV.TestTrap", {CIM_FAILED, 0, ""});
    EXPECT_EQ(Run(KorvexTesttrap, {"-i", "2"}, &o), 2);
    EXPECT_EQ(o.err, kRefusal);
    Answer("OEM_QARN_KIV.TestTrap", {CIM_ACCESS_DENIED, 0, ""});
    EXPECT_EQ(Run(KorvexTesttrap, {"-i", "2"}, &o), 9);
    Answer("OEM_QARN_KIV.TestTrap", {CIM_OK, 0, ""});
    EXPECT_EQ(Run(KorvexTesttrap, {"-i", "2"}, &o), 0);
    EXPECT_EQ(o.out, "Test trap sent successfully\n");
    EXPECT_EQ(fake.calls.back(), "OEM_QARN_KIV.TestTrap|Index=2|0|0");

    // getsvctag: a failed read prints nothing and exits 1.
    objects.readStatus["OEM_QARN_System#ServiceTag"] = CIM_FAILED;
    EXPECT_EQ(Run(KorvexGetsvctag, {}, &o), 1);
    // Joining both texts checks in one step that neither output received anything.
    EXPECT_EQ(o.out + o.err, "");
}

TEST_F(SysinfoCommands, HelpPrinters)
{
    struct Case {
        int (*help)(KorvexExecutionContext*);
        std::string text;
    } cases[] = {
        {KorvexGetsysinfoHelp,
         "getsysinfo -- display general KIV and system information\n\nUsage:\n\n"
         "korvex getsysinfo [-d] [-c] [-4] [-6] [-s] [-w] [-A]\n\n-d : show KIV information\n"
         "-c : show Common settings\n-4 : show IPv4 settings\n-6 : show IPv6 settings\n"
         "-s : show system information\n-w : show watchdog information\n-A : do not show headers or labels\n\n"},
        {KorvexGetsensorsHelp, "getsensors -- display system sensors\n\nUsage:\n\nkorvex getsensors\n\n"},
        {KorvexPingHelp, "ping -- send ICMP echo packets on the network\n\nUsage:\n\nkorvex ping <ipaddress>\n\n"
                         "ipaddress : the IP address of the remote endpoint to ping\n\n"},
        {KorvexNetstatHelp, "netstat -- display routing table and network statistics\n\nUsage:\n\nkorvex netstat\n\n"},
        {KorvexTestemailHelp, "testemail -- test KIV e-mail notifications\n\nUsage:\n\n"
                              "korvex testemail -i <index>\n\n-i : index of email alert to test\n"},
        {KorvexTesttrapHelp, "testtrap -- test KIV SNMP trap notifications\n\nUsage:\n\n"
                             "korvex testtrap -i <index>\n\n-i : index of the trap to test\n"},
        {KorvexGetsvctagHelp, "getsvctag -- display service tag information\n\nUsage:\n\nkorvex getsvctag\n\n"},
        {KorvexKivdumpHelp, "kivdump -- display KIV diagnostic information\n\nUsage:\n\nkorvex kivdump\n\n"},
    };
    // Each printer returns 0 and writes its text to standard output, compared character by
    // character including the closing newlines, of which the two alert tests have one and the
    // others two.
    for (const Case& c : cases) {
        Output o;
        EXPECT_EQ(Capture(&o, [&] { return c.help(&context); }), 0);
        EXPECT_EQ(o.out, c.text);
    }
}

}  // namespace
