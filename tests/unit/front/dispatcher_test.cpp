// The local dispatcher against a fake object layer: lookup, the support
// test, table choice, help and the listing, -d, the execution context's
// life, the connectivity probe after a failed subcommand, and start-up.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "front_fixture.h"
#include "korvexxt.h"

using namespace fronttest;

// The program's legacy hand-off; the banner's remote usage comes with it.
const korvexxtInterface* korvexxtGetInterface(int /*signature*/) { return nullptr; }

namespace {

// Ends in one newline; the expectations below add a second one, which the run prints after the
// note.
constexpr const char* kNote =
    "NOTE: The specified subcommand is not supported in the interface that is \ncurrently being used.\n";

// Expected on standard output when the probe's power status read fails with CIM_FAILED and the
// marker file is absent.
constexpr const char* kBmcNote =
    "===============================================================================\n"
    "IMPORTANT NOTE!\n"
    "The KIV is unable to communicate with the BMC. This condition may\n"
    "occur because of (1) no BMC is present, (2) missing or disfunctional\n"
    "IPMI-related software components. Many KIV features depend on BMC\n"
    "connectivity in order to work properly, and you may see failures\n"
    "as a result.\n"
    "===============================================================================\n";

// The listing of the local table on a monolithic Kiv: every row but the
// five that no local command line runs.
constexpr const char* kLocalListing =
    " help [subcommand]      -- display usage summary for a subcommand\n"
    " clearasrscreen         -- clear the last ASR (crash) screen\n"
    " closessn               -- close a session\n"
    " clrkivlog              -- clear the KIV log\n"
    " clrsel                 -- clear the System Event Log (SEL)\n"
    " config                 -- modify KIV configuration properties\n"
    " coredump               -- display the last KIV coredump\n"
    " coredumpdelete         -- delete the last KIV coredump\n"
    " fwupdate               -- update the KIV firmware\n"
    " getconfig              -- display KIV configuration properties\n"
    " getniccfg              -- display current network settings\n"
    " getkivlog              -- display the KIV log\n"
    " getkivtime             -- display the current KIV time\n"
    " getsel                 -- display records from the System Event Log (SEL)\n"
    " getssninfo             -- display session information\n"
    " getsvctag              -- display service tag information\n"
    " getsysinfo             -- display general KIV and system information\n"
    " gettracelog            -- display the KIV diagnostic trace log\n"
    " krbkeytabupload        -- upload kerberose keytab file to the KIV\n"
    " localconredirdisable   -- disable the Virtual Console from a local Console\n"
    " kivreset               -- perform a KIV reset operation\n"
    " kivresetcfg            -- restore the KIV configuration to factory defaults\n"
    " remoteimage            -- Makes a remote ISO image available to the server\n"
    " serveraction           -- perform system power management operations\n"
    " setniccfg              -- modify network configuration properties\n"
    " sshpkauth              -- manage SSH PK authentication keys on the KIV\n"
    " sslcertdownload        -- download an SSL certificate from the KIV\n"
    " sslcertupload          -- upload an SSL certificate to the KIV\n"
    " sslcertview            -- view SSL certificate information\n"
    " sslcsrgen              -- generate a certificate CSR from the KIV\n"
    " sslkeyupload           -- upload an SSL key to the KIV\n"
    " testemail              -- test KIV e-mail notifications\n"
    " testtrap               -- test KIV SNMP trap notifications\n"
    " usercertupload         -- upload an user certificate to the TAMB\n"
    " usercertview           -- view user certificate information\n"
    " version                -- display the version info of KORVEX\n"
    " norbalpartition        -- manage partitions on the Norbal SD card\n"
    " norbalsd               -- perform Norbal SD Card initialization\n"
    " vmdisconnect           -- disconnect Virtual Media connections\n";

// Works on its own copy of the listing and removes one row per name. A name must not occur between
// spaces in an earlier description, because the first match is taken as the start of the row.
std::string WithoutLines(std::string text, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        // The spaces on both sides keep a name from matching inside a longer one: " coredump "
        // does not match the coredumpdelete row.
        std::string start = std::string(" ") + name + " ";
        size_t at = text.find(start);
        EXPECT_NE(at, std::string::npos) << name;
        // The erased length runs from the row's leading space through its newline, so no blank
        // line stays behind. The guard is needed because erase throws when given npos.
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at + 1);
    }
    return text;
}

