// The korvex program's local mode against the simulated Kiv: version and
// the start-up banner, the superuser and local-configuration refusals, the
// choice of table by the firmware middleware, help and the listing, rows
// refused by interface or Kiv type, the hidden table, -d, the connectivity
// note after a failed subcommand and the single running instance.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "proc.hpp"

using testsupport::RunResult;

namespace {

constexpr const char* kVersionBlock =
    "KORVEX version 8.4.0\n"
    "Copyright (c) the korvex authors. All rights reserved.\n"
    "Use of this software is subject to its license terms.\n";

// Printed with one more newline after it, which the tests add when they compare the whole output.
constexpr const char* kNote =
    "NOTE: The specified subcommand is not supported in the interface that is \ncurrently being used.\n";

// Just the opening lines of the note, cut off in mid-sentence, so it can be compared with
// starts_with but not for equality.
constexpr const char* kBmcNote =
    "===============================================================================\n"
    "IMPORTANT NOTE!\n"
    "The KIV is unable to communicate with the BMC. This condition may\n";

constexpr const char* kNoLocalConfiguration =
    "ERROR: KORVEX is unable to process the requested subcommand because there is no\n"
    "local KIV configuration to communicate with.\n\n"
    "Local KORVEX subcommand execution requires the following:\n\n"
    " 1. A Kiv (KIV) must be present on the managed server\n"
    " 2. Appropriate managed node software must be installed and running on the\n"
    "    server\n\n";

constexpr const char* kNotSuperuser =
    "ERROR: Insufficient privilege level - You do not have\n"
    "the required privileges to run this application locally\n";

// The user id that Linux systems by convention give to "nobody"; what matters here is that it is
// not 0.
constexpr uid_t kNobody = 65534;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The banner's version section, as every banner begins.
std::string BannerHead()
{
    std::string rule(79, '=');
    return "\n" + rule + "\n" + kVersionBlock + rule + "\n\n";
}

// Passed with designated initializers, which must follow the order of declaration: library before
// uid. A field left out keeps its default, so {.uid = kNobody} still finds the library.
struct How {
    bool library = true;   // the host library stand-in can be found
    uid_t uid = 0;
};

class FrontE2E : public ::testing::Test {
protected:
    // Each test gets fresh directories. The simulator keeps its state in the first, the next two
    // are handed to front_nsrun for korvex's run, and nolib stays empty so that a library search
    // there finds nothing.
    testsupport::TempDir state, run, vartmp, nolib;

    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "local korvex and mount namespaces need the superuser";
    }

    RunResult Korvex(std::vector<std::string> words, How how = {})
    {
        // The helper's argument order is fixed: an optional --uid pair, the run and vartmp
        // directories, then the korvex binary and its words.
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun"};
        // For uid 0 no option is passed, and the run keeps the identity of the test itself, which
        // SetUp has checked to be the superuser.
        if (how.uid != 0) {
            argv.push_back("--uid");
            argv.push_back(std::to_string(how.uid));
        }
        argv.insert(argv.end(), {run.path(), vartmp.path(), testsupport::BinPath("korvex")});
        argv.insert(argv.end(), words.begin(), words.end());
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = state.path();
        // Pointing the loader at the empty directory is how a host without the library is
        // imitated.
        o.env["LD_LIBRARY_PATH"] = how.library ? testsupport::LibDir() : nolib.path();
        return testsupport::Run(argv, o);
    }

    void Kivctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = state.path();
        RunResult r = testsupport::Run(args, o);
        // A failed ASSERT returns from this function alone; the calling test is marked as failed
        // but carries on. It also requires the function to return void.
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

}  // namespace

