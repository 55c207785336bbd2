// korvex -r against an older Kiv (kivsimd's legacy face on its own loopback
// address, port 5869): the hand-off, options, gating, forwarding, firmware
// and transport failures, help, the log file and the interactive login.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "legacy_fixture.hpp"
#include "proc.hpp"
#include "pty.hpp"

using legacytest::Has;
using legacytest::Hex;
using legacytest::KivSim;
using testsupport::RunResult;

namespace {

// Starts a simulated Kiv with a root user and runs korvex against it. Ctl, Type, Fault and
// HelpListings prepare the simulation, K and Korvex run the program, and Frames with the logs of
// sim() tell afterwards what reached the Kiv. The simulation lives as long as the object, so logs
// and counts add up over a whole test.
class Kiv {
public:
    explicit Kiv(std::string addr, const std::string& password = "pw")
        : addr_(std::move(addr)), sim_(std::vector<std::string>{"--legacy-tcp", addr_})
    {
        // The password goes in as input and not as an argument, "-" standing in its place. The
        // user has to exist before the first K call, which logs in as root.
        sim_.Ctl({"legacy", "user", "add", "root", "-"}, password + "\n");
    }
    const KivSim& sim() const { return sim_; }
    const std::string& addr() const { return addr_; }
    void Ctl(const std::vector<std::string>& args) const { sim_.Ctl(args); }
    void Type(const std::string& type) const { Ctl({"legacy", "obj", "set", "1", "2", "0", type}); }
    void Fault(const std::vector<std::string>& args) const
    {
        std::vector<std::string> a{"fault", "add"};
        a.insert(a.end(), args.begin(), args.end());
        Ctl(a);
    }
    // The firmware's help listings from the fixture.
    void HelpListings() const
    {
        std::istringstream in(testsupport::ReadFile(testsupport::SourcePath("tests/fixtures/legacy/gethelp.txt")));
        std::string match, body;
        // Registers the section collected so far, if there is one. It runs at each new header and
        // once more after the loop; without that last call the final section of the file would be
        // lost.
        auto flush = [&] {
            if (!match.empty()) Ctl({"legacy", "cmd", match, body});
        };
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("#")) continue;
            if (line.starts_with("[")) {
                flush();
                // Takes the brackets off the header. Whatever stands between them is kept exactly,
                // a trailing blank included, because the commands are matched with the blank
                // korvex puts after every word.
                match = line.substr(1, line.size() - 2);
                body.clear();
                continue;
            }
            body += line + "\n";
        }
        flush();
    }
    // korvex ARGS as they stand.
    static RunResult Korvex(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex")};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.input = input;
        // Taken out of the environment so that a setting in the shell of whoever runs the tests
        // cannot change the results.
        o.unsetEnv = {"KIV_ACCEPT_UNVERIFIED_CERT"};
        o.timeout = std::chrono::milliseconds(60000);
        return testsupport::Run(argv, o);
    }
    // korvex -r ADDR -u root -p pw ARGS.
    RunResult K(const std::vector<std::string>& args) const
    {
        std::vector<std::string> a{"-r", addr_, "-u", "root", "-p", "pw"};
        a.insert(a.end(), args.begin(), args.end());
        return Korvex(a);
    }
    // Counts request-log lines by frame type over the whole life of the simulation. Type 3 reads
    // an object, as when korvex asks for the card type, and type 5 carries a command line. Frames
    // that met a fault are counted too, which is what the retry tests rely on.
    size_t Frames(const std::string& type) const
    {
        size_t n = 0;
        for (const auto& l : sim_.Log("tcp")) n += Has(l, "\"type\":\"" + type + "\"") ? 1 : 0;
        return n;
    }

private:
    // Has to stay above sim_: members are built in the order of their declaration, and sim_ takes
    // its address from addr_, the parameter having been moved away by then.
    std::string addr_;
    KivSim sim_;
};

// ---- hand-off ---------------------------------------------------------------