// The pass-through table on a monolithic Kiv: the local listing with the
// firmware's own rows in their places.
std::string PassThroughListing()
{
    std::string text = kLocalListing;
    // ASSERT_NE returns from the enclosing function without a value, so it can be used in this
    // void lambda but not directly in PassThroughListing, which returns a string.
    auto insertAfter = [&](const char* name, const char* line) {
        size_t at = text.find(std::string(" ") + name + " ");
        ASSERT_NE(at, std::string::npos) << name;
        // Inserts just past the newline of the named row, so the new row follows it directly:
        // getled lands between getconfig and getniccfg.
        text.insert(text.find('\n', at) + 1, line);
    };
    insertAfter("getconfig", " getled                 -- get the state of the LED on a module.\n");
    // Two rows go in with one call to keep their order. With them the insertions add six rows,
    // which matches the 44 and 50 rows that the table test counts.
    insertAfter("gettracelog", " getversion             -- Display the current version details\n"
                               " getzelversion          -- display the current Zel version details\n");
    insertAfter("setniccfg", " setled                 -- Set the state of the LED on a module.\n");
    insertAfter("sslcsrgen", " sslencryptionstrength  -- manage ssl encryption level\n");
    insertAfter("sslkeyupload", " sslresetcfg            -- resets the web certificate to default.\n");
    return text;
}

constexpr const char* kVersionBlock =
    "KORVEX version 8.4.0\n"
    "Copyright (c) the korvex authors. All rights reserved.\n"
    "Use of this software is subject to its license terms.\n";

// The table carries no length; a row with a null name ends it and is not counted.
int Rows(const KorvexCommandEntry* table)
{
    int n = 0;
    while (table[n].name != nullptr) ++n;
    return n;
}

}  // namespace

TEST(CommandTables, RowCountsAndSlots)
{
    // 44 is the 39 rows of kLocalListing plus the five that are refused on the local interface.
    EXPECT_EQ(Rows(korvexCommandTable), 44);
    EXPECT_EQ(Rows(Kcs_Pt_CommandTable), 50);
    // The hidden table holds vmkey alone, so the help and listing tests need to check only that
    // name.
    EXPECT_EQ(Rows(korvexCommandTableInternal), 1);
    EXPECT_STREQ(korvexCommandTableInternal[0].name, "vmkey");
    // Rows the pass-through table shares are the local rows unchanged.
    for (int i = 0; i < Rows(Kcs_Pt_CommandTable); ++i) {
        const KorvexCommandEntry& pt = Kcs_Pt_CommandTable[i];
        for (int j = 0; j < Rows(korvexCommandTable); ++j) {
            const KorvexCommandEntry& local = korvexCommandTable[j];
            // Only rows with the same name and the same handler count as shared. A pass-through
            // row that reuses a name with its own handler may differ in help, mask and
            // description.
            if (std::string(pt.name) != local.name || pt.handler != local.handler) continue;
            EXPECT_EQ(pt.help, local.help) << pt.name;
            EXPECT_EQ(pt.supportMask, local.supportMask) << pt.name;
            EXPECT_STREQ(pt.description, local.description) << pt.name;
        }
    }
}