TEST_F(FrontE2E, LoneVersionAnswersForEveryUserWithoutStartingAnything)
{
    // Both obstacles are present at once for the second user: no library and no privilege. The
    // type is written on the 0 so that both list elements are uid_t.
    for (uid_t uid : {uid_t{0}, kNobody}) {
        RunResult r = Korvex({"version"}, {.library = false, .uid = uid});
        EXPECT_EQ(r.status, 0) << uid;
        EXPECT_EQ(r.out, kVersionBlock);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(FrontE2E, UnknownLeadingOptionIsRefusedBeforeLocalMode)
{
    // Run as nobody on purpose: exit 2 with the option error, not exit 1 with the privilege error,
    // shows which check comes first.
    RunResult r = Korvex({"-x", "getsysinfo"}, {.uid = kNobody});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid option -x specified\n");
}

TEST_F(FrontE2E, NonSuperuserIsRefused)
{
    // The third case shows that version is exempt from the privilege check only as a lone word;
    // one more word and it is refused like the rest.
    for (std::vector<std::string> words : {std::vector<std::string>{}, {"getsysinfo"}, {"version", "x"}}) {
        RunResult r = Korvex(words, {.uid = kNobody});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kNotSuperuser);
    }
}

TEST_F(FrontE2E, WithoutTheHostLibraryOnlyTheBannerRuns)
{
    RunResult r = Korvex({}, {.library = false});
    EXPECT_EQ(r.status, 0);
    size_t head = r.out.find(BannerHead());
    // Must stop the test here: npos plus the head's length would wrap round to a small offset, and
    // the next line would examine the wrong text.
    ASSERT_NE(head, std::string::npos) << r.out;
    EXPECT_TRUE(r.out.substr(head + BannerHead().size()).starts_with("Remote KORVEX usage syntax:\n"));
    // The leading newline matters, because "Remote KORVEX usage syntax:" contains the same words
    // and would match without it.
    EXPECT_FALSE(Has(r.out, "\nKORVEX usage syntax:"));
    EXPECT_TRUE(r.out.ends_with(std::string(79, '-') + "\n\n"));

    r = Korvex({"getsysinfo"}, {.library = false});
    EXPECT_EQ(r.status, 16);
    EXPECT_TRUE(r.err.ends_with(kNoLocalConfiguration)) << r.err;
}

TEST_F(FrontE2E, BannerWithAStartedObjectLayerHasBothUsages)
{
    RunResult r = Korvex({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(BannerHead() + "KORVEX usage syntax:\n\n korvex <subcommand> <options>\n\n"))
        << r.out;
    std::string rule(79, '-');
    // Matching across the rule checks that the local usage comes first and the remote usage
    // directly after it.
    EXPECT_TRUE(Has(r.out, " korvex help <subcommand>\n\n" + rule + "\n\nRemote KORVEX usage syntax:\n"));
    EXPECT_EQ(r.err, "");
}

TEST_F(FrontE2E, MiddlewareChoosesThePassThroughTable)
{
    Kivctl({"mw", "off"});
    RunResult local = Korvex({"help"});
    EXPECT_EQ(local.status, 0) << local.err;
    EXPECT_TRUE(local.out.starts_with(" \n help [subcommand]      -- display usage summary for a subcommand\n"));
    EXPECT_TRUE(local.out.ends_with(" vmdisconnect           -- disconnect Virtual Media connections\n \n"));
    EXPECT_FALSE(Has(local.out, "getled"));
    // The blanks on both sides make this match the row's name and not the same letters inside a
    // longer word.
    EXPECT_FALSE(Has(local.out, " arp "));

    Kivctl({"mw", "on"});
    RunResult pt = Korvex({"help"});
    EXPECT_EQ(pt.status, 0) << pt.err;
    EXPECT_TRUE(Has(pt.out, " getled                 -- get the state of the LED on a module.\n"));
    EXPECT_TRUE(Has(pt.out, " sslresetcfg            -- resets the web certificate to default.\n"));
    EXPECT_FALSE(Has(pt.out, "vmkey"));
    // A lone version starts nothing and so has no choice of table to report; -d takes it through
    // the normal start-up, where the choice is traced.
    RunResult traced = Korvex({"-d", "version"});
    EXPECT_TRUE(Has(traced.out, "]:  Kiv Middleware available in the FW\n")) << traced.out;
}

TEST_F(FrontE2E, HelpForOneSubcommandInBothTables)
{
    // The order counts: the last pass leaves the middleware on, and the getled check after the
    // loop depends on that.
    for (const char* mw : {"off", "on"}) {
        Kivctl({"mw", mw});
        RunResult r = Korvex({"help", "version"});
        // Help for a single subcommand exits 1 even when its text is shown; the listing exits 0.
        EXPECT_EQ(r.status, 1) << mw;
        EXPECT_TRUE(r.out.starts_with("version -- display the version info of KORVEX\n\nUsage:\n\nkorvex version\n\n"))
            << r.out;
        // Names are matched by case, so the upper-case form of an existing row is unknown in both
        // tables.
        r = Korvex({"help", "GETSYSINFO"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("ERROR: Invalid subcommand specified.\n")) << r.err;
    }
    // getled is a row of the pass-through table only.
    RunResult r = Korvex({"help", "getled"});
    // Its help text is the firmware's, which does not know it here.
    EXPECT_TRUE(r.err.starts_with("ERROR: The current firmware version does not support this sub command.\n")) << r.err;
    // With the middleware off, getled is in no table at all, so the message changes from
    // unsupported by the firmware to an invalid subcommand.
    Kivctl({"mw", "off"});
    r = Korvex({"help", "getled"});
    EXPECT_TRUE(r.err.starts_with("ERROR: Invalid subcommand specified.\n")) << r.err;
}

TEST_F(FrontE2E, RowsRefusedByInterfaceOrKivTypeExitEleven)
{
    for (const char* word : {"arp", "ifconfig", "netstat", "ping", "kivdump"}) {
        RunResult r = Korvex({word});
        EXPECT_EQ(r.status, 11) << word;
        EXPECT_EQ(r.out, std::string(kNote) + "\n") << word;
    }
    // The rows above are refused by interface and need no special type. Those below depend on the
    // type, which has to be set first.
    Kivctl({"type", "0x81"});   // modular
    for (const char* word : {"sslkeyupload", "usercertupload", "usercertview"}) {
        RunResult r = Korvex({word});
        EXPECT_EQ(r.status, 11) << word;
        EXPECT_EQ(r.out, std::string(kNote) + "\n") << word;
    }
    RunResult list = Korvex({"help"});
    // A refused row is left out of the listing too, while its neighbour sslcertupload stays.
    EXPECT_FALSE(Has(list.out, "sslkeyupload"));
    EXPECT_TRUE(Has(list.out, " sslcertupload "));
}

TEST_F(FrontE2E, PassThroughRowsRefusedOnAModularKiv)
{
    Kivctl({"type", "0x81"});
    Kivctl({"mw", "on"});
    for (const char* word : {"getzelversion", "setled", "sslkeyupload"}) {
        RunResult r = Korvex({word});
        EXPECT_EQ(r.status, 11) << word;
        EXPECT_EQ(r.out, std::string(kNote) + "\n") << word;
    }
    RunResult list = Korvex({"help"});
    EXPECT_TRUE(Has(list.out, " getled "));
    EXPECT_FALSE(Has(list.out, "setled"));
}

TEST_F(FrontE2E, HiddenTableAndVersionRow)
{
    // A hidden row can be asked for by name with success, yet the full listing leaves it out.
    RunResult r = Korvex({"help", "vmkey"});
    EXPECT_EQ(r.status, 0);
    r = Korvex({"help"});
    EXPECT_FALSE(Has(r.out, "vmkey"));
    // Only -d brings the lone word to the version row; it succeeds there.
    r = Korvex({"-d", "version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, kVersionBlock));
    // The same words exit 1 for nobody in the privilege test. The superuser gets as far as the row
    // itself, which rejects the extra word with exit 2.
    r = Korvex({"version", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("ERROR: The specified subcommand does not take any options\n")) << r.err;
}

TEST_F(FrontE2E, DebugTracesTheDispatch)
{
    RunResult quiet = Korvex({"version"});
    EXPECT_FALSE(Has(quiet.out, "DEBUG: "));
    RunResult r = Korvex({"-d", "version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, "Kiv Middleware not available in the FW, proceeding with legacy implementation\n"));
    // The patterns start at "]: " so that the trace prefix in front of it does not matter.
    EXPECT_TRUE(Has(r.out, "]: Before .func()\n"));
    EXPECT_TRUE(Has(r.out, "]: After .func()\n"));
    EXPECT_TRUE(Has(r.out, "]: Software Version\n"));
}

TEST_F(FrontE2E, ConnectivityNoteFollowsAFailedSubcommand)
{
    // The Kiv cannot reach its BMC: every controller request is refused.
    // The note follows the subcommand's error, the exit code stays.
    // (testtrap cannot read its destination and says so.)
    Kivctl({"fault", "add", "*", "cc=C1", "1000"});
    // The error goes to stderr and the note to stdout, so the two are checked apart and their
    // order on a terminal is not covered.
    RunResult r = Korvex({"testtrap", "-i", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("ERROR: Unable to perform requested operation. \n")) << r.err;
    EXPECT_TRUE(r.out.starts_with(kBmcNote)) << r.out;

    // A Kiv without a BMC by design: no probe, no note.
    testsupport::WriteFile(vartmp.file("kiv_standalone"), "");
    r = Korvex({"testtrap", "-i", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

// The probe reads the server's power state; a Kiv that answers gives no note.
TEST_F(FrontE2E, NoNoteWhileTheBmcAnswers)
{
    // A factory-fresh trap destination has no address: testtrap fails.
    RunResult r = Korvex({"testtrap", "-i", "1"});
    // The same command and exit code as in the test above, but without the fault, so a failed
    // subcommand by itself does not bring the note.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(FrontE2E, SecondLocalRunIsBusyWhileOneIsLive)
{
    pid_t running = fork();
    if (running == 0) {
        // A harmless process stands in for the running korvex: the second argument becomes its
        // argv[0], so its command line in /proc starts with "korvex".
        execl("/bin/sleep", "korvex", "30", static_cast<char*>(nullptr));
        // Reached if exec fails. Unlike exit, it leaves without running the exit handlers the
        // child copied from the test program.
        _exit(127);
    }
    // Until exec has happened the child still shows the test program's command line, and korvex
    // could take its id for a stale one. The wait is bounded at 200 times 10 ms, two seconds.
    for (int i = 0; i < 200; ++i) {
        if (testsupport::ReadFile("/proc/" + std::to_string(running) + "/cmdline").starts_with("korvex"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    testsupport::WriteFile(run.file("local_korvex.pid"), std::to_string(running));
    RunResult r = Korvex({"getsysinfo"});
    kill(running, SIGKILL);
    // Reaps the child; a killed but unreaped process would keep its id and its /proc entry, and
    // the next run could still find it there.
    waitpid(running, nullptr, 0);
    EXPECT_EQ(r.status, 18);
    EXPECT_EQ(r.out, "\nOne Instance of Local KORVEX is already executing. Exiting the current session.\n\n");
    // The refused run must leave the file as it was, with the id of the live instance.
    EXPECT_EQ(testsupport::ReadFile(run.file("local_korvex.pid")), std::to_string(running));

    // Gone: the next run replaces the file with its own id and keeps it.
    r = Korvex({"help"});
    EXPECT_EQ(r.status, 0);
    std::string pid = testsupport::ReadFile(run.file("local_korvex.pid"));
    EXPECT_FALSE(pid.empty());
    EXPECT_NE(pid, std::to_string(running));
    EXPECT_EQ(pid.find('\n'), std::string::npos);
}

// `korvex ... | head -1`: once the reader has gone, the rest of the output
// (the -d trace, the SIGPIPE handler's own trace line included) is dropped,
// the command ends at once and the exit status says the output was lost.
TEST_F(FrontE2E, OutputIntoAReaderThatQuitsEndsAtOnceAndFails)
{
    Kivctl({"preset", "populated"});
    for (const char* mw : {"off", "on"}) {
        Kivctl({"mw", mw});
        for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
                 {"-d", "getsvctag"}, {"-d", "getsysinfo"}, {"-d", "help"}, {"-d", "help", "getconfig"}}) {
            // The command is built here and not by the fixture's Korvex, because it has to go
            // through RunIntoClosingReader with a timeout of its own.
            std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(),
                                          vartmp.path(), testsupport::BinPath("korvex")};
            argv.insert(argv.end(), words.begin(), words.end());
            testsupport::RunOptions o;
            o.env["KIVSIM_STATE"] = state.path();
            o.env["LD_LIBRARY_PATH"] = testsupport::LibDir();
            // Well above the 5 seconds allowed below, so a slow finish is reported by its elapsed
            // time and a real hang by timedOut.
            o.timeout = std::chrono::seconds(20);
            const auto r = testsupport::RunIntoClosingReader(argv, o);
            std::string what = std::string("mw ") + mw + ":";
            for (const std::string& w : words) what += " " + w;
            EXPECT_FALSE(r.run.timedOut) << what;
            EXPECT_LT(r.elapsed, std::chrono::seconds(5)) << what;
            EXPECT_EQ(r.run.status, 1) << what << "\n" << r.run.err;
            // Some output must have arrived before the reader left; otherwise the run would not
            // have tested a pipe that breaks midway.
            EXPECT_FALSE(r.run.out.empty()) << what;
        }
    }
    // The same commands into a reader that stays exit 0.
    RunResult r = Korvex({"-d", "getsvctag"});
    EXPECT_EQ(r.status, 0) << r.err;
}