TEST(LegacyHandOff, ProbeLoginReadAndForward)
{
    Kiv kiv("127.35.1.1");
    // The answer is given with written-out escapes, which the simulation turns into the real
    // return and line feed, as the output check shows. The blank after getniccfg belongs to the
    // match, since korvex ends every word with one.
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "NIC Enabled = 1\\r\\n"});
    auto r = kiv.K({"getniccfg"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "NIC Enabled = 1\r\n");
    EXPECT_EQ(r.err, "");
    // Four connections are expected: the two probes and then one login for each of the two frames
    // checked below. WaitLog is used because a closed connection may be logged a little after
    // korvex has ended.
    auto logins = kiv.sim().WaitLog("login", 4);
    ASSERT_EQ(logins.size(), 4u);
    // Two probes (the hand-off's and the front end's) end after the challenge.
    EXPECT_TRUE(Has(logins[0], "\"result\":\"closed\"")) << logins[0];
    EXPECT_TRUE(Has(logins[1], "\"result\":\"closed\"")) << logins[1];
    EXPECT_TRUE(Has(logins[2], "\"user\":\"root\"") && Has(logins[2], "\"result\":\"accepted\"")) << logins[2];
    auto frames = kiv.sim().Log("tcp");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(Has(frames[0], "\"frame\":\"300900008100020044\"")) << frames[0];
    EXPECT_TRUE(Has(frames[0], "\"id\":\"0\"")) << frames[0];
    // Command text ends with a zero byte, so searching for the hex of the text followed by 00
    // rules out a longer command that merely begins the same way.
    EXPECT_TRUE(Has(frames[1], "\"type\":\"5\"") && Has(frames[1], Hex("getniccfg ") + "00")) << frames[1];
    // Neither the password nor its digest reaches the request log.
    EXPECT_FALSE(Has(kiv.sim().LogText(), "\"pw\""));

    // -u and its name before -r: the hand-off's scan stops at the name.
    auto remote = Kiv::Korvex({"-u", "root", "-r", kiv.addr(), "-p", "pw", "getniccfg"});
    EXPECT_NE(remote.status, 0);
    // The count is still the four from the first run, so this command line never got as far as a
    // connection to the older Kiv.
    EXPECT_EQ(kiv.sim().Log("login").size(), 4u);
}

// ---- options -------------------------------------------------------------------