// This test does not use the FrontTest fixture, so it installs the fake and the binding itself and
// must put both back at the end.
TEST(CommandTables, SupportTestByMaskAndKivType)
{
    // Each mask is tried on both Kiv types. 0x3000003A and 0x3000003B differ only in bit 0, and
    // only the second passes on the local interface; 0x20000003 has bit 29 but not bit 28 and
    // passes on type 0 alone.
    struct Case {
        uint32_t mask;
        bool type0, type1;
    } cases[] = {
        {0xFFFFFFFF, true, true},  {0x3000003A, false, false}, {0x30000003, true, true}, {0x30000001, true, true},
        {0x3000003B, true, true},  {0x20000003, true, false},  {0x2000003B, true, false}, {0x10000000, false, false},
    };
    FakeLayer fake;
    g_fake = &fake;
    KorvexLocalBinding saved = korvexLocalBinding;
    // The lambda captures nothing and reads the type through g_fake, so g_fake must stay set for
    // as long as this binding is in place.
    korvexLocalBinding.getKivType = [] { return g_fake->kivType; };
    for (const Case& c : cases) {
        // Only the mask matters here; the null handler is never called.
        KorvexCommandEntry row{"x", nullptr, "", nullptr, c.mask};
        fake.kivType = 0;
        EXPECT_EQ(KorvexRowSupported(row, KORVEX_INTERFACE_LOCAL), c.type0) << std::hex << c.mask;
        fake.kivType = 1;
        EXPECT_EQ(KorvexRowSupported(row, KORVEX_INTERFACE_LOCAL), c.type1) << std::hex << c.mask;
    }
    // Bit 28 alone is refused on a monolithic Kiv, needed on a modular one,
    // whatever the interface word once the mask matches it.
    EXPECT_TRUE(KorvexKivTypeAllows(0x10000000, 1));
    // The same mask was refused for both types above, because there the interface bits had to
    // match first; this call tests the Kiv type alone.
    EXPECT_FALSE(KorvexKivTypeAllows(0x10000000, 0));
    EXPECT_FALSE(KorvexKivTypeAllows(0x20000003, 1));
    // The binding is global, so leaving the lambda in place would hand later tests a call through
    // a null g_fake.
    korvexLocalBinding = saved;
    g_fake = nullptr;
}

TEST_F(FrontTest, HelpListsTheChosenTableFramedByBlankLines)
{
    Output o;
    EXPECT_EQ(Main({"help"}, &o), 0);
    EXPECT_EQ(o.out, std::string(" \n") + kLocalListing + " \n");
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(fake.reads.empty());   // exit 0: no probe

    // An answer of 0 from the middleware makes the dispatcher choose the pass-through table; until
    // then the local table is in use.
    fake.mwAnswer = 0;
    EXPECT_EQ(Main({"help"}, &o), 0);
    EXPECT_EQ(o.out, " \n" + PassThroughListing() + " \n");
}

TEST_F(FrontTest, ModularKivDropsItsRefusedRowsFromTheListing)
{
    fake.kivType = 1;
    Output o;
    EXPECT_EQ(Main({"help"}, &o), 0);
    // These three rows are refused by Kiv type, so they disappear from the listing as well as from
    // dispatch.
    EXPECT_EQ(o.out, " \n" + WithoutLines(kLocalListing, {"sslkeyupload", "usercertupload", "usercertview"}) + " \n");
    fake.mwAnswer = 0;
    EXPECT_EQ(Main({"help"}, &o), 0);
    // The pass-through table loses the same three rows and two of its own, getzelversion and
    // setled.
    EXPECT_EQ(o.out, " \n" +
                         WithoutLines(PassThroughListing(), {"getzelversion", "setled", "sslkeyupload",
                                                            "usercertupload", "usercertview"}) +
                         " \n");
}

TEST_F(FrontTest, DebugHelpReachesTheHelpRowAndExitsOne)
{
    Output o;
    // Plain help exits 0, but with -d in front the request goes through the help row and ends in
    // 1, which also sets off the connectivity probe.
    EXPECT_EQ(Main({"-d", "help"}, &o), 1);
    // Searched for rather than compared whole, because debug lines surround the listing. The frame
    // here is empty lines, not the " \n" of plain help.
    EXPECT_NE(o.out.find(std::string("\n\n") + kLocalListing + "\n\n"), std::string::npos) << o.out;
    EXPECT_EQ(fake.mwDebug, 1);
    // This single read is the probe's, caused by the exit code of 1.
    EXPECT_EQ(fake.reads, std::vector<std::string>{"OEM_QARN_System.PowerStatus"});
    EXPECT_NE(o.out.find("Kiv Middleware not available in the FW, proceeding with legacy implementation"),
              std::string::npos);
    EXPECT_NE(o.out.find("]: Before .func()\n"), std::string::npos);
    EXPECT_NE(o.out.find("]: After .func()\n"), std::string::npos);
    // The option turns on every bit of the trace level, and the level is still set after the run
    // returns.
    EXPECT_EQ(TraceLogGetLevel(), 0xFFFFFFFFu);
}

