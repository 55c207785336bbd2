// korvex -r against an older Kiv: the log readers (trace log, Kiv log, SEL,
// core dump) page by page, and the firmware commands that build their own
// command text (resets, alert tests, the Kiv's time, local authentication,
// the host data copy, the debug dump).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "legacy_fixture.hpp"
#include "proc.hpp"

using legacytest::Has;
using legacytest::KivSim;
using testsupport::RunResult;

namespace {

// One simulator on a loopback address of its own, together with the korvex calls made against it.
// The tests use different addresses so that their simulators do not compete for the same port.
class Kiv {
public:
    explicit Kiv(std::string addr) : addr_(std::move(addr)), sim_(std::vector<std::string>{"--legacy-tcp", addr_})
    {
        sim_.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
    }
    const KivSim& sim() const { return sim_; }
    void Ctl(const std::vector<std::string>& args, const std::string& input = "") const { sim_.Ctl(args, input); }
    void Obj(const std::string& g, const std::string& o, const std::string& i, const std::string& v) const
    {
        Ctl({"legacy", "obj", "set", g, o, i, v});
    }
    // The match is the exact command text, blanks included, unless it ends in "*", which accepts
    // any rest. Replies write line ends as a backslash and a letter, which the simulator expands.
    // The status is what korvex receives as the firmware's result.
    void Cmd(const std::string& match, const std::string& reply, const std::string& status = "0") const
    {
        Ctl({"legacy", "cmd", match, reply, status});
    }
    void Log(const std::string& name, const std::string& text) const
    {
        Ctl({"legacy", "log", "set", name, "-"}, text);
    }
    // Caps one answer at n characters, which forces korvex to ask for the rest of the log.
    void Slice(const std::string& name, unsigned n) const
    {
        Ctl({"legacy", "log", "slice", name, std::to_string(n)});
    }
    // korvex -r ADDR -u root -p pw ARGS, with input on standard input.
    RunResult K(const std::vector<std::string>& args, const std::string& input = "") const
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", addr_, "-u", "root", "-p", "pw"};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        // With empty input korvex meets the end of its standard input at once, which the hard
        // reset test relies on.
        o.input = input;
        o.timeout = std::chrono::milliseconds(60000);
        return testsupport::Run(argv, o);
    }
    // The text commands (type-5 frames) the Kiv received, in order.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        // The text lies between four header bytes, the first digit being type 5, and a zero byte
        // followed by one more byte.
        std::regex frame("\"frame\":\"5[0-9a-f]{7}([0-9a-f]*?)00[0-9a-f]{2}\"");
        for (const auto& l : sim_.Log("tcp")) {
            std::smatch m;
            if (!std::regex_search(l, m, frame)) continue;
            std::string hex = m[1], text;
            for (size_t i = 0; i + 1 < hex.size(); i += 2) text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            out.push_back(text);
        }
        return out;
    }
    // Looks through everything received since this Kiv was created, not just the last run, so
    // counts add up over several K() calls.
    std::vector<std::string> Asked(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& c : Commands())
            if (c.starts_with(prefix)) out.push_back(c);
        return out;
    }

private:
    // Must stay declared before sim_: members are initialised in this order, and sim_ is built
    // from addr_.
    std::string addr_;
    KivSim sim_;
};

using Lines = std::vector<std::string>;

// Numbers start at 1 and each line ends in a newline, so Numbered("sel", 2) is "sel 1\nsel 2\n". A
// shorter result is a prefix of a longer one, which lets the tests cut out a second page with
// substr.
std::string Numbered(const std::string& what, int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i) text += what + " " + std::to_string(i) + "\n";
    return text;
}

// ---- trace log -----------------------------------------------------------------------