TEST(LegacyOptions, RefusedLines)
{
    Kiv kiv("127.35.1.2");
    const std::string a = kiv.addr();
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Each line breaks one rule of the options before the subcommand. Port 70000 is above the
    // largest possible 65535, the user name differs from the real one just in case, and 160
    // characters is one more than the log name taken at the end of this test.
    const Case cases[] = {
        {{"-r", a + ":", "-u", "root", "-p", "pw", "getniccfg"}, "korvex:ERROR: -r port number invalid\n"},
        {{"-r", a + ":70000", "-u", "root", "-p", "pw", "getniccfg"}, "korvex:ERROR: -r port number invalid\n"},
        {{"-r", a, "-u", "Root", "-p", "pw", "getniccfg"}, "ERROR: User authentication failed\n"},
        {{"-r", a, "-u", "root", "-p", "pw", "-v", "8", "getniccfg"}, "korvex:ERROR: -v opt argument.\n"},
        {{"-r", a, "-u", "root", "getniccfg"},
         "ERROR: -r option requires -u and either -p or -i to be specified\n"},
        {{"-r", a, "-p", "pw", "-i", "getniccfg"}, "ERROR: only one of the two is allowed, -p | -i\n"},
        {{"-r", a, "-u", "root", "-p", "pw", "-L", std::string(160, 'f'), "getniccfg"},
         "korvex:ERROR: -L argument too long\n"},
        {{"-r", a, "-u", "root", "-p", "pw", "-L", "log"}, "korvex:ERROR: missing filename\n"},
    };
    for (const Case& c : cases) {
        auto r = Kiv::Korvex(c.args);
        // Every refusal ends with 255 and writes its message to standard output; standard error
        // has to stay empty.
        EXPECT_EQ(r.status, 255) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // -v 0 silences everything, the answer included.
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "NIC"});
    auto quiet = kiv.K({"-v", "0", "getniccfg"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    // A -L name of 159 characters is taken.
    testsupport::TempDir dir;
    // Fills the path up to exactly 159 characters. With a directory path of 20 characters, one
    // slash and 138 letters are added: 20 + 1 + 138 = 159.
    std::string name = dir.path() + "/" + std::string(159 - dir.path().size() - 1, 'g');
    auto longName = kiv.K({"-L", name, "getniccfg"});
    EXPECT_EQ(longName.status, 0) << longName.out;
}

// ---- gating and forwarding ---------------------------------------------------------

TEST(LegacyGating, Tamb4RowsPublicCommandsAndPlaceholders)
{
    Kiv kiv("127.35.1.3");
    kiv.Type("5");
    kiv.HelpListings();
    // korvex has no row of its own for memmap. It is accepted because the firmware's help listing,
    // loaded just before, names it.
    kiv.Ctl({"legacy", "cmd", "memmap ", "memory map\\n"});
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out;
    };
    // "map" is part of the word memmap but not a command, so it shows that the listing is compared
    // by whole names. The empty word must be refused like an unknown one. getsensors exists on a
    // TAMB 3 alone, and the clrsel and fwupdate lines are refused for their options.
    const Case cases[] = {
        {{"getsensors"}, 255, "ERROR: command is not supported on the target KIV\n"},
        {{"clrsel", "x"}, 255, "korvex clrsel: ERROR: The specified subcommand does not accept options\n"},
        {{"foo"}, 255, "ERROR: the command that was entered is not valid\n"},
        {{""}, 255, "ERROR: the command that was entered is not valid\n"},
        {{"memmap"}, 0, "memory map\n"},
        {{"map"}, 255, "ERROR: the command that was entered is not valid\n"},
        {{"fwupdate"}, 255, "korvex fwupdate: ERROR: invalid command line, no options/arguments entered.\n"},
    };
    for (const Case& c : cases) {
        auto r = kiv.K(c.words);
        EXPECT_EQ(r.status, c.status) << c.words[0];
        EXPECT_EQ(r.out, c.out) << c.words[0];
    }
    // Only memmap went out as a command of its own (the others asked the listing).
    size_t forwarded = 0;
    // Matches the full command with its blank and closing zero byte, so requests for the help
    // listing that merely mention memmap are not counted.
    for (const auto& l : kiv.sim().Log("tcp")) forwarded += Has(l, Hex("memmap ") + "00") ? 1 : 0;
    EXPECT_EQ(forwarded, 1u);
    // The canonical name reaches the firmware whatever case was typed.
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "ok"});
    auto upper = kiv.K({"GETNICCFG"});
    EXPECT_EQ(upper.status, 0);
    EXPECT_EQ(upper.out, "ok");
}

// ---- firmware and transport failures ------------------------------------------------

TEST(LegacyFailures, FirmwareStatusesAreTheExit)
{
    Kiv kiv("127.35.1.4");
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "bad value\\n"});
    kiv.Fault({"legacy.tcp", "status=0c", "1", "type=5"});
    auto r = kiv.K({"getniccfg"});
    // The fault's status is hex: 0c is 12, and 14 further down is 20. The text registered for the
    // command still arrives and is shown after the word Firmware.
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.out, "korvex getniccfg: Firmware: bad value\n");
    // 20 ("INVALID INPUT FILE") is the firmware's answer: the local path never runs.
    kiv.Fault({"legacy.tcp", "status=14", "1", "type=5"});
    auto twenty = kiv.K({"getniccfg"});
    EXPECT_EQ(twenty.status, 20);
    EXPECT_EQ(twenty.out, "korvex getniccfg: Firmware: bad value\n");
    EXPECT_EQ(twenty.err, "");
}