TEST_F(FrontTest, LookupIgnoresCaseButHelpDoesNot)
{
    Output o;
    // The extra operand makes the subcommand complain about its own syntax, which proves that the
    // upper-case name found its row; an unknown name gives the other message.
    EXPECT_EQ(Main({"GETSVCTAG", "x"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    // Help compares names exactly. Its failure exits 1, whereas the same message from the
    // dispatcher exits 2.
    EXPECT_EQ(Main({"help", "GETSVCTAG"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Invalid subcommand specified.\n");
    EXPECT_EQ(Main({"nosuchthing"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid subcommand specified.\n");
    // Once -d is taken off, no subcommand is left, and that is an error here, unlike an entirely
    // empty command line, which prints the banner.
    EXPECT_EQ(Main({"-d"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid subcommand specified.\n");
    EXPECT_EQ(Main({"help", "version", "extra"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Invalid syntax. Too many options specified.\n");
}

TEST_F(FrontTest, RowsRefusedOnThisInterfaceOrKivTypePrintTheNote)
{
    Output o;
    // These are the five rows left out of kLocalListing. PING shows that the lookup ignores case
    // before the support test is made.
    for (const char* word : {"arp", "ifconfig", "netstat", "ping", "kivdump", "PING"}) {
        EXPECT_EQ(Main({word}, &o), 11) << word;
        EXPECT_EQ(o.out, std::string(kNote) + "\n") << word;
        EXPECT_EQ(o.err, "") << word;
    }
    fake.kivType = 1;
    // These rows run on type 0 and are refused only because the fake now reports type 1.
    for (const char* word : {"sslkeyupload", "usercertupload", "usercertview"}) {
        EXPECT_EQ(Main({word}, &o), 11) << word;
        EXPECT_EQ(o.out, std::string(kNote) + "\n") << word;
    }
    fake.mwAnswer = 0;
    // Both exist only in the pass-through table, so the middleware answer has to be set first;
    // otherwise they would be unknown names with exit 2.
    for (const char* word : {"getzelversion", "setled"}) {
        EXPECT_EQ(Main({word}, &o), 11) << word;
        EXPECT_EQ(o.out, std::string(kNote) + "\n") << word;
    }
    // Refused rows run no handler and no probe.
    EXPECT_TRUE(fake.reads.empty());
}

TEST_F(FrontTest, HelpOfARowRefusedHereAddsTheNote)
{
    Output o;
    // A row refused by interface can still be looked up by help: its usage is printed first and
    // the note follows. The exit is 1 even though the help was shown.
    EXPECT_EQ(Main({"help", "arp"}, &o), 1);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, std::string("arp -- display the networking ARP table\n\nUsage:\n\nkorvex arp\n\n\n") + kNote + "\n");
    // A row the Kiv type refuses is not found at all.
    fake.kivType = 1;
    EXPECT_EQ(Main({"help", "sslkeyupload"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Invalid subcommand specified.\n");
    // The Kiv type is still 1 here, and both of these rows are allowed on it. A single help page
    // exits 1 even when it is found.
    EXPECT_EQ(Main({"help", "help"}, &o), 1);
    EXPECT_EQ(o.out, "help -- display usage summary for a subcommand\n\nUsage:\n\nkorvex help <subcommand>\n\n");
    EXPECT_EQ(Main({"help", "version"}, &o), 1);
    EXPECT_EQ(o.out, "version -- display the version info of KORVEX\n\nUsage:\n\nkorvex version\n\n");
}

TEST_F(FrontTest, HiddenTableDispatchesButIsNeverListedOrHelped)
{
    Output o;
    EXPECT_EQ(Main({"vmkey"}, &o), 2);   // reached: its own syntax error, no action given
    EXPECT_EQ(o.err, "ERROR: The syntax of the command specified is not correct.\n");
    // Without -d this exact form is answered before the tables are searched, hence exit 0; with -d
    // in front the same words reach KorvexHelp and fail.
    EXPECT_EQ(Main({"help", "vmkey"}, &o), 0);   // the fixed form
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(o.out.rfind("ATTENTION: vmkey is a deprecated command!\n", 0), 0u);
    EXPECT_EQ(Main({"-d", "help", "vmkey"}, &o), 1);   // KorvexHelp does not search the hidden table
    EXPECT_NE(o.err.find("ERROR: Invalid subcommand specified.\n"), std::string::npos);
    EXPECT_EQ(Main({"help"}, &o), 0);
    EXPECT_EQ(o.out.find("vmkey"), std::string::npos);
}

TEST_F(FrontTest, VersionRowPrintsTheBlockAndSucceeds)
{
    Output o;
    EXPECT_EQ(Main({"version"}, &o), 0);
    EXPECT_EQ(o.out, std::string(" \n") + kVersionBlock + " \n");
    EXPECT_TRUE(fake.reads.empty());
    // -d after the subcommand is one of its arguments.
    EXPECT_EQ(Main({"version", "-d"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: The specified subcommand does not take any options\n");
    EXPECT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.mwDebug, 0);
}

// The failed subcommand of these tests is help of a name no table has: it
// asks nothing of the object layer, so the reads are the probe's own.
TEST_F(FrontTest, ProbeAfterAFailedSubcommandKeepsItsExitCode)
{
    // One row per outcome of the probe: a good read is silent, a failed one prints the BMC note, a
    // denied one reports missing privileges on the error stream, and a present marker file
    // suppresses the read altogether.
    struct Case {
        CIM_STATUS power;
        bool marker;
        std::string out, err;
        size_t reads;
    } cases[] = {
        {CIM_OK, false, "", "", 1},
        {CIM_FAILED, false, kBmcNote, "", 1},
        {CIM_ACCESS_DENIED, false, "", "ERROR: Insufficient user privileges to perform operation.\n", 1},
        {CIM_FAILED, true, "", "", 0},
    };
    for (const Case& c : cases) {
        // The fake keeps adding to its list of reads, so it is emptied for each case to make the
        // count that case's own.
        fake.reads.clear();
        fake.powerStatus = c.power;
        // The marker is not removed inside the loop, so the case that needs it has to stay last.
        if (c.marker) testsupport::WriteFile(marker, "");
        Output o;
        EXPECT_EQ(Main({"help", "nosuch"}, &o), 1);
        EXPECT_EQ(o.out, c.out);
        // The subcommand's own message comes first and the probe's is added after it; the exit
        // code above stays 1 in all four cases.
        EXPECT_EQ(o.err, std::string("ERROR: Invalid subcommand specified.\n") + c.err);
        EXPECT_EQ(fake.reads.size(), c.reads);
    }
}

TEST_F(FrontTest, ProbeBindsTheLocalAuthorityNeverANullOne)
{
    Output o;
    EXPECT_EQ(Main({"help", "nosuch"}, &o), 1);
    // Bound once by the dispatcher, once by the probe; neither null.
    ASSERT_EQ(fake.bound.size(), 2u);
    EXPECT_EQ(fake.bound[0], &kLocal);
    // Asserted before the values are looked at. They are read from boundValues, not through this
    // pointer, so the checks do not depend on the authority outliving the run.
    ASSERT_NE(fake.bound[1], nullptr);
    EXPECT_EQ(fake.boundValues[1].rights, 0xFFFFFFFFu);
    EXPECT_EQ(fake.boundValues[1].sessionId, 0u);
    EXPECT_EQ(fake.boundValues[1].word2, 1u);

    // A host's authority, when set, is the one the probe binds.
    AuthContext host{AUTH_READ, 7, 0};
    // The pointer itself is kept, not a copy: the last check compares the bound address with
    // &host, so a host must keep its authority alive while it is set.
    KorvexSetAuthContext(&host);
    // The first run left two entries here, and index 1 must refer to the second run's probe.
    fake.bound.clear();
    EXPECT_EQ(Main({"help", "nosuch"}, &o), 1);
    ASSERT_EQ(fake.bound.size(), 2u);
    EXPECT_EQ(fake.bound[1], &host);

    // A null execution context is reported as failure with 1.
    EXPECT_EQ(KorvexCheckBMCConnectivity(nullptr), 1);
}

TEST_F(FrontTest, NullAuthorityIsRefusedBeforeAnythingStarts)
{
    Output o;
    // The null third argument is the authority. Refusal exits 9 and writes its message to standard
    // output, without the "ERROR: " prefix.
    EXPECT_EQ(Main({"getsysinfo"}, &o, nullptr), 9);
    EXPECT_EQ(o.out, "Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(fake.connects, 0);
    // An empty read shows that the refusal comes before the pid file is written.
    EXPECT_FALSE(testsupport::ReadFile(pidFile).size());
}

TEST_F(FrontTest, ContextIsConnectedOnceAndReleased)
{
    Output o;
    EXPECT_EQ(Main({"help", "nosuch"}, &o), 1);
    // The failed subcommand also runs the probe, so a count of one shows that the probe reuses the
    // dispatcher's connection.
    EXPECT_EQ(fake.connects, 1);
    EXPECT_EQ(fake.disconnects, 1);

    // With no handle the run ends in 1 with the driver message. The counters add up over the runs,
    // so the unchanged 1 below means no second disconnect.
    fake.connectGivesHandle = false;
    EXPECT_EQ(Main({"help", "nosuch"}, &o), 1);
    EXPECT_EQ(o.err,
              "ERROR: Unable to perform operation.  Please make sure KIV controller and \n"
              "appropriate IPMI drivers are installed.\n");
    EXPECT_EQ(fake.disconnects, 1);   // no handle, nothing to disconnect

    // Without a client table the run also fails with 1, but prints nothing to the error stream.
    fake.haveClientTable = false;
    EXPECT_EQ(Main({"help", "nosuch"}, &o), 1);
    EXPECT_EQ(o.err, "");
}

TEST_F(FrontTest, NoSubcommandPrintsTheBannerWithLocalUsage)
{
    Output o;
    // An empty command line is a success and needs no connection to the object layer.
    EXPECT_EQ(Main({}, &o), 0);
    std::string rule(79, '=');
    // Only the start and the end are pinned, so the usage lines between them can change without
    // touching this test.
    EXPECT_TRUE(o.out.starts_with("\n" + rule + "\n" + kVersionBlock + rule + "\n\nKORVEX usage syntax:\n\n"));
    EXPECT_TRUE(o.out.ends_with(" korvex help <subcommand>\n\n" + std::string(79, '-') + "\n\n"));
    EXPECT_EQ(o.out.find("Remote KORVEX usage"), std::string::npos);
    EXPECT_EQ(fake.connects, 0);
}

TEST_F(FrontTest, PidFileNamesThisRunAndStays)
{
    Output o;
    EXPECT_EQ(Main({"version"}, &o), 0);
    // The file holds the bare decimal process id, with no newline after it.
    EXPECT_EQ(testsupport::ReadFile(pidFile), std::to_string(getpid()));
    struct stat st {};
    ASSERT_EQ(stat(pidFile.c_str(), &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be
    // exactly 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The next run finds itself named there and goes on.
    EXPECT_EQ(Main({"version"}, &o), 0);
}

TEST_F(FrontTest, PidFileThatCannotBeWrittenStopsTheRun)
{
    // A named local keeps the string behind c_str() valid for the whole run.
    std::string missing = dir.file("no/such/dir/local_korvex.pid");
    korvexLocalBinding.pidFile = missing.c_str();
    Output o;
    EXPECT_EQ(Main({"version"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Unable to perform the requested operation\n");
    // The pid file is written before the connection is made, so a failure there exits 2 with
    // nothing to release.
    EXPECT_EQ(fake.connects, 0);
}

TEST_F(FrontTest, LocalStartUp)
{
    if (geteuid() != 0) GTEST_SKIP() << "local mode needs the superuser";
    std::string rule(79, '=');
    Output o;
    // Object layer started: banner with both usages, layer stopped again.
    EXPECT_EQ(Local({}, &o), 0);
    EXPECT_NE(o.out.find("KORVEX usage syntax:"), std::string::npos);
    EXPECT_NE(o.out.find("Remote KORVEX usage syntax:"), std::string::npos);
    EXPECT_EQ(fake.mapUninits, 1);

    EXPECT_EQ(Local({"version"}, &o), 0);
    // Totals over both runs: each successful start of the object layer is paired with one stop.
    EXPECT_EQ(fake.mapInits, 2);
    EXPECT_EQ(fake.mapUninits, 2);

    // Object layer failed: no local usage, no message; 16 with a subcommand.
    fake.mapInitStatus = 23;
    EXPECT_EQ(Local({}, &o), 0);
    // The local heading is also the tail of the remote one, 7 characters in after "Remote ".
    // Finding its first match exactly there proves that no separate local usage was printed.
    EXPECT_EQ(o.out.find("KORVEX usage syntax:"), o.out.find("Remote KORVEX usage syntax:") + 7);
    EXPECT_EQ(o.err, "");
    // Without a subcommand the failed layer still gives the banner and exit 0; with one there is
    // nothing to run it on, so the exit is 16.
    EXPECT_EQ(Local({"getsysinfo"}, &o), 16);
    EXPECT_EQ(o.err,
              "ERROR: KORVEX is unable to process the requested subcommand because there is no\n"
              "local KIV configuration to communicate with.\n\n"
              "Local KORVEX subcommand execution requires the following:\n\n"
              " 1. A Kiv (KIV) must be present on the managed server\n"
              " 2. Appropriate managed node software must be installed and running on the\n"
              "    server\n\n");
    // Still 2: a start that failed is not followed by a stop.
    EXPECT_EQ(fake.mapUninits, 2);
    // Only the version run got as far as connecting; the banner runs and the failed start did not.
    EXPECT_EQ(fake.connects, 1);
}

// What a handler returns is the exit only when it is one of the front end's
// codes; a status of a layer below is the failure.
TEST(ExitCodeMapping, LayerStatusesEndAsTheFrontEndsFailure)
{
    // These values pass through unchanged. The set has gaps: 9 and 11 are codes, but 10, tested
    // next, is not.
    for (int code : {0, 1, 2, 5, 9, 11, 12, 17, 18, 19, 21, 503, 1000}) EXPECT_EQ(KorvexExitCodeOf(code), code) << code;
    // Anything outside the set becomes 1, including negative values and numbers just past the
    // largest code, such as 1001.
    for (int raw : {10, 22, 0xC0, 0xC1, 0xFF, 0x10C0, -1, 1001}) EXPECT_EQ(KorvexExitCodeOf(raw), 1) << raw;
    EXPECT_EQ(KorvexLayerStatusExit(0), 0);
    // Here each nonzero status becomes 1. The status 11 shows why there are two functions:
    // KorvexExitCodeOf would let it through as the exit code for an unsupported subcommand.
    for (uint32_t raw : {2u, 11u, 0xC0u, 0xFFu}) EXPECT_EQ(KorvexLayerStatusExit(raw), 1) << raw;
}

// No comment of the sources says that a part of the suite is still missing.
TEST(SourceComments, NoneSaysABuiltFeatureIsMissing)
{
    namespace fs = std::filesystem;
    // Only the src tree is walked, so the phrase in this test does not match itself.
    for (const auto& entry : fs::recursive_directory_iterator(testsupport::SourcePath("src"))) {
        // The walk also yields directories, which have no text to read. Regular files are checked
        // whatever their extension.
        if (!entry.is_regular_file()) continue;
        const std::string text = testsupport::ReadFile(entry.path().string());
        EXPECT_EQ(text.find("not built yet"), std::string::npos) << entry.path();
    }
}