TEST(LegacyTraceLog, CountsCompleteLinesAndResumesCutLines)
{
    Kiv kiv("127.37.1.1");
    const std::string trace = "boot: kiv up\nnet: link up\nweb: started\nlast line\n";
    kiv.Log("trace", trace);
    kiv.Slice("trace", 20);   // every slice ends inside a line
    auto count = kiv.K({"gettracelog", "-i"});
    EXPECT_EQ(count.status, 0) << count.out;
    EXPECT_EQ(count.out, "\r\nTotal Records: 4\r\n");
    auto asked = kiv.Asked("readsyslog");
    ASSERT_GE(asked.size(), 2u);
    // The start is in hexadecimal and counts characters, not lines.
    EXPECT_EQ(asked[0], "readsyslog -R 0x0 4000");
    // The first slice held "boot: kiv up\n" and 7 characters more: asked again from there.
    EXPECT_EQ(asked[1], "readsyslog -R 0xd 4000");

    // Cut lines are read twice, once in part and once from their start, yet must be printed once:
    // the output equals the log exactly.
    auto all = kiv.K({"gettracelog"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, trace);

    // The ZOV family knows no -R.
    kiv.Obj("1", "2", "0", "4");
    kiv.Obj("1", "6", "0", "name=ZOV");
    auto zov = kiv.K({"gettracelog", "-i"});
    EXPECT_EQ(zov.out, "\r\nTotal Records: 4\r\n");
    // The prefix has no -R, so the requests of the earlier runs do not match it.
    EXPECT_EQ(kiv.Asked("readsyslog 0x0 4000").size(), 1u);
}

TEST(LegacyTraceLog, PagesFailuresAndOptions)
{
    Kiv kiv("127.37.1.2");
    kiv.Log("trace", Numbered("trace", 30));
    // A page is 24 lines. The key q ends the output with success, and the prompt is wiped by a
    // carriage return and seven blanks.
    auto quit = kiv.K({"gettracelog", "-m"}, "q");
    EXPECT_EQ(quit.status, 0);
    EXPECT_EQ(quit.out, Numbered("trace", 24) + "[more]\r       ");
    auto both = kiv.K({"gettracelog", "-m"}, "x");
    // Any key other than q, here x, goes on: a carriage return, then the remaining 30 - 24 = 6
    // lines.
    EXPECT_EQ(both.out, Numbered("trace", 24) + "[more]\r" + Numbered("trace", 30).substr(Numbered("trace", 24).size()));

    auto invalid = kiv.K({"gettracelog", "-i", "-m"});
    EXPECT_EQ(invalid.status, 255);
    EXPECT_EQ(invalid.out, "korvex gettracelog: ERROR: INVALID ARGUMENT\n");

    // A transport failure of the second slice is the exit, not 0. Frame ids:
    // the card-type read 0, the type read 1, the slices 2, 3.
    kiv.Slice("trace", 100);
    kiv.Ctl({"fault", "add", "legacy.tcp", "drop", "1", "id=3"});
    auto dropped = kiv.K({"gettracelog", "-i"});
    EXPECT_NE(dropped.status, 0);
    EXPECT_TRUE(dropped.out.starts_with("korvex gettracelog: ERROR")) << dropped.out;
    // A count of the part already read would look like a complete one, so none may be printed.
    EXPECT_FALSE(Has(dropped.out, "Total Records"));
    // A firmware refusal inside the loop is its status.
    kiv.Cmd("readsyslog -R 0x0 4000", "no log\\n", "12");
    auto refused = kiv.K({"gettracelog"});
    EXPECT_EQ(refused.status, 12);
    EXPECT_EQ(refused.out, "korvex gettracelog: Firmware: no log\n");
}

// ---- Kiv log -------------------------------------------------------------------------

TEST(LegacyKivLog, CountAndPagesAskTheRightSizes)
{
    Kiv kiv("127.37.1.3");
    kiv.Log("kiv", Numbered("kivlog record", 40));
    auto r = kiv.K({"getkivlog", "-c", "30", "-m"}, "\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The count is split into pages before asking: 24 records from 0x0, then 30 - 24 = 6 from
    // 0x18, which is 24.
    EXPECT_EQ(kiv.Asked("gettamblog"),
              (Lines{"gettamblog  -R -s 0x0 -c 24 -v", "gettamblog  -R -s 0x18 -c 6 -v"}));
    EXPECT_EQ(r.out, Numbered("kivlog record", 24) + "[more]\r" +
                         Numbered("kivlog record", 30).substr(Numbered("kivlog record", 24).size()));

    // The start counts records to pass over: 38 skips to record 39, and two of the 40 are left.
    // With -v the trailer line is printed too; its next record 0 marks the end.
    auto v = kiv.K({"getkivlog", "-s", "38", "-v"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "kivlog record 39\nkivlog record 40\nNEXTRECORD=0x00000000\r\n2 records returned.\r\n");
    auto zero = kiv.K({"getkivlog", "-c", "0"});
    EXPECT_EQ(zero.status, 255);
    EXPECT_EQ(zero.out, "korvex getkivlog: ERROR: Invalid record count [-c], must be >= 1\n");
}

TEST(LegacyKivLog, AnswersThatDoNotAdvanceEndTheRead)
{
    Kiv kiv("127.37.1.4");
    // Shorter than the trailer.
    kiv.Cmd("gettamblog  -R -s 0x0 -c 0 -v", "short\\r\\n");
    auto s = kiv.K({"getkivlog"});
    EXPECT_EQ(s.status, 255);
    EXPECT_EQ(s.out, "korvex getkivlog: ERROR: log read did not advance\n");
    // A next start asked before.
    Kiv again("127.37.1.5");
    // The first answer leads from 0x0 to 0x5, and the answer for 0x5 points to 0x5 again.
    // Following it would never end.
    again.Cmd("gettamblog  -R -s 0x0 -c 0 -v", "r\\nNEXTRECORD=0x00000005, n=                           1\\r\\n");
    again.Cmd("gettamblog  -R -s 0x5 -c 0 -v", "r\\nNEXTRECORD=0x00000005, n=                           1\\r\\n");
    auto loop = again.K({"getkivlog"});
    EXPECT_EQ(loop.status, 255);
    // Both answers are printed before the error, since the repeat shows only once the second one
    // has been read.
    EXPECT_EQ(loop.out, "r\nr\nkorvex getkivlog: ERROR: log read did not advance\n");
    // The request for 0x5 must not be sent a second time.
    EXPECT_EQ(again.Asked("gettamblog").size(), 2u);
}

// ---- SEL ------------------------------------------------------------------------------

TEST(LegacySel, SkipCountsAndPages)
{
    Kiv kiv("127.37.1.6");
    // An empty log is a normal result with exit status 0, not a failure.
    auto none = kiv.K({"getsel"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No SEL records to display\n");

    kiv.Log("sel", Numbered("sel", 5));
    // Skipping all 5 of 5 records leaves nothing to show and is refused; 4 would be the highest
    // valid value.
    auto skip = kiv.K({"getsel", "-s", "5"});
    EXPECT_EQ(skip.status, 255);
    EXPECT_EQ(skip.out, "korvex getsel: ERROR: number of records specified to skip invalid\n");
    // The -d option and its value are accepted and have no effect beyond the note; -s 3 leaves
    // records 4 and 5.
    auto note = kiv.K({"getsel", "-d", "3", "-s", "3", "-v"});
    EXPECT_EQ(note.status, 0);
    EXPECT_EQ(note.out, "NOTE: -d option is no longer valid\nsel 4\nsel 5\n2 records returned.\r\n");

    kiv.Log("sel", Numbered("sel", 30));
    auto extended = kiv.K({"getsel", "-m", "-E"}, "q");
    EXPECT_EQ(extended.status, 0);
    // Extended output halves the page to 12 records.
    EXPECT_EQ(extended.out, Numbered("sel", 12) + "[more]\r       ");
    auto asked = kiv.Asked("getsel  -E");
    // After q the second page is never requested.
    EXPECT_EQ(asked, (Lines{"getsel  -E -s 0 -c 12 -v"}));
    auto paged = kiv.K({"getsel", "-m"}, "\n");
    EXPECT_EQ(paged.out, Numbered("sel", 24) + "[more]\r" + Numbered("sel", 30).substr(Numbered("sel", 24).size()));
    // The last page asks only for what remains: start 24, count 30 - 24 = 6.
    EXPECT_EQ(kiv.Asked("getsel -s 24 -c 6 -v").size(), 1u);
}

TEST(LegacySel, EmptyPageWhileRecordsRemain)
{
    Kiv kiv("127.37.1.7");
    kiv.Log("sel", Numbered("sel", 5));
    // The log holds 5 records, but this page ends in the count 0. The text before the count is
    // still printed, without a line end, which is why the error follows it directly below.
    kiv.Cmd("getsel -s 0 -c 5 -v", "nothing here 0");
    auto r = kiv.K({"getsel"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "nothing herekorvex getsel: ERROR: log read did not advance\n");
    // Asking for the same page again could repeat forever, so one request is the limit.
    EXPECT_EQ(kiv.Asked("getsel -s").size(), 1u);
}

// ---- core dump and clearing ----------------------------------------------------------------

TEST(LegacyCoredump, SlicesAndARepeatedMarker)
{
    Kiv kiv("127.37.1.8");
    // 22 + 50 + 1 = 73 characters, so slices of 16 take at least five answers to put together.
    const std::string core = "core dump of the kiv: " + std::string(50, 'c') + "\n";
    kiv.Log("core", core);
    kiv.Slice("core", 16);
    auto r = kiv.K({"coredump"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, core);
    EXPECT_EQ(kiv.Asked("coredump")[0], "coredump  0x0 ");

    Kiv loop("127.37.1.9");
    // Each answer ends in a marker naming the next offset, and the marker is not printed. The
    // second answer names 0x10, the offset just asked, so the read stops there.
    loop.Cmd("coredump  0x0 ", "first NEXTRECORD=0x10\\n");
    loop.Cmd("coredump  0x10 ", "again NEXTRECORD=0x10\\n");
    auto rep = loop.K({"coredump"});
    EXPECT_EQ(rep.status, 255);
    EXPECT_EQ(rep.out, "first again korvex coredump: ERROR: log read did not advance\n");

    kiv.Log("kiv", "a\nb\n");
    auto clr = kiv.K({"clrkivlog"});
    EXPECT_EQ(clr.status, 0);
    EXPECT_EQ(clr.out, "KIV log cleared.\r\n");
    EXPECT_EQ(kiv.Asked("cleartamblog"), (Lines{"cleartamblog  -R "}));
    // The Kiv's log is really empty after the clearing, and an empty Kiv log prints nothing at
    // all.
    EXPECT_EQ(kiv.K({"getkivlog"}).out, "");
}

// ---- resets ------------------------------------------------------------------------------

const char kHardWarning[] =
    "\nWarning: Hard reset will destroy the PCI configuration space in the KIV.\n"
    "         A server reboot will be required in order to reconfigure this space\n"
    "         to allow normal activity.\n"
    "         Are you sure you want to proceed?  (Yes/No) = ";

TEST(LegacyReset, HardAsksGracefulWaits)
{
    Kiv kiv("127.37.2.1");
    kiv.Cmd("tam3reset *", "KIV reset initiated\\n");
    auto no = kiv.K({"kivreset", "hard"}, "no\n");
    EXPECT_EQ(no.status, 0);
    EXPECT_EQ(no.out, std::string(kHardWarning) + "\nHard Reset aborted.\n");
    // The question comes first: a refusal leaves the Kiv without a single text command.
    EXPECT_TRUE(kiv.Commands().empty());
    // End of input counts as a no, so a script without an answer cannot trigger the hard reset.
    auto eof = kiv.K({"kivreset", "hard"});
    EXPECT_TRUE(eof.out.ends_with("\nHard Reset aborted.\n"));

    // Capitals are accepted as well, although the prompt offers "Yes".
    auto yes = kiv.K({"kivreset", "hard"}, "YES\n");
    EXPECT_EQ(yes.status, 0);
    EXPECT_EQ(yes.out, std::string(kHardWarning) + "KIV reset initiated\n");
    auto graceful = kiv.K({"kivreset", "graceful", "30"});
    EXPECT_EQ(graceful.status, 0);
    auto plain = kiv.K({"kivreset"});
    // Hard is sent as 0, graceful as 2 with its number, and a plain kivreset as neither. The
    // aborted runs add nothing to the list.
    EXPECT_EQ(kiv.Asked("tam3reset"), (Lines{"tam3reset 0 ", "tam3reset 2 30", "tam3reset "}));
    auto bad = kiv.K({"kivreset", "warm"});
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(bad.out, "korvex kivreset: ERROR: invalid reset type, \"warm\".\n");

    // A reset the Kiv took but never answered is not sent again.
    kiv.Ctl({"fault", "add", "legacy.tcp", "silent", "1", "type=5"});
    auto silent = kiv.K({"kivresetcfg"});
    EXPECT_NE(silent.status, 0);
    EXPECT_EQ(kiv.Asked("vrelresetcfg"), (Lines{"vrelresetcfg "}));
}

// ---- alert tests, time, authentication, setkiv ----------------------------------------------

TEST(LegacyAlerts, TrapIndexAndConfiguration)
{
    Kiv kiv("127.37.2.2");
    // One refused command line with the exact output expected for it; 17 and 0 are the values just
    // outside the range of 1 to 16.
    struct Case {
        Lines words;
        std::string out;
    } const refused[] = {
        {{"testtrap", "-i", "17"}, "ERROR: invalid index specified. Index must be 1-16\n"},
        {{"testtrap", "-i", "0"}, "ERROR: invalid index specified. Index must be 1-16\n"},
        {{"testtrap"}, "ERROR: testrap requires an index parameter: testtrap -i <1-16>\n"},
    };
    for (const Case& c : refused) {
        auto r = kiv.K(c.words);
        EXPECT_EQ(r.status, 255) << c.out;
        EXPECT_EQ(r.out, c.out);
    }
    // The third number of the object is the trap index: trap 2 has an address but is switched off,
    // which is enough to refuse the test.
    kiv.Obj("9", "4", "2", "0");
    kiv.Obj("9", "3", "2", "127.0.0.9");
    auto disabled = kiv.K({"testtrap", "-i", "2"});
    EXPECT_EQ(disabled.status, 255);
    EXPECT_EQ(disabled.out, "ERROR: trap with index 2 is not configured properly.\n"
                            "Please make sure the specified trap is configured and enabled\n");
    kiv.Obj("9", "4", "2", "1");
    kiv.Cmd("testalert -t -i 2 ", "Test trap sent\\n");
    auto sent = kiv.K({"testtrap", "-i", "2"});
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.out, "Test trap sent\n");
    kiv.Cmd("testalert -e *", "mail sent\\n");
    EXPECT_EQ(kiv.K({"testemail", "-i", "1"}).out, "mail sent\n");
    // The refused runs above sent no testalert; only the two successful ones appear.
    EXPECT_EQ(kiv.Asked("testalert"), (Lines{"testalert -t -i 2 ", "testalert -e -i 1 "}));
}

TEST(LegacyTime, SetFromHostAndFromTheLine)
{
    Kiv kiv("127.37.2.3");
    kiv.Cmd("setgmt *", "time set\\n");
    auto r = kiv.K({"setkivtime", "-s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "time set\n");
    auto line = kiv.K({"setkivtime", "-u", "1000"});
    EXPECT_EQ(line.status, 0);
    // Two sources for the time contradict each other; the count of three setgmt commands below
    // shows that this run sent none.
    auto both = kiv.K({"setkivtime", "-s", "-u", "5"});
    EXPECT_EQ(both.status, 255);
    EXPECT_EQ(both.out, "korvex setkivtime: ERROR: only one option allowed to set -s | -u | -d\n");
    // From here on the Kiv reports itself as a ZOV, which takes setgmt without -R.
    kiv.Obj("1", "2", "0", "4");
    kiv.Obj("1", "6", "0", "name=ZOV");
    kiv.K({"setkivtime", "-s"});
    auto asked = kiv.Asked("setgmt");
    ASSERT_EQ(asked.size(), 3u);
    // The time and offset depend on the host, so only their form is checked; the offset may be
    // negative.
    EXPECT_TRUE(std::regex_match(asked[0], std::regex("setgmt -R -u [0-9]+ -o -?[0-9]+"))) << asked[0];
    // Options from the command line are passed on as typed and -R is added after them, unlike in
    // the -s form.
    EXPECT_EQ(asked[1], "setgmt -u 1000  -R");
    EXPECT_TRUE(std::regex_match(asked[2], std::regex("setgmt -u [0-9]+ -o -?[0-9]+"))) << asked[2];

    kiv.Cmd("getgmt *", "20240101000000\\n");
    EXPECT_EQ(kiv.K({"getkivtime", "-d"}).out, "20240101000000\n");
    EXPECT_EQ(kiv.Asked("getgmt"), (Lines{"getgmt -d "}));
    // An argument of 250 characters does not fit into the command text. korvex reports this itself
    // with status 1, not 255, and sends nothing, so the getgmt count stays at 1.
    auto tooLong = kiv.K({"getkivtime", "-d", std::string(250, 'd')});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.out, "korvex getkivtime: ERROR: Command line too long\n");
    EXPECT_EQ(kiv.Asked("getgmt").size(), 1u);
}

TEST(LegacyLocalAuth, VersionGateReadAndWrite)
{
    Kiv kiv("127.37.2.4");
    // The gate reads the revision first: 3.20 is already refused, while 3.10 below is still
    // allowed.
    kiv.Cmd("t3debug propget FIRMWARE_REVISION", "FIRMWARE_REVISION=3.20\\n");
    auto newer = kiv.K({"localauthenable"});
    EXPECT_EQ(newer.status, 255);
    EXPECT_EQ(newer.out, "ERROR: This command is not supported in KIV firmware 3.20 and later\n");

    Kiv old("127.37.2.5");
    old.Cmd("t3debug propget FIRMWARE_REVISION", "FIRMWARE_REVISION=3.10\\n");
    old.Obj("18", "13", "0", "TRUE");
    auto read = old.K({"localauthenable"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "localauthenable setting is TRUE\n");
    auto write = old.K({"localauthenable", "false"});
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(write.out, "");
    // Read straight from the simulator, this shows that the lower-case "false" was stored in
    // capitals.
    EXPECT_EQ(old.sim().Kivctl({"legacy", "obj", "get", "18", "13", "0"}).out, "FALSE\n");
    EXPECT_EQ(old.K({"localauthenable"}).out, "localauthenable setting is FALSE\n");
    // The Kiv refusing the write (frames: card type 0, revision 1, write 2).
    old.Ctl({"fault", "add", "legacy.tcp", "status=0c", "1", "id=2", "type=3"});
    auto refused = old.K({"localauthenable", "TRUE"});
    // The exit is 255, not the Kiv's own status 12 as with refused text commands.
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.out, "korvex localauthenable: FIRMWARE: Failure writing localauthenable setting.\n");
    auto usage = old.K({"localauthenable", "maybe"});
    EXPECT_EQ(usage.status, 255);
    EXPECT_EQ(usage.out, "korvex localauthenable: ERROR: Usage: korvex  localauthenable [<TRUE | FALSE>]\n");

    Kiv open("127.37.2.6");
    // The reply lacks the name and equals sign in front of the number, so no version can be taken
    // from it.
    open.Cmd("t3debug propget FIRMWARE_REVISION", "3.10\\n");
    auto noEq = open.K({"localauthenable"});
    EXPECT_EQ(noEq.status, 255);
    EXPECT_EQ(noEq.out, "ERROR: Could not determine target firmware version\n");
    // The Kiv would accept the command, so the empty list at the end proves that korvex held it
    // back.
    open.Cmd("serveraction *", "done\\n");
    auto action = open.K({"serveraction", "powercycle"});
    EXPECT_EQ(action.status, 255);
    // An unknown version is treated like one that is too old: both messages appear and the action
    // is not run.
    EXPECT_EQ(action.out, "ERROR: Could not return target firmware version.\n"
                          "korvex serveraction: ERROR: This command requires firmware version >= 2.0\n");
    EXPECT_TRUE(open.Asked("serveraction").empty());
}

TEST(LegacySetkiv, RefusedRemotely)
{
    Kiv kiv("127.37.2.7");
    auto r = kiv.K({"setkiv"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "korvex:ERROR: The setrac command is not available for remote KIV administration.\n");
    // The refusal is decided locally, before any text command goes out.
    EXPECT_TRUE(kiv.Commands().empty());
}

// ---- kivdump --------------------------------------------------------------------------------

TEST(LegacyDump, SixSectionsOnTamb3)
{
    Kiv kiv("127.37.2.8");
    // The order matters: it is both the order of the sections and the order in which the Kiv must
    // receive the commands.
    const char* commands[] = {"getsysinfo", "coredump", "memmap", "netstat", "getssninfo", "gett3sensors"};
    for (const char* c : commands) kiv.Cmd(c, std::string("answer of ") + c + "\\n");
    auto r = kiv.K({"kivdump"});
    EXPECT_EQ(r.status, 0) << r.out;
    // Each heading is a box drawn as a C comment: a slash and 67 stars on top, 68 stars and a
    // slash below.
    const std::string top = "/" + std::string(67, '*') + "\n", bottom = std::string(68, '*') + "/\n";
    std::string want = "\n" + top + "*   \n*   kivdump command\n*\n" + bottom;
    for (const char* c : commands) want += "\n" + top + "*   " + c + "\n" + bottom + "answer of " + c + "\n";
    EXPECT_EQ(r.out, want);
    // Two pointers in braces select the vector's range constructor. The 6 is the length of the
    // commands array and has to follow any change to it.
    EXPECT_EQ(kiv.Commands(), (Lines{commands, commands + 6}));

    // Not on a ZOV: five sections.
    kiv.Obj("1", "2", "0", "4");
    kiv.Obj("1", "6", "0", "name=ZOV");
    auto zov = kiv.K({"kivdump"});
    // Checked in the output and not in Commands(), which still holds gett3sensors from the first
    // run.
    EXPECT_FALSE(Has(zov.out, "gett3sensors"));
    EXPECT_TRUE(Has(zov.out, "answer of getssninfo\n"));
}

}  // namespace