TEST(LegacyFailures, ReadsAreTriedThreeTimesCommandsOnce)
{
    Kiv kiv("127.35.1.5");
    // Three faults of this kind are set up, one for each try. With a fourth try the read would
    // succeed and the test would fail.
    kiv.Fault({"legacy.tcp", "drop", "3", "type=3"});
    auto r = kiv.K({"getniccfg"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "ERROR: Unable to communicate with KIV controller. Please make sure that a KIV\n"
              "controller is present in the server and appropriate software is installed.\n");
    size_t accepted = 0;
    // Five log entries are awaited: the two probes and the three logins. Each try logs in anew, so
    // the accepted ones number three.
    for (const auto& l : kiv.sim().WaitLog("login", 5)) accepted += Has(l, "accepted") ? 1 : 0;
    EXPECT_EQ(accepted, 3u);
    EXPECT_EQ(kiv.Frames("3"), 3u);

    // A command the Kiv took but never answered is reported, not sent again.
    kiv.Fault({"legacy.tcp", "silent", "3", "type=5"});
    auto silent = kiv.K({"getniccfg"});
    // 521 does not fit an exit status; the low eight bits leave 9, since 521 = 2 * 256 + 9.
    EXPECT_EQ(silent.status, 521 & 0xFF);
    EXPECT_EQ(silent.out, "korvex getniccfg: ERROR \nFailed to perform read operation with KIV controller\n");
    // The five frames are the three dropped reads from before, one read of the card type that
    // succeeded, and the single command that got no answer. Three silent faults were set up, so a
    // repeated command would have shown up as further frames.
    EXPECT_EQ(kiv.sim().WaitLog("tcp", 5).size(), 5u);
    EXPECT_EQ(kiv.Frames("5"), 1u);
}

TEST(LegacyFailures, CommandLineTooLongIsNotSent)
{
    Kiv kiv("127.35.1.6");
    auto r = kiv.K({"setniccfg", "-s", std::string(300, 'x')});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "korvex setniccfg: ERROR: Command line too long\n");
    // No type-5 frame at all: the line is refused as a whole and not cut down to the length that
    // fits.
    EXPECT_EQ(kiv.Frames("5"), 0u);
    // 255 characters with their blanks still go out whole.
    std::string word(255 - std::string("setniccfg -s ").size() - 1, 'y');
    // "setniccfg -s " has 13 characters, the word 241 and its closing blank one, which makes 255.
    // The answer is registered for that exact line, so "done" comes back just when nothing was cut
    // off.
    kiv.Ctl({"legacy", "cmd", "setniccfg -s " + word + " ", "done"});
    auto fits = kiv.K({"setniccfg", "-s", word});
    EXPECT_EQ(fits.status, 0) << fits.out;
    EXPECT_EQ(fits.out, "done");
}

