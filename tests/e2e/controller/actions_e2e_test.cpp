// The controller's actions through the real korvex against the simulated
// Kiv: resets, power, clock, core dump and the firmware update with its
// status checks, flash tools and TFTP watch. Frames come from the request
// log; the watch runs with a preloaded clock that skips its sleeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::RunResult;

namespace {

// Every 0xF1 read of the test refused.
const std::string kRefusedStatus = "kivctl fault add HBRIDGEGetKIVExtendedConfigParameter cc=c1 99 token=f1";
// The frame's first two bytes repeat its length, low byte first: "0600" for the length "0006". The
// last byte is the action. It is 01 here for both reset words, while kivresetcfg ends in 04, the
// core dump's deletion in 06 and the TFTP update in 0e.
const std::string kResetFrame = "\"token\":\"14\",\"index\":\"00\",\"offset\":\"0000\",\"length\":\"0006\","
                                "\"frame\":\"060001010001\"";
const std::string kResetDone =
    "KIV reset operation initiated successfully. It may take up to a minute \nfor the KIV to come back online again.\n";
const std::string kNoStatus = "ERROR: Unable to get firmware update status.\n";
// Blanks the progress line in place: back to the first column, 77 blanks over the old text, then
// back again. It holds no newline, so the expected outputs below join messages with it on a single
// line.
const std::string kErase = "\r" + std::string(77, ' ') + "\r";

class ActionsE2E : public testsupport::LocalKivTest {
protected:
    // `fastClock`: with the preloaded clock that skips the sleeps.
    RunResult Korvex(std::vector<std::string> words, bool fastClock = false)
    {
        // The base class has to be named, because this function hides the inherited Korvex and a
        // plain call would come back here without end.
        if (!fastClock) return LocalKivTest::Korvex(words);
        // AddressSanitizer stops a program at start-up when another library is loaded ahead of its
        // runtime, which is what LD_PRELOAD does. The option turns that check off so that a
        // sanitizer build can run with the clock.
        return LocalKivTest::Korvex(words, {{"LD_PRELOAD", FASTCLOCK_LIB}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    }

    void Line(const std::string& command)
    {
        // Words are split at white space with no regard for quotes, so an argument that holds a
        // blank cannot be passed this way. The command needs at least one word, since the first is
        // erased below.
        std::istringstream words(command);
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        args.erase(args.begin());   // "kivctl"
        Kivctl(args);
    }

    // An update running with the given script of progress reads.
    void Running(std::vector<std::string> steps)
    {
        // Running({"0x40060004:50:200"}) thus becomes "kivctl fwupdate script 0x40060004:50:200".
        steps.insert(steps.begin(), {"fwupdate", "script"});
        Kivctl(steps);
        // The script supplies what the progress reads return; this marks the update as under way
        // without korvex having started one. The TFTP test leaves the flag alone and lets korvex
        // start the update.
        Kivctl({"state", "set", "fwupdate.running", "01"});
    }
};

TEST_F(ActionsE2E, ResetsSendTheirActionAndRefuseDuringAnUpdate)
{
    for (const char* type : {"hard", "soft"}) {
        // Cleared on each pass, so that the count of 1 below belongs to this reset word and not to
        // the one before it.
        ClearLog();
        RunResult r = Korvex({"kivreset", type});
        ASSERT_EQ(r.status, 0) << type << r.err;
        EXPECT_EQ(r.out, kResetDone);
        EXPECT_EQ(Count(Log(), kResetFrame), 1u) << type;
    }
    RunResult r = Korvex({"kivreset", "warm"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");

    ClearLog();
    r = Korvex({"kivresetcfg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Log(), "\"token\":\"14\",\"index\":\"00\",\"offset\":\"0000\",\"length\":\"0006\","
                           "\"frame\":\"060001010004\""));

    Running({"0x40060004:50:200"});
    ClearLog();
    // The -f option does not override a running update. The empty search for token 14 shows that
    // the refusal comes before a reset request is sent, not after.
    r = Korvex({"kivreset", "hard", "-f"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: A firmware update is currently in progress. Unable to reset the\nKIV at this time.\n");
    EXPECT_FALSE(Has(Log(), "\"token\":\"14\""));
}

TEST_F(ActionsE2E, AStatusTheKivCannotReadIsReportedNotTakenForAState)
{
    Line(kRefusedStatus);
    // The first element names its type because the list's element type is deduced from it; the
    // bare braces of the second are then converted. The word count in the failure message, 2 or 3,
    // tells the two runs apart.
    for (std::vector<std::string> words : {std::vector<std::string>{"kivreset", "hard"}, {"kivreset", "hard", "-f"}}) {
        ClearLog();
        RunResult r = Korvex(words);
        EXPECT_EQ(r.status, 1) << words.size();
        EXPECT_EQ(r.err, kNoStatus);
        EXPECT_FALSE(Has(Log(), "\"token\":\"14\""));
    }
    RunResult r = Korvex({"fwupdate", "-s"});
    // The same unreadable status exits 2 here, but 1 from kivreset and from the rollback.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kNoStatus);
    EXPECT_FALSE(Has(r.out, "Preparing"));

    ClearLog();
    r = Korvex({"fwupdate", "-r"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kNoStatus);
    // The log may hold reads of token f1, so the search is for the Set request: a rollback must
    // not be written while the update state is unknown.
    EXPECT_FALSE(Has(Log(), "HBRIDGESetKIVExtendedConfigParameter\",\"args\":{\"token\":\"f1\""));

    // The fault was added with a count of 99, so refusals are still pending and would spoil the
    // next read. With them gone, a status that really is 0x40060001 prints the "Preparing" text
    // that was ruled out above.
    Kivctl({"fault", "clear"});
    Running({"0x40060001:0:0"});
    r = Korvex({"fwupdate", "-s"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Preparing for firmware update. Please wait...\n");
}

TEST_F(ActionsE2E, ServerPowerAndKivTime)
{
    RunResult r = Korvex({"serveraction", "powerstatus"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Server power status: ON\n");
    // Asking for a state the server is already in counts as success: exit 0 with a message of its
    // own.
    r = Korvex({"serveraction", "powerup"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Server is already powered ON.\n");
    // Action words are matched by case, so the upper-case form of a valid word is a usage error.
    r = Korvex({"serveraction", "POWERUP"});
    EXPECT_EQ(r.status, 2);

    Kivctl({"state", "set", "chassis.status", "00000000"});
    r = Korvex({"serveraction", "hardreset"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Server power operation successful\n");
    // The control value is read back from the simulator's state, which shows that the request took
    // effect there and not merely that korvex printed success.
    EXPECT_EQ(Kivctl({"state", "get", "chassis.control"}), "01\n");

    // Zero is the start of 1970, so both output forms can be checked as fixed text. With -d it is
    // year, month, day, hour, minute and second in 14 digits, then six digits of fraction.
    Kivctl({"sel", "time", "0"});
    r = Korvex({"getkivtime"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Thu Jan  1 00:00:00 1970\n");
    r = Korvex({"getkivtime", "-d"});
    EXPECT_EQ(r.out, "19700101000000.000000\n");
    r = Korvex({"getkivtime", "-u"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The -u option is not supported on the current KIV configuration.\n");
}

TEST_F(ActionsE2E, CoredumpShownAndDeleted)
{
    RunResult r = Korvex({"coredump"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "There is no coredump currently available.\n");

    const std::string dump = state.file("dump.txt");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before kivctl reads it on the next line.
    std::ofstream(dump) << "panic at 0x1234\n";
    Kivctl({"coredump", "set", "--file", dump});
    r = Korvex({"coredump"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "panic at 0x1234")) << r.out;

    ClearLog();
    r = Korvex({"coredumpdelete"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Coredump request completed successfully\n");
    EXPECT_TRUE(Has(Log(), "\"frame\":\"060001010006\""));
    // Reading again shows that the dump is gone from the Kiv, which the success message alone
    // would not prove.
    r = Korvex({"coredump"});
    EXPECT_EQ(r.out, "There is no coredump currently available.\n");
    r = Korvex({"coredump", "-x"});
    EXPECT_EQ(r.status, 2);
}

class FlashE2E : public ActionsE2E {
protected:
    void SetUp() override
    {
        ActionsE2E::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to notice it
        // and stop.
        if (IsSkipped()) return;
        // Built as strings so that the contents are compared and not the addresses of two
        // literals. With tools from another directory the tests are skipped, since they rely on
        // kivctl setting a tool's exit status and on the tools' entries in the log.
        if (std::string(KORVEX_TOOL_DIR) != std::string(KORVEX_BUILD_DIR) + "/tools")
            GTEST_SKIP() << "the flash tools are not the build's stand-ins";
    }
};

TEST_F(FlashE2E, ImageUpdateRunsTheToolOfTheKivType)
{
    // The blank in the name checks that the path reaches the flash tool as a single argument, as
    // the argc values below confirm.
    const std::string dir = state.file("fw dir");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    std::ofstream(dir + "/firmimg.d6") << "image";
    // Both images are present throughout, so the file that gets picked depends on the Kiv type and
    // not on which one exists.
    std::ofstream(dir + "/firmimg.imc") << "image";
    Kivctl({"type", "0"});
    const std::string wait = "Uninitializing firmware update services. Please wait..." + kErase;

    ClearLog();
    RunResult r = Korvex({"fwupdate", "-p", "-u", "-d", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, wait);
    EXPECT_TRUE(Has(Log(), "{\"face\":\"tool\",\"op\":\"fwflashtool.so\",\"args\":{\"argc\":\"2\",\"arg1\":\"-f\","
                           "\"arg2\":\"-i=" + dir + "/firmimg.d6\"},\"status\":0}"))
        << Log();

    // The tool's own status 3 must not become korvex's exit code, which is 1.
    Kivctl({"tool", "fwflashtool.so", "exit", "3"});
    r = Korvex({"fwupdate", "-p", "-u", "-d", dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Firmware update operation failed.\n");

    // This directory is never created, so the run ends at the search for an image, with a
    // different message from a tool that failed.
    r = Korvex({"fwupdate", "-p", "-u", "-d", state.file("empty")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to locate firmware image file in specified path.\n");

    // The exit status 3 set above belongs to fwflashtool.so. This type uses the other tool, so the
    // run succeeds although that setting is still in place.
    Kivctl({"type", "0x81"});
    ClearLog();
    r = Korvex({"fwupdate", "-p", "-u", "-d", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Log(), "{\"face\":\"tool\",\"op\":\"Peltafl32l\",\"args\":{\"argc\":\"3\",\"arg1\":\"-noxml\","
                           "\"arg2\":\"-f\",\"arg3\":\"-i=" + dir + "/firmimg.imc\"},\"status\":0}"))
        << Log();

    r = Korvex({"fwupdate", "-p", "-u", "-d", "a,b"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
}

TEST_F(ActionsE2E, TftpUpdateIsStartedAndWatchedToItsEnd)
{
    RunResult r = Korvex({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsFwUpdateTftpEnable", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string done = kErase + "Firmware update completed successfully. The KIV is in the process of\n"
                             "resetting. Your connection will be lost. Please wait up to a minute before starting a "
                             "new session.\n";
    // The script's 50:200 gives the percentage: 50 of 200 is 25.
    const std::string at25 = kErase + "Firmware update in progress [25 percent complete]";

    Kivctl({"fwupdate", "script", "0x40060004:50:200", "0x40060006:0:0"});
    // Drops the requests of the config command above, so the searches below see the update's own
    // writes.
    ClearLog();
    r = Korvex({"fwupdate", "-g", "-u", "-a", "192.0.2.9"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, at25 + kErase + "Firmware update completed successfully" + done);
    const std::string log = Log();
    const size_t address = log.find("\"token\":\"10\",\"index\":\"00\",\"offset\":\"0000\"");
    ASSERT_NE(address, std::string::npos) << log;
    // The address (mask 64), then the path (mask 16), then action 0E.
    const size_t mask64 = log.find("\"frame\":\"", address);
    // The prefix "frame":" is 9 characters long, so +9 is the first hex digit. Six digits, or
    // three bytes, come before the mask, whose bytes 40 00 read low byte first are 64.
    EXPECT_EQ(log.substr(mask64 + 9, 10), log.substr(mask64 + 9, 6) + "4000");
    // Each search starts from the previous hit, so the order of the writes is checked along with
    // their presence.
    const size_t next = log.find("\"token\":\"10\"", mask64);
    ASSERT_NE(next, std::string::npos);
    const size_t mask16 = log.find("\"frame\":\"", next);
    // The offset 15 is the 9 characters of the prefix plus the six digits before the mask; 10 00
    // is 16, low byte first.
    EXPECT_EQ(log.substr(mask16 + 15, 4), "1000");
    EXPECT_TRUE(Has(log.substr(mask16), "\"frame\":\"06000101000e\""));

    Kivctl({"fwupdate", "script", "0x40060004:50:200", "0x40060007:0:0"});
    r = Korvex({"fwupdate", "-g", "-u", "-a", "192.0.2.9"}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, at25 + kErase + "Firmware update operation failed.\n");

    // A read that fails in the middle of the watch does not end it: the "Preparing" text is shown
    // for that step and the next read completes the update. Contrast fwupdate -s, where an
    // unreadable status is an error.
    Kivctl({"fwupdate", "script", "0x40060004:50:200", "fail", "0x40060006:0:0"});
    r = Korvex({"fwupdate", "-g", "-u", "-a", "192.0.2.9"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, at25 + kErase + "Preparing for firmware update. Please wait..." + kErase +
                         "Firmware update completed successfully" + done);

    // An update that never ends is given up after 30 minutes.
    Kivctl({"fwupdate", "script", "0x40060004:50:200"});
    // The preloaded clock adds the skipped sleeps to what times() returns, so the limit is reached
    // in moments. Without the final true this call would wait in real time.
    r = Korvex({"fwupdate", "-g", "-u", "-a", "192.0.2.9"}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "ERROR: Timeout while waiting for firmware update to complete.\n")) << r.err;
}

TEST_F(ActionsE2E, RollbackWrittenOnceThenReset)
{
    ClearLog();
    RunResult r = Korvex({"fwupdate", "-r"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Firmware rollback initiated successfully. \nThe Pelta will now reset to complete the firmware "
                     "rollback operation.\n" + kResetDone);
    std::string log = Log();
    const std::string write = "\"token\":\"f1\",\"index\":\"00\",\"offset\":\"0000\",\"length\":\"0006\"";
    const size_t rollback = log.find(write);
    ASSERT_NE(rollback, std::string::npos) << log;
    EXPECT_EQ(Count(log, write), 1u);
    // Searching from the rollback's position proves that the reset follows it. The other order
    // could restart the Kiv before the rollback is recorded.
    EXPECT_NE(log.find(kResetFrame, rollback), std::string::npos);
    EXPECT_EQ(Kivctl({"fwupdate", "show"}).find("rollback 01\n") != std::string::npos, true);

    Kivctl({"fault", "add", "HBRIDGESetKIVExtendedConfigParameter", "cc=c1", "token=f1"});
    ClearLog();
    r = Korvex({"fwupdate", "-r"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Firmware rollback failed\n");
    log = Log();
    // The refused write is still logged once, so it was tried and not repeated, and no reset may
    // follow it.
    EXPECT_EQ(Count(log, write), 1u) << log;
    EXPECT_FALSE(Has(log, "\"token\":\"14\""));
}

}  // namespace