TEST(LegacyWords, EachWordGoesAsOneWordOrNothingIsSent)
{
    Kiv kiv("127.35.1.20");
    const std::string syntax = "ERROR: The syntax of the command specified is not correct.\n";
    // A quote would end the word early and let the rest pass as options of its own.
    struct Case {
        std::vector<std::string> args;
        std::string name;
    } const refused[] = {
        {{"fwupdate", "-g", "-u", "-a", "127.0.0.1", "-d", "x\" -a 10.0.0.66 -d \"/evil"}, "fwupdate"},
        {{"fwupdate", "-g", "-a", "127.0.0.1\" -d \"/evil"}, "fwupdate"},
        {{"fwupdate", "-g", "-u", "-i", "me\"x", "-a", "127.0.0.1"}, "fwupdate"},
        {{"setniccfg", "-s", "a\"b"}, "setniccfg"},
        {{"setniccfg", "-s", "line\nend"}, "setniccfg"},
        {{"getkivtime", "\x1b[2J"}, "getkivtime"},
    };
    // Four cases carry a quote, one a line feed and one an escape byte. All get status 2 and the
    // message under the subcommand's own name. The frame count spans the whole simulation, so
    // these cases have to run before the accepted line below sends the first command.
    for (const auto& c : refused) {
        auto r = kiv.K(c.args);
        EXPECT_EQ(r.status, 2) << c.args.back() << r.out;
        EXPECT_EQ(r.out, "korvex " + c.name + ": " + syntax) << c.args.back();
        EXPECT_EQ(kiv.Frames("5"), 0u) << c.args.back();
    }
    // A word with a blank or a tab, or an empty one, goes in quotes; a tab
    // is text.
    kiv.Ctl({"legacy", "cmd", "setniccfg -s \"a b\" \"\" \"c\td\\\\\" ", "done"});
    auto r = kiv.K({"setniccfg", "-s", "a b", "", "c\td\\"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The answer belongs to the exact line registered above, so getting it back proves how each
    // word was spelled: setniccfg and -s bare, the others in quotes, the empty one included.
    EXPECT_EQ(r.out, "done");
}

TEST(LegacyWords, ControlBytesOfAnswersShowAsHex)
{
    Kiv kiv("127.35.1.21");
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "NIC\x1b[2J up\x01\n"});
    auto r = kiv.K({"getniccfg"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The escape byte and byte 1 come out as the four characters of \x1b and \x01, so the answer
    // cannot move the cursor or clear the screen. The line feed is left alone, or answers would
    // run together.
    EXPECT_EQ(r.out, "NIC\\x1b[2J up\\x01\n");
}

// ---- help and version -------------------------------------------------------------------

const char kClosing[] =
    "\nCommand options common to all commands:\n\n"
    " -l <level>     specifies log level for debug\n"
    " -v <level>     specifies verbose level for screen output\n"
    " -L <filename>  specifies a debug logfile for output\n"
    "\nUsage of korvex commands for remote administration :\n\n"
    " korvex -r<KIV IP address> -u<username> -p<password> <KIV command and options>\n"
    " korvex -r<KIV IP address> -i <KIV command and options>\n"
    "\n With the \"-i\" option, the username and password are entered interactively.\n\n";

// Counts the rows of a help list: one blank, a name of letters and digits, blanks and then "-- ".
// The row of getled counts, but its second line "(ZOV/MC only)" starts with more blanks and does
// not. Option lines such as " -l <level>" drop out because the dash is not part of a name.
size_t Rows(const std::string& out)
{
    std::regex row("^ [A-Za-z0-9]+ +-- ");
    std::istringstream in(out);
    size_t n = 0;
    for (std::string l; std::getline(in, l);) n += std::regex_search(l, row) ? 1 : 0;
    return n;
}

TEST(LegacyHelp, UnknownCardListsEveryRow)
{
    Kiv kiv("127.35.1.7");
    // The refused read leaves the card type unknown, so korvex cannot leave out rows. It lists
    // them all and notes under a row which cards it is for.
    kiv.Fault({"legacy.tcp", "status=1", "1", "type=3"});
    auto r = kiv.K({"help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("\nKORVEX version 7.1.0 \n")) << r.out;
    EXPECT_EQ(Rows(r.out), 45u) << r.out;
    EXPECT_TRUE(Has(r.out, "\n\n help             -- display usage statement for a specified subcommand\n"));
    EXPECT_TRUE(Has(r.out, " allowEnDisRem    -- enable/disable the remote console\n"
                           "                     (not valid on TAMB 4)\n"));
    EXPECT_TRUE(Has(r.out, " getled           -- display the LED settings on a module\n"
                           "                     (ZOV/MC only)\n"));
    EXPECT_TRUE(Has(r.out, " getsensors       -- display KIV sensor readings and information\n"
                           "                     (TAMB 3 only)\n"));
    EXPECT_TRUE(Has(r.out, " vmdisconnect     -- force virtual media disconnect\n"
                           "                     (TAMB 4 only)\n"));
    // At fifteen characters the name still gets two blanks after it, so the dashes stay in the
    // same column as in the other rows.
    EXPECT_TRUE(Has(r.out, " sslcertdownload  -- download"));
    // These two names must not appear even in the unfiltered list.
    EXPECT_FALSE(Has(r.out, "t3debug"));
    EXPECT_FALSE(Has(r.out, "setsvctag"));
    EXPECT_TRUE(r.out.ends_with(kClosing)) << r.out;
}

TEST(LegacyHelp, Tamb4FiltersAndAddsTheFirmwareCommands)
{
    Kiv kiv("127.35.1.8");
    kiv.Type("5");
    kiv.HelpListings();
    auto r = kiv.K({"help"});
    EXPECT_EQ(r.status, 0);
    // The names are searched with a blank on both sides, so that a longer name or a mention in a
    // description does not count.
    EXPECT_FALSE(Has(r.out, " getsensors ")) << r.out;
    EXPECT_FALSE(Has(r.out, " getled ")) << r.out;
    EXPECT_FALSE(Has(r.out, " allowEnDisRem ")) << r.out;
    EXPECT_TRUE(Has(r.out, " vmdisconnect     -- force virtual media disconnect\n"));
    // memmap and netstat come from the firmware's listing. They follow korvex's own rows and stand
    // directly before the closing text, which is why the search runs on into "Command options".
    EXPECT_TRUE(Has(r.out, " memmap           -- display the memory map\n"
                           " netstat          -- display network statistics\n\nCommand options"))
        << r.out;
    // A command known to both korvex and the firmware must have one row, not a second one taken
    // from the listing.
    EXPECT_FALSE(Has(r.out, " getniccfg        -- display the current IP configuration\n getniccfg"));

    auto sensors = kiv.K({"help", "getsensors"});
    EXPECT_EQ(sensors.status, 255);
    EXPECT_TRUE(Has(sensors.out, "\nSpecified subcommand \"getsensors\" is not supported on the \n"
                                 "target TAMB configuration\n(TAMB 3 only)\n\n"))
        << sensors.out;
    EXPECT_TRUE(sensors.out.ends_with("korvex help: ERROR: invalid subcommand \"getsensors\"\n")) << sensors.out;

    auto memmap = kiv.K({"help", "memmap"});
    EXPECT_EQ(memmap.status, 0);
    // korvex has no usage text for memmap, so what is shown here comes from the listing the
    // firmware gave.
    EXPECT_TRUE(memmap.out.ends_with("memmap -- display the memory map\n\nUsage:\n\n memmap [-a] [-s <start>]\n"))
        << memmap.out;
    // help on itself works on every card.
    auto self = kiv.K({"help", "help"});
    EXPECT_EQ(self.status, 0);
    EXPECT_TRUE(Has(self.out, "help -- display usage statement for a specified subcommand\n\nUsage:\n\n"
                              "korvex help <subcmd>\n\n <subcmd> : subcommand to display help for\n"))
        << self.out;
}

TEST(LegacyHelp, UsageWrapsAndVersion)
{
    Kiv kiv("127.35.1.9");
    auto r = kiv.K({"help", "fwupdate"});
    EXPECT_EQ(r.status, 0);
    // The usage wraps between options, and the following lines are indented by 16 blanks, the
    // length of "korvex fwupdate ", so that the options line up below each other.
    EXPECT_TRUE(Has(r.out, "fwupdate -- execute or get status on KIV firmware update\n\nUsage:\n\n"
                           "korvex fwupdate [-p -u -d<path>] [-g -u -a<TFTP server IP address>] \n"
                           "                [-d<TFTP server root path>] [-w<seconds>] [-D] [-c] \n"
                           "                [-s] [-f<filename>] \n\n"
                           " -p -u -d : use FTP to upload firmware image to KIV from local directory\n"))
        << r.out;
    auto v = kiv.K({"version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(v.out.starts_with("\nKORVEX version 7.1.0 \n")) << v.out;
    // No subcommand: the whole list, unfiltered.
    auto none = kiv.K({});
    // K still passes the address, user and password. The number of rows is the same 45 as for an
    // unknown card.
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(Rows(none.out), 45u);
}

// ---- log file ------------------------------------------------------------------------------

TEST(LegacyLog, BannersModeAndSymlink)
{
    Kiv kiv("127.35.1.10");
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "NIC line\\n"});
    testsupport::TempDir dir;
    std::string f = dir.file("korvex.log");
    auto r = kiv.K({"-l", "7", "-L", f, "getniccfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "NIC line\n");
    std::string log = testsupport::ReadFile(f);
    EXPECT_TRUE(log.starts_with("\n\n*******************************************************\n"
                                "* korvex log file opened at  "))
        << log;
    EXPECT_TRUE(Has(log, "NIC line\n\n*******************************************************\n"
                         "* korvex log file closed at  "))
        << log;
    // The password stood on the command line of the logged run, so this would find it if the
    // options were written to the log as typed.
    EXPECT_FALSE(Has(log, "pw"));
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Appended to, not replaced.
    kiv.K({"-l", "7", "-L", f, "getniccfg"});
    // A second run adds at least one more opening and one closing banner, which together exceed
    // 100 bytes.
    EXPECT_GT(testsupport::ReadFile(f).size(), log.size() + 100);

    std::string target = dir.file("target"), link = dir.file("link");
    // The target does not exist. Opening the log through the link would create it, so its absence
    // at the end shows that the link was not followed.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    auto refused = kiv.K({"-l", "7", "-L", link, "getniccfg"});
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.out, "vaviz: cannot open log file \"" + link + "\"\n");
    EXPECT_NE(access(target.c_str(), F_OK), 0);
}

// ---- interactive login -----------------------------------------------------------------------

struct PtyRun {
    std::string out;
    // Stays -1 until the program has been waited for; 128 then stands for an end by a signal.
    int status = -1;
};

// Runs korvex on a terminal, answering each prompt when it appears.
PtyRun OnTerminal(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& answers)
{
    std::vector<std::string> argv{testsupport::BinPath("korvex")};
    argv.insert(argv.end(), args.begin(), args.end());
    int master = -1;
    // The child gets a new terminal as its controlling one, so prompts that refuse to read from a
    // pipe work here. The parent keeps the other end in master.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        execv(a[0], a.data());
        // Reached just when execv failed. _exit leaves at once, so the copy of the test program in
        // the child does not run exit handlers or flush the parent's buffered output a second
        // time.
        _exit(127);
    }
    PtyRun run;
    // next is the answer still to be given, and seen is where the search for its prompt begins,
    // just after the previous prompt. Without seen, two prompts with the same text would both
    // match the first one.
    size_t next = 0, seen = 0;
    // Each round waits at most 100 ms for output, so 600 rounds give a silent program about 60
    // seconds before the loop gives up.
    for (int spins = 0; spins < 600; ++spins) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[512];
            ssize_t n = read(master, buf, sizeof buf);
            // When the program has ended, read on the master side returns 0 or an error, depending
            // on the system. Both are the normal way out.
            if (n <= 0) break;
            run.out.append(buf, static_cast<size_t>(n));
        }
        if (next < answers.size()) {
            // The search runs over all the output collected and not just the last read, so a
            // prompt that arrives in two pieces is still found.
            size_t at = run.out.find(answers[next].first, seen);
            if (at != std::string::npos) {
                seen = at + answers[next].first.size();
                std::string line = answers[next].second + "\n";
                if (write(master, line.data(), line.size()) < 0) break;
                ++next;
            }
        }
    }
    // Closed before waiting: a program still running loses its terminal and is sent a hangup,
    // whereas waiting first could block for good.
    close(master);
    int st = 0;
    waitpid(pid, &st, 0);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    return run;
}

TEST(LegacyInteractive, PromptsOnTerminal)
{
    // The blank in the password shows that the whole line typed is taken and not just its first
    // word.
    Kiv kiv("127.35.1.11", "p w");
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "NIC\\n"});
    auto r = OnTerminal({"-r", kiv.addr(), "-i", "getniccfg"}, {{"username: ", "root"}, {"password: ", "p w"}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "username: root\r\n")) << r.out;   // the name is echoed
    EXPECT_TRUE(Has(r.out, "password: \r\nNIC")) << r.out;     // the password is not
    EXPECT_FALSE(Has(r.out, "p w"));

    auto tooLong =
        OnTerminal({"-r", kiv.addr(), "-i", "getniccfg"}, {{"username: ", "root"}, {"password: ", std::string(256, 'z')}});
    EXPECT_EQ(tooLong.status, 255);
    EXPECT_TRUE(Has(tooLong.out, "ERROR: specified password too long\r\n")) << tooLong.out;

    // Without a terminal the password cannot be read without echo.
    auto piped = Kiv::Korvex({"-r", kiv.addr(), "-i", "getniccfg"}, "root\np w\n");
    EXPECT_EQ(piped.status, 255);
    // The name is read from the pipe, but the input is not echoed, so no line break separates the
    // two prompts. The run stops at the password although one is waiting in the pipe.
    EXPECT_EQ(piped.out, "username: password: ERROR: Getting password. \n");
}

TEST(LegacyInteractive, PasswordPromptEndsOnCtrlDCtrlCAndSigterm)
{
    Kiv kiv("127.35.1.12");
    kiv.Ctl({"legacy", "cmd", "getniccfg ", "NIC\n"});
    struct Case {
        const char* what;
        const char* prompt;
        std::string keys;
        int signal;
    };
    // Byte 4 is Ctrl-D and byte 3 Ctrl-C. After "pw" Ctrl-D has to come twice: the first hands
    // over the characters typed so far, and just on an empty line does it mean end of input. The
    // sigterm case types a key first, so the signal arrives in the middle of the entry.
    const Case cases[] = {
        {"ctrl-d", "password: ", "\x04", 0},
        {"ctrl-d after keys", "password: ", "pw\x04\x04", 0},
        {"ctrl-c", "password: ", "p\x03", 0},
        {"sigterm", "password: ", "p", SIGTERM},
        {"ctrl-c at the user name", "username: ", "ro\x03", 0},
    };
    for (const Case& c : cases) {
        testsupport::PtySession pty({testsupport::BinPath("korvex"), "-r", kiv.addr(), "-i", "getniccfg"});
        // Nothing is typed before the prompt is there. Keys or a signal sent earlier would meet
        // korvex before it waits for input, and the case would test something else.
        ASSERT_TRUE(pty.Until("username: ")) << pty.Out();
        if (std::string(c.prompt) == "password: ") {
            pty.Type("root\n");
            ASSERT_TRUE(pty.Until("password: ")) << pty.Out();
        }
        pty.Type(c.keys);
        if (c.signal != 0) pty.Signal(c.signal);
        // Five seconds is far more than an immediate end needs, so a prompt that goes on waiting
        // fails here. SIGTERM, too, has to give the ordinary 255 with the message.
        EXPECT_EQ(pty.Wait(std::chrono::seconds(5)), 255) << c.what << "\n" << pty.Out();
        // The password prompt switches the terminal's echo off. If any of these ways out forgot to
        // switch it on again, the user's shell would stay mute afterwards.
        EXPECT_TRUE(pty.EchoOn()) << c.what;
        EXPECT_TRUE(pty.Out().ends_with("\r\nERROR: Getting password. \r\n")) << c.what << "\n" << pty.Out();
        EXPECT_FALSE(Has(pty.Out(), "NIC")) << c.what;
    }
    // Checked once for all five cases: not even the card type was read, so an abandoned login
    // never got as far as a request.
    EXPECT_EQ(kiv.Frames("3"), 0u);
    EXPECT_EQ(kiv.Frames("5"), 0u);
}

// `korvex -r OLDER-KIV ... | head -1` ends at once, as on the other paths.
TEST(LegacyOutput, IntoAReaderThatQuitsEndsAtOnce)
{
    Kiv kiv("127.35.1.13");
    std::string listing;
    // The doubled backslash passes a written-out \n that the simulation turns into a line feed, so
    // the answer has 300 lines and the reader takes just the first.
    for (int i = 0; i < 300; ++i) listing += "NIC line " + std::to_string(i) + "\\n";
    kiv.Ctl({"legacy", "cmd", "getniccfg ", listing});
    testsupport::RunOptions o;
    o.timeout = std::chrono::seconds(20);
    for (const char* verbosity : {"3", "7"}) {
        const auto r = testsupport::RunIntoClosingReader(
            {testsupport::BinPath("korvex"), "-r", kiv.addr(), "-u", "root", "-p", "pw", "-v", verbosity, "-d",
             "getniccfg"},
            o);
        EXPECT_FALSE(r.run.timedOut) << verbosity;
        // The limit of 20 seconds is there to end a run that hangs; this check is the stricter one
        // and also catches a run that ends late by itself.
        EXPECT_LT(r.elapsed, std::chrono::seconds(5)) << verbosity;
        EXPECT_EQ(r.run.out, "NIC line 0\n") << verbosity;
        // The answer goes out in one write that the pipe takes whole; a
        // write after the reader quit makes it 1.
        EXPECT_TRUE(r.run.status == 0 || r.run.status == 1) << verbosity << r.run.err;
    }
}

}  // namespace
