// End to end: vanconf as an administrator runs it, against the stand-in
// libplatsvc and libsetupeng, with a fresh simulation state and install root
// per test.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "proc.hpp"
#include "requestlog.hpp"

using testsupport::RunResult;
namespace fs = std::filesystem;

namespace {

// Tests compare this as the beginning of standard output (rfind at position 0 must return 0), so
// any text after these two lines of help may change freely.
const std::string kBanner = "vanconf - Vantor configuration utility, version 7.1.0\n"
                            "Usage: vanconf command=COMMAND [PARAMETERS...] [OPTIONS...]\n";
// The smallest file that counts as an SNMP installation. The enabled key is the mark: with the
// section alone, the commands end with 45.
const std::string kSnmpIni = "[MIB Manager]\nsnmpsets.enabled=TRUE\n";

// Each test works in its own state folder, with the install root in a "root" folder below it.
// Nothing creates that root in advance: a test seeds the files it needs, and some tests rely on
// the root, or a folder in it, being absent.
class Vanconf : public ::testing::Test {
protected:
    std::string Root() const { return state_.path() + "/root"; }
    std::string IniDir() const { return Root() + "/etc/opt/lumaret/vantor/ini"; }
    std::string Ini(const std::string& name) const { return IniDir() + "/" + name; }
    std::string EventLog() const { return Root() + "/var/opt/lumaret/vantor/log/deviceadd.evt"; }

    // vanconf and kivctl run with the same options, so a fault or setting made through kivctl
    // lands in the state that the next vanconf reads.
    testsupport::RunOptions Options() const {
        testsupport::RunOptions o;
        o.env = {{"LD_LIBRARY_PATH", testsupport::LibDir()}, {"KIVSIM_STATE", state_.path()}, {"PLATSVC_ROOT", Root()}};
        o.cwd = state_.path();
        return o;
    }
    // It builds its arguments and options afresh and changes no member, which lets the concurrency
    // tests call it from many threads at once.
    RunResult Run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{testsupport::BinPath("vanconf")};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::Run(argv, Options());
    }
    void Kivctl(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{testsupport::BinPath("kivctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = testsupport::Run(argv, Options());
        // A fatal assertion in a helper leaves only the helper. The test is marked as failed but
        // carries on with its next line.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void Seed(const std::string& path, const std::string& content) const {
        fs::create_directories(fs::path(path).parent_path());
        testsupport::WriteFile(path, content);
    }
    std::string Read(const std::string& path) const { return vantortest::ReadOrNone(path); }
    std::string RequestLog() const { return vantortest::RequestLog(state_.path()); }
    std::vector<std::string> Logged(const std::string& op) const { return vantortest::Logged(state_.path(), op); }

    testsupport::TempDir state_;
};

// ---- the build: the product declares the interfaces it calls ----

TEST(VanconfBuild, NoVantorTargetIncludesAStandInFolder) {
    const std::string db = testsupport::ReadFile(std::string(KORVEX_BUILD_DIR) + "/compile_commands.json");
    const std::string vantor = std::string(KORVEX_SOURCE_DIR) + "/src/vantor/";
    const std::string sim = std::string(KORVEX_SOURCE_DIR) + "/sim";
    size_t checked = 0;
    // Each entry is taken from a brace to the next closing brace, which works as long as entries
    // hold no nested objects.
    for (size_t pos = db.find('{'); pos != std::string::npos; pos = db.find('{', pos + 1)) {
        const std::string entry = db.substr(pos, db.find('}', pos) - pos);
        if (entry.find("\"file\": \"" + vantor) == std::string::npos) continue;
        ++checked;
        // The path is matched as a prefix, so an include of any folder below sim is caught, not
        // just sim itself.
        EXPECT_EQ(entry.find("-I" + sim), std::string::npos) << entry;
        EXPECT_EQ(entry.find("-isystem " + sim), std::string::npos) << entry;
    }
    // If the layout of the database changed, the filter above could match nothing and the loop
    // would pass without testing anything. This lower bound turns that case into a failure.
    EXPECT_GT(checked, 10u);
    const std::string vncmd = testsupport::SourcePath("src/vantor/framework/vncmd.h");
    // The framework header must name platsvc.h, and the two checks after it tie that name to the
    // product's own folder: the header exists there and not beside the simulation.
    EXPECT_NE(testsupport::ReadFile(vncmd).find("#include \"platsvc.h\""), std::string::npos);
    EXPECT_TRUE(fs::exists(testsupport::SourcePath("src/vantor/framework/platsvc.h")));
    EXPECT_FALSE(fs::exists(testsupport::SourcePath("sim/vantor/platsvc/platsvc.h")));
}

// ---- the table ----

TEST_F(Vanconf, CommandListHoldsTheTwentyNineCommandsInOrder) {
    const RunResult r = Run({"command=?"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> names = vantortest::ListedCommands(r.out);
    // Fatal, because front and back on an empty list would be undefined.
    ASSERT_EQ(names.size(), 29u);
    EXPECT_EQ(names.front(), "adddareg");
    EXPECT_EQ(names.back(), "settrapthrottle");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The placeholders do nothing and fail.
    for (const char* cmd : {"command=propgetdata", "command=propsetdata"}) {
        const RunResult p = Run({cmd});
        EXPECT_EQ(p.out + p.err, "") << cmd;
        EXPECT_EQ(p.status, 1) << cmd;
    }
}

// ---- SNMP settings in vansnmp.ini ----

TEST_F(Vanconf, TrapValuesAreCheckedBeforeAnythingIsWritten) {
    Seed(Ini("vansnmp.ini"), kSnmpIni);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The limits are tried one step outside: 99 and 60001 for the throttle, 300001 for the delay.
    // "Default" with a capital is refused, although the lower-case word is a valid value in the
    // next test.
    const std::vector<Case> cases = {
        {{"command=settrapthrottle", "value=60001"}, "Error! Invalid value; minimum value is 100; maximum value is 60000\n"},
        {{"command=settrapthrottle", "value=99"}, "Error! Invalid value; minimum value is 100; maximum value is 60000\n"},
        {{"command=settrapstartdelay", "value=300001"},
         "Error! Invalid value; minimum value is 100; maximum value is 300000\n"},
        {{"command=settrapthrottle", "value=Default"}, "Error! Invalid value\n"},
        {{"command=settrapthrottle", "value=-5"}, "Error! Invalid value\n"},
        {{"command=settrapthrottle"}, "Error! Value not specified\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.err, c.err) << c.args.back();
        EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << "the command help follows";
        // substr(8) drops "command=" from the first word, leaving the name under which the help
        // describes the command. Each row must therefore start with its command word.
        EXPECT_NE(r.out.find("\nCOMMAND:\n  " + c.args[0].substr(8)), std::string::npos);
        EXPECT_EQ(r.status, 15);
    }
    // One check after the loop is enough: a write by any of the rows would still show here.
    EXPECT_EQ(Read(Ini("vansnmp.ini")), kSnmpIni);
}

TEST_F(Vanconf, TrapValuesSetResetAndSetAgain) {
    Seed(Ini("vansnmp.ini"), kSnmpIni);
    // Both ends of the throttle range are accepted. The second value replaces the first, so the
    // file is expected to hold one throttle line, with 60000.
    for (const auto& [cmd, value] : std::vector<std::pair<std::string, std::string>>{
             {"settrapthrottle", "100"}, {"settrapthrottle", "60000"}, {"settrapstartdelay", "300000"}}) {
        const RunResult r = Run({"command=" + cmd, "value=" + value});
        EXPECT_EQ(r.out, "Command completed successfully\n");
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(Read(Ini("vansnmp.ini")), kSnmpIni + "trapthrottle.msecs=60000\ntrapstartdelay.msecs=300000\n");
    // Back to the default, twice: the second finds it there already.
    for (int i = 0; i < 2; ++i) {
        const RunResult r = Run({"command=settrapthrottle", "value=default"});
        EXPECT_EQ(r.out, "Command completed successfully\n");
        EXPECT_EQ(r.status, 0);
    }
    // Going back to the default takes the line out instead of writing a default value, and leaves
    // the other setting alone.
    EXPECT_EQ(Read(Ini("vansnmp.ini")), kSnmpIni + "trapstartdelay.msecs=300000\n");
}

TEST_F(Vanconf, WithoutTheSnmpComponentNothingIsWritten) {
    // The three rows cover setting a value, resetting one and setting a password, so none of these
    // paths may create the file when it is absent.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"command=settrapthrottle", "value=500"},
             {"command=settrapstartdelay", "value=default"},
             {"command=setsmuxpassword", "password=abc"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.out, "Vantor SNMP not installed\n") << args[0];
        EXPECT_EQ(r.status, 45);
    }
    // Not even the folders may appear, which is why this part runs before anything is seeded.
    EXPECT_FALSE(fs::exists(Root()));
    // A file without the installed mark is no installation either.
    Seed(Ini("vansnmp.ini"), "[MIB Manager]\n");
    EXPECT_EQ(Run({"command=settrapthrottle", "value=500"}).status, 45);
    EXPECT_EQ(Read(Ini("vansnmp.ini")), "[MIB Manager]\n");
}

TEST_F(Vanconf, SmuxPasswordIsWrittenAndNeverShown) {
    Seed(Ini("vansnmp.ini"), kSnmpIni);
    // Two letters and 253 more make 255, the longest password accepted. The run of "q" gives the
    // later checks a piece of text to search for that no normal output holds.
    const std::string secret = "Sm" + std::string(253, 'q');  // 255 characters
    RunResult r = Run({"command=setsmuxpassword", "password=" + secret});
    EXPECT_EQ(r.out, "Command completed successfully\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Read(Ini("vansnmp.ini")), kSnmpIni + "smux.password=" + secret + "\n");

    // One character more makes 256 and is refused, and the refusal must not repeat the password.
    r = Run({"command=setsmuxpassword", "password=" + secret + "x"});
    EXPECT_EQ(r.err, "Error! Password too long; maximum length is 255\n");
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(r.out.find("qqqq"), std::string::npos);

    // A malformed password word is named by its parameter only.
    r = Run({"command=setsmuxpassword", "password==Hidden1"});
    EXPECT_EQ(r.out.rfind("Error! invalid parameter: password\n", 0), 0u) << r.out;
    EXPECT_EQ((r.out + r.err).find("Hidden1"), std::string::npos);
    EXPECT_EQ(r.status, 15);
    // A mistyped name that begins with "password" is treated the same way: the message shows
    // neither the extra letter nor the value.
    r = Run({"command=setsmuxpassword", "passwordx=Hidden2"});
    EXPECT_EQ(r.out.rfind("Error! invalid parameter: password\n", 0), 0u) << r.out;
    EXPECT_EQ((r.out + r.err).find("Hidden2"), std::string::npos);

    // An empty password clears it, also when already clear.
    for (int i = 0; i < 2; ++i) {
        r = Run({"command=setsmuxpassword", "password="});
        EXPECT_EQ(r.out, "Command completed successfully\n");
        EXPECT_EQ(r.status, 0);
    }
    // Clearing removes the line altogether, so the file equals the one seeded at the start.
    EXPECT_EQ(Read(Ini("vansnmp.ini")), kSnmpIni);
    EXPECT_EQ(RequestLog().find("qqqq"), std::string::npos);
}

// ---- SNMP through libsetupeng ----

TEST_F(Vanconf, SnmpAndSnmpSetsSwitchOnAndOff) {
    struct Step {
        std::string cmd;
        std::string out;
    };
    // Order matters: each status row reads what the rows before it switched. The first reading of
    // each kind shows the state of a fresh simulation, with SNMP enabled and Sets disabled.
    const std::vector<Step> steps = {
        {"getsnmpstatus", "Vantor SNMP enabled\n"},      {"disablesnmp", "Vantor SNMP disabled\n"},
        {"getsnmpstatus", "Vantor SNMP disabled\n"},     {"enablesnmp", "Vantor SNMP enabled\n"},
        {"getsnmpsetsstatus", "Vantor SNMP Sets disabled\n"}, {"enablesnmpsets", "Vantor SNMP Sets enabled\n"},
        {"getsnmpsetsstatus", "Vantor SNMP Sets enabled\n"},  {"disablesnmpsets", "Vantor SNMP Sets disabled\n"},
        {"getsnmpsetsstatus", "Vantor SNMP Sets disabled\n"},
    };
    for (const Step& s : steps) {
        const RunResult r = Run({"command=" + s.cmd});
        EXPECT_EQ(r.out, s.out) << s.cmd;
        EXPECT_EQ(r.status, 0) << s.cmd;
    }
    // Three of the steps ask for the Sets status, so three requests must be logged; an extra query
    // made by the enable or disable commands would break the count.
    EXPECT_EQ(Logged("ECFLGetSNMPSetsStatus").size(), 3u);
    // Without a force parameter the library is called with force 0. The complete record is
    // compared, including the order of its fields.
    EXPECT_NE(RequestLog().find("{\"face\":\"setupeng\",\"op\":\"ECFLEnableSNMPSets\",\"args\":{\"force\":\"0\"},\"status\":0}"),
              std::string::npos);
    EXPECT_EQ(Run({"command=enablesnmpsets", "force=maybe"}).status, 15);
}

TEST_F(Vanconf, SnmpFailuresAndThePrintFlag) {
    // With print=0 success is silent too, so the exit status is the only sign left of how the
    // command ended.
    Kivctl({"vantor-snmp", "print=0"});
    RunResult r = Run({"command=getsnmpstatus"});
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 0);
    Kivctl({"fault", "add", "ECFLDisableSNMP", "status=5"});
    r = Run({"command=disablesnmp"});
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 5) << "a failure is never exit 0, printed or not";

    Kivctl({"vantor-snmp", "print=1"});
    struct Case {
        std::string op, kind, cmd, out;
        int status;
    };
    // Fault statuses are written in hex and the exit status keeps the low byte: 12C is 300, and
    // 300 - 256 = 44. For 100, which is 256, the low byte would be 0 and look like success, so 1
    // is expected instead. FFFFFFFF gives 255.
    const std::vector<Case> cases = {
        {"ECFLGetSNMPStatus", "status=12C", "getsnmpstatus", "OS SNMP support not installed\n", 44},
        {"ECFLGetSNMPStatus", "status=12D", "getsnmpstatus", "Vantor SNMP not installed\n", 45},
        {"ECFLEnableSNMP", "status=7", "enablesnmp", "Failed to enable Vantor SNMP\n", 7},
        {"ECFLDisableSNMP", "status=7", "disablesnmp", "Failed to disable Vantor SNMP\n", 7},
        {"ECFLGetSNMPStatus", "timeout", "getsnmpstatus", "Failed to get Vantor SNMP status\n", 3},
        {"ECFLGetSNMPSetsStatus", "status=100", "getsnmpsetsstatus", "Failed to get Vantor SNMP Sets status\n", 1},
        {"ECFLEnableSNMPSets", "status=12C", "enablesnmpsets", "OS SNMP support not installed\n", 44},
        {"ECFLDisableSNMPSets", "status=9", "disablesnmpsets", "Failed to disable Vantor SNMP Sets\n", 9},
        {"ECFLEnableSNMPSets", "status=FFFFFFFF", "enablesnmpsets", "Failed to enable Vantor SNMP Sets\n", 255},
    };
    for (const Case& c : cases) {
        // The fault is placed just before the run that is to meet it, so each row is tested with
        // its own failure.
        Kivctl({"fault", "add", c.op, c.kind});
        r = Run({"command=" + c.cmd});
        EXPECT_EQ(r.out, c.out) << c.op << " " << c.kind;
        EXPECT_EQ(r.status, c.status) << c.op << " " << c.kind;
    }
    // This time no fault is set: the simulation itself reports a missing component, and the
    // command gives the same text and status as the 12D row.
    Kivctl({"vantor-snmp", "installed=0"});
    r = Run({"command=enablesnmpsets"});
    EXPECT_EQ(r.out, "Vantor SNMP not installed\n");
    EXPECT_EQ(r.status, 45);
}

// ---- alias lists ----

TEST_F(Vanconf, PopulatorsAddedBeforeAnotherKeepTheirOrder) {
    Seed(Ini("vandmgr.ini"), "[Data Populators]\npopalias.0x00=first\npopalias.0x01=second\npopalias.0x02=third\n");
    // "Manual" is given with a capital and stored in lower case, as the file comparison below
    // shows.
    RunResult r = Run({"command=addpopalias", "aliasname=new", "loadbefore=second", "startuptype=Manual"});
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 0);
    r = Run({"command=listpopalias"});
    EXPECT_EQ(r.out, "first\nnew\nsecond\nthird\n");
    // The new alias takes ordinal 0x01 from "second", which moves to 0x02 and pushes "third" to
    // 0x03. Its attributes go into a section of their own at the end of the file.
    EXPECT_EQ(Read(Ini("vandmgr.ini")),
              "[Data Populators]\npopalias.0x00=first\npopalias.0x01=new\npopalias.0x02=second\npopalias.0x03=third\n"
              "\n[new]\nstartup.type=manual\n");

    r = Run({"command=addpopalias", "aliasname=new"});
    EXPECT_EQ(r.err, "Error! Duplicate alias name (new) found\n");
    // Without update=TRUE an existing name is refused, so a plain repeat of the add cannot change
    // the entry.
    EXPECT_EQ(r.status, 2);

    // An update that names another place moves the alias there: none lost
    // or doubled.
    r = Run({"command=addpopalias", "aliasname=new", "update=TRUE", "loadbefore=first", "dependon=first,second",
             "displayname=New one"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"command=listpopalias", "details=TRUE"});
    // Details are listed in a fixed order, whatever the order of the parameters: the display name
    // comes before the dependencies although it was given last. The startup type from the first
    // add survives the update.
    EXPECT_EQ(r.out, "new\n...startup.type=manual\n...display.name=New one\n...depend.on.popalias=first,second\n"
                     "first\nsecond\nthird\n");
    r = Run({"command=addpopalias", "aliasname=new", "update=TRUE", "loadbefore=third"});
    // The result of the move is judged by the listing: "new" leaves the front and stands directly
    // before "third".
    EXPECT_EQ(Run({"command=listpopalias"}).out, "first\nsecond\nnew\nthird\n");

    r = Run({"command=removepopalias", "aliasname=new"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Run({"command=listpopalias"}).out, "first\nsecond\nthird\n");
    // Removal must take the attribute section along with the list entry; the listing alone would
    // not show a section left behind.
    EXPECT_EQ(Read(Ini("vandmgr.ini")).find("[new]"), std::string::npos);
}

// Adds run at once each take their own ordinal: the read-choose-write of
// one holds the file against the others.
TEST_F(Vanconf, ConcurrentAddsLoseNothing) {
    Seed(Ini("vandmgr.ini"), "[Data Populators]\npopalias.0x00=first\n");
    constexpr int kAdds = 10;
    // Sized in advance so that each thread writes to its own element and no lock is needed. The
    // loop index is captured by value because it changes while the threads run.
    std::vector<RunResult> results(kAdds);
    std::vector<std::thread> runs;
    for (int i = 0; i < kAdds; ++i)
        runs.emplace_back([&, i] {
            results[i] = Run({"command=addpopalias", "aliasname=p" + std::to_string(i), "pathfname=/opt/p.so"});
        });
    for (auto& t : runs) t.join();
    for (const RunResult& r : results) EXPECT_EQ(r.status, 0) << r.err;
    const std::string ini = Read(Ini("vandmgr.ini"));
    std::set<std::string> keys, aliases;
    // Ordinals are expected as two upper-case hex digits: eleven consecutive entries run from 0x00
    // to 0x0A.
    const std::regex entry("popalias\\.0x([0-9A-F]{2})=(\\w+)\n");
    for (auto it = std::sregex_iterator(ini.begin(), ini.end(), entry); it != std::sregex_iterator(); ++it) {
        keys.insert((*it)[1]);
        aliases.insert((*it)[2]);
    }
    // Counting distinct ordinals and distinct names catches both kinds of loss. Two adds that
    // chose the same ordinal would leave fewer keys, and an overwritten entry fewer names; both
    // sets must hold the first alias and the ten new ones.
    EXPECT_EQ(keys.size(), kAdds + 1u) << ini;
    EXPECT_EQ(aliases.size(), kAdds + 1u) << ini;
    for (int i = 0; i < kAdds; ++i)
        EXPECT_NE(ini.find("[p" + std::to_string(i) + "]\nimage.pathfilename=/opt/p.so\n"), std::string::npos) << i;
    // The lock file must be gone once the last of the runs has ended.
    EXPECT_FALSE(fs::exists(Ini("vandmgr.ini.lock")));
}

// A failed add leaves the file byte for byte as it was, so the corrected
// retry succeeds; an edit held by another past the bounded wait is
// refused as busy.
TEST_F(Vanconf, FailedEditsChangeNothing) {
    // The sample has CRLF line ends, a comment between sections and no line end after the last
    // line, three things that a careless rewrite would change.
    const std::string before = "[Data Populators]\r\npopalias.0x00=first\r\n\r\n; next\r\n[first]\r\nx=1";
    Seed(Ini("vandmgr.ini"), before);
    // The line break inside the path makes the value unfit for an INI line. The display name
    // before it is good, but must not be written on its own.
    RunResult r = Run({"command=addpopalias", "aliasname=p1", "displayname=P", "pathfname=/x\ny"});
    EXPECT_EQ(r.out.rfind("Error! invalid parameter: pathfname\n", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(Read(Ini("vandmgr.ini")), before);
    r = Run({"command=addpopalias", "aliasname=p1", "displayname=P", "pathfname=/x/y"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The entry goes right after the last populator and the section to the end, both with CRLF.
    // The file again ends without a line end, as it did before.
    EXPECT_EQ(Read(Ini("vandmgr.ini")), "[Data Populators]\r\npopalias.0x00=first\r\npopalias.0x01=p1\r\n\r\n"
                                        "; next\r\n[first]\r\nx=1\r\n\r\n[p1]\r\nimage.pathfilename=/x/y\r\n"
                                        "display.name=P");

    // Another edit holds the file.
    const std::string held = Read(Ini("vandmgr.ini"));
    // The test takes the lock that vanconf itself uses, the INI path with ".lock" added, and so
    // plays the part of a second editor.
    const int lock = open(Ini("vandmgr.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    r = Run({"command=addpopalias", "aliasname=p2"});
    EXPECT_EQ(r.err, "Error! " + Ini("vandmgr.ini") + ": file is busy\n");
    EXPECT_EQ(r.status, 8);
    // Closing the descriptor gives up the lock, and the command refused a moment ago then
    // succeeds.
    close(lock);
    EXPECT_EQ(Read(Ini("vandmgr.ini")), held);
    EXPECT_EQ(Run({"command=addpopalias", "aliasname=p2"}).status, 0);
}

// An administrator's CRLF file changes in the one line edited; a file that
// is a link is edited at its target and stays a link.
TEST_F(Vanconf, EditsKeepTheFileAsItWasWritten) {
    const std::string crlf = "[MIB Manager]\r\nsnmpsets.enabled=TRUE\r\n; throttle\r\ntrapthrottle.msecs=500\r\n"
                             "smux.password=\r\n";
    Seed(Ini("vansnmp.ini"), crlf);
    RunResult r = Run({"command=settrapthrottle", "value=1000"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string want = crlf;
    // The expected text differs from the original in the value alone; the comment, the empty
    // password line and the CRLF ends must come through untouched.
    want.replace(want.find("=500"), 4, "=1000");
    EXPECT_EQ(Read(Ini("vansnmp.ini")), want);

    const std::string target = Root() + "/etc/opt/lumaret/vantor/real/vandmgr.ini";
    Seed(target, "[INSTLAYER]\nrequest.globalrpl=admin\n");
    // Seeding the target made only the "real" folder, so the folder for the link has to be created
    // separately.
    fs::create_directories(IniDir());
    fs::create_symlink(target, Ini("vandmgr.ini"));
    r = Run({"command=setsmilreqglobalrpl", "privlevel=user"});
    EXPECT_EQ(r.status, 0) << r.out;
    // An edit that put a new file in place of the name would turn the link into a regular file and
    // leave the target stale. This check and the next rule out both.
    EXPECT_TRUE(fs::is_symlink(Ini("vandmgr.ini")));
    EXPECT_EQ(Read(target), "[INSTLAYER]\nrequest.globalrpl=user\n");

    // A link in a folder that anyone may write to is never followed.
    const std::string shared = state_.file("shared");
    fs::create_directories(shared);
    // Open to all with the sticky bit, the same mode as /tmp usually has.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string planted = shared + "/planted.ini";
    const std::string victim = state_.file("victim.txt");
    testsupport::WriteFile(victim, "keep\n");
    fs::create_symlink(victim, planted);
    r = Run({"command=inisetdata", "pathfname=" + planted, "section=S", "key=K", "value=1"});
    EXPECT_EQ(r.err.rfind("Error! " + planted + ": a symbolic link in a shared folder is not followed\n", 0), 0u)
        << r.err;
    EXPECT_NE(r.status, 0);
    // The message alone would not prove that the target was spared, so its content is read as
    // well.
    EXPECT_EQ(Read(victim), "keep\n");
    EXPECT_TRUE(fs::is_symlink(planted));
}

TEST_F(Vanconf, AliasListsAndTheirFailures) {
    RunResult r = Run({"command=listepialias"});
    // Listing does not create a missing file; it names the full path it looked for and ends with
    // 4.
    EXPECT_EQ(r.err, "Failed to find INI: " + Ini("vanevent.ini") + "\n");
    EXPECT_EQ(r.status, 4);

    Seed(Ini("vansnmp.ini"), kSnmpIni + "smux.password=Hidden3\n\n[MIB Implementers]\nmpialias.0x00=sammi132\n");
    r = Run({"command=removempialias", "aliasname=none"});
    EXPECT_EQ(r.err, "Error! There are no entries for alias name (none)\n");
    EXPECT_EQ(r.status, 1);

    // Settings sections are no aliases: never shown, never removed.
    for (const std::string cmd : {"listmpialias", "removempialias", "addmpialias"}) {
        r = Run({"command=" + cmd, "aliasname=mib manager", "details=TRUE"});
        // For the two commands that change the file, the run is repeated without details=TRUE and
        // the checks below judge that second result.
        if (cmd != "listmpialias") r = Run({"command=" + cmd, "aliasname=mib manager"});
        EXPECT_EQ(r.err, "Error! Alias name (mib manager) is a reserved section name\n") << cmd;
        EXPECT_EQ(r.status, 15) << cmd;
        EXPECT_EQ(r.out.find("Hidden3"), std::string::npos);
    }
    // The section that holds the alias list is reserved too; removing it would lose every entry.
    r = Run({"command=removempialias", "aliasname=MIB Implementers"});
    EXPECT_EQ(r.status, 15);
    EXPECT_NE(Read(Ini("vansnmp.ini")).find("smux.password=Hidden3"), std::string::npos);

    // An EPI with its message file; listing one alias; an attribute section
    // left without its entry.
    Seed(Ini("vanevent.ini"), "[Event Plugin Implementers]\n\n[orphan]\nimage.pathfilename=/opt/o.so\n\n[bare]\n");
    r = Run({"command=addepialias", "aliasname=ep1", "pathfname=/opt/ep1.so", "msgpathfname=/opt/ep1.msg",
             "startuptype=DISABLED"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"command=listepialias", "details=TRUE", "aliasname=ep1"}).out,
              "ep1\n...image.pathfilename=/opt/ep1.so\n...startup.type=disabled\n...message.pathfilename=/opt/ep1.msg\n");
    EXPECT_EQ(Run({"command=listepialias", "details=TRUE", "aliasname=orphan"}).out,
              "orphan\n...image.pathfilename=/opt/o.so\n");
    r = Run({"command=listepialias", "aliasname=bare"});
    // An empty section is reported but is no failure, whereas a name with neither entry nor
    // section, "ghost" below, ends with 1.
    EXPECT_EQ(r.out, "Attribute section (bare) exist but no entries\n");
    EXPECT_EQ(r.status, 0);
    r = Run({"command=listepialias", "aliasname=ghost"});
    EXPECT_EQ(r.err, "Error! There are no entries for alias name (ghost)\n");
    EXPECT_EQ(r.status, 1);
    // Removal works from the attribute section alone, so a leftover can be cleaned up although the
    // list never named it.
    EXPECT_EQ(Run({"command=removeepialias", "aliasname=orphan"}).status, 0);
    EXPECT_EQ(Run({"command=addepialias", "aliasname=ep2", "startuptype=sometimes"}).status, 15);
    EXPECT_EQ(Run({"command=addepialias"}).status, 15);
    // The list shows only real entries: ep2 was refused for its startup type, and the orphan never
    // had an entry.
    EXPECT_EQ(Run({"command=listepialias"}).out, "ep1\n");
}

// What the readers could not read back is never written: a value longer
// than their 8,192 bytes, a name that cannot stand as a section or key name.
// The file stays byte for byte as it was; a value that cannot be read (a
// file edited by hand) is named by the listing, which then fails.
TEST_F(Vanconf, ValuesAndNamesTheReadersCannotReadBackAreRefused) {
    const std::string before = "[Data Populators]\npopalias.0x00=first\npopalias.0x01=second\n\n"
                               "[first]\nimage.pathfilename=/opt/first.so\n\n[second]\nstartup.type=manual\n";
    Seed(Ini("vandmgr.ini"), before);
    const std::string longest(8192, 'e');
    // Well above the limit, while the 8,192 characters of the line before are exactly at it; the
    // test shows one accepted and the other refused.
    const std::string tooLong(9000, 'e');
    // Each row names the parameter that the message must blame, which matters where the others in
    // the same command are good.
    const struct {
        std::vector<std::string> args;
        const char* refused;
    } cases[] = {
        {{"command=addpopalias", "aliasname=" + tooLong}, "aliasname"},
        {{"command=addpopalias", "aliasname=a]b"}, "aliasname"},
        {{"command=addpopalias", "aliasname=a]b", "pathfname=/opt/ab.so"}, "aliasname"},
        {{"command=addpopalias", "aliasname=[ab"}, "aliasname"},
        {{"command=addpopalias", "aliasname=a=b"}, "aliasname"},
        {{"command=addpopalias", "aliasname=a;b"}, "aliasname"},
        {{"command=addpopalias", "aliasname= ab"}, "aliasname"},
        {{"command=addpopalias", "aliasname=ab\t"}, "aliasname"},
        {{"command=addpopalias", "aliasname=p9", "dependon=" + tooLong}, "dependon"},
        {{"command=addpopalias", "aliasname=p9", "displayname=" + tooLong}, "displayname"},
        {{"command=addmpialias", "aliasname=m]1"}, "aliasname"},
        {{"command=inisetdata", "pathfname=" + Ini("vandmgr.ini"), "section=a]b", "key=k", "value=v"}, "section"},
        {{"command=inisetdata", "pathfname=" + Ini("vandmgr.ini"), "section=first", "key=k=1", "value=v"}, "key"},
        {{"command=inisetdata", "pathfname=" + Ini("vandmgr.ini"), "section=first", "key=;k", "value=v"}, "key"},
        {{"command=inisetdata", "pathfname=" + Ini("vandmgr.ini"), "section=first", "key=k", "value=" + tooLong},
         "value"},
    };
    testsupport::RunOptions bounded = Options();
    // A command that hung on one of these values would otherwise hold up the whole test; here it
    // shows as a time-out.
    bounded.timeout = std::chrono::seconds(10);
    for (const auto& c : cases) {
        // The second run must be refused just like the first, so a refusal may leave nothing
        // behind that changes the next attempt.
        for (int twice = 0; twice < 2; ++twice) {
            std::vector<std::string> argv{testsupport::BinPath("vanconf")};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            const RunResult r = testsupport::Run(argv, bounded);
            // Failure messages show at most 40 characters of the argument, because some of them
            // are 9,000 long.
            EXPECT_FALSE(r.timedOut) << c.args[1].substr(0, 40);
            EXPECT_EQ(r.out.rfind(std::string("Error! invalid parameter: ") + c.refused + "\n", 0), 0u)
                << c.args[1].substr(0, 40) << "\n" << r.out.substr(0, 200);
            EXPECT_EQ(r.status, 15) << c.args[1].substr(0, 40);
        }
        EXPECT_EQ(Read(Ini("vandmgr.ini")), before) << c.args[1].substr(0, 40);
    }

    // The longest value the readers take is written, listed, removed and
    // written again.
    RunResult r = Run({"command=addpopalias", "aliasname=" + longest, "dependon=" + longest});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"command=addpopalias", "aliasname=" + longest}).status, 2);  // 258: a duplicate
    r = Run({"command=listpopalias", "details=TRUE"});
    EXPECT_EQ(r.out, "first\n...image.pathfilename=/opt/first.so\nsecond\n...startup.type=manual\n" + longest +
                         "\n...depend.on.popalias=" + longest + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Run({"command=removepopalias", "aliasname=" + longest}).status, 0);
    EXPECT_EQ(Run({"command=listpopalias", "details=TRUE"}).out,
              "first\n...image.pathfilename=/opt/first.so\nsecond\n...startup.type=manual\n");
    EXPECT_EQ(Run({"command=addpopalias", "aliasname=" + longest}).status, 0);

    // A file edited by hand with values too long to read.
    Seed(Ini("vandmgr.ini"), before + "\n[third]\ndepend.on.popalias=" + tooLong + "\n");
    r = Run({"command=listpopalias", "details=TRUE", "aliasname=third"});
    EXPECT_EQ(r.err, "Failed to read INI: " + Ini("vandmgr.ini") + " section (third) key (depend.on.popalias) status: 16\n");
    EXPECT_NE(r.status, 0);
    // Here the list entry itself is too long, so the listing fails on the key popalias.0x00 before
    // any alias can be shown.
    Seed(Ini("vandmgr.ini"), "[Data Populators]\npopalias.0x00=" + tooLong + "\n");
    r = Run({"command=listpopalias"});
    EXPECT_EQ(r.err, "Failed to read INI: " + Ini("vandmgr.ini") + " section (Data Populators) key (popalias.0x00) status: 16\n");
    EXPECT_NE(r.status, 0);
}

// A write that fails says which file and why; the file stays as it was.
// The INI folder lies on a small file system of its own that is full.
TEST_F(Vanconf, AWriteToAFullDiskSaysWhatFailed) {
    // A trial run with a command that does nothing finds out whether this system allows mount
    // namespaces; if not, the test is skipped, not failed.
    if (testsupport::Run({"/usr/bin/unshare", "--mount", "--propagation", "private", "true"}).status != 0)
        GTEST_SKIP() << "no mount namespace here";
    const std::string disk = state_.file("disk");
    fs::create_directories(disk);
    const std::string before = "[Data Populators]\npopalias.0x00=first\n";
    const std::string ini = disk + "/root/etc/opt/lumaret/vantor/ini/vandmgr.ini";
    // The order matters: the INI file is written while there is room, then dd fills the rest, and
    // only then does vanconf run. The copy to AFTER comes before the exit because the mount lasts
    // only as long as its namespace, and rc keeps the status of vanconf across the cp.
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs \"$DISK\" || exit 99\n"
        "mkdir -p \"$(dirname \"$INI\")\" && printf '%s' \"$BEFORE\" > \"$INI\" || exit 98\n"
        "dd if=/dev/zero of=\"$DISK/filler\" bs=1k 2>/dev/null\n"
        "\"$@\"; rc=$?\n"
        "cp \"$INI\" \"$AFTER\"\n"
        "exit $rc\n";
    testsupport::RunOptions o = Options();
    // The install root moves onto the small disk, while AFTER stays outside it so that the copy
    // can be read later.
    o.env["PLATSVC_ROOT"] = disk + "/root";
    o.env["DISK"] = disk;
    o.env["INI"] = ini;
    o.env["BEFORE"] = before;
    o.env["AFTER"] = state_.file("after.ini");
    o.timeout = std::chrono::seconds(10);
    // The word "sh" after the script becomes $0, so that "$@" begins with the vanconf path.
    // Passing the command this way avoids quoting it inside the script.
    const RunResult r = testsupport::Run({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                                          testsupport::BinPath("vanconf"), "command=addpopalias", "aliasname=p1",
                                          "pathfname=/opt/p1.so"},
                                         o);
    EXPECT_FALSE(r.timedOut);
    // A failed setup ends with 98 or 99, so 9 can only come from the command itself.
    EXPECT_EQ(r.status, 9) << r.out << r.err;
    EXPECT_EQ(r.err, "Error! Cannot write INI file " + ini + ": No space left on device\n");
    EXPECT_EQ(Read(state_.file("after.ini")), before);
}

// ---- privilege settings ----

TEST_F(Vanconf, PrivilegeLevelsOfSmilRequests) {
    Seed(Ini("vandmgr.ini"), "");
    // One command with subtype=1,2 writes two keys, 3.1 and 3.2, each made of the request type and
    // one subtype.
    RunResult r = Run({"command=setsmilreqsubtyperpl", "reqtype=3", "subtype=1,2", "privlevel=user"});
    EXPECT_EQ(r.out, "Command completed successfully\n");
    EXPECT_EQ(r.status, 0);
    r = Run({"command=setsmilreqtyperpl", "reqtype=7", "privlevel=poweruser"});
    EXPECT_EQ(r.status, 0);
    r = Run({"command=setsmilreqglobalrpl", "privlevel=admin"});
    EXPECT_EQ(r.status, 0);
    // The file started empty, so its sections stand in the order in which the three commands first
    // needed them.
    EXPECT_EQ(Read(Ini("vandmgr.ini")), "[SMIL Request Subtype RPL]\n3.1=user\n3.2=user\n\n"
                                        "[SMIL Request Type RPL]\n7=poweruser\n\n[INSTLAYER]\nrequest.globalrpl=admin\n");
    // The second round finds no 3.2 line any more and must still report success.
    for (int i = 0; i < 2; ++i) {
        r = Run({"command=setsmilreqsubtyperpl", "reqtype=3", "subtype=2", "privlevel=default"});
        EXPECT_EQ(r.out, "Command completed successfully\n");
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(Read(Ini("vandmgr.ini")).find("3.2="), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        std::string name;
    };
    // The level is case-sensitive, so "Admin" is refused. An empty item in the subtype list (1,,2)
    // spoils the whole list, so the good subtypes in it are not written either.
    const std::vector<Case> cases = {
        {{"command=setsmilreqtyperpl", "reqtype=3", "privlevel=Admin"}, "privlevel"},
        {{"command=setsmilreqglobalrpl"}, "privlevel"},
        {{"command=setsmilreqtyperpl", "reqtype=x", "privlevel=user"}, "reqtype"},
        {{"command=setsmilreqsubtyperpl", "reqtype=3", "subtype=1,,2", "privlevel=user"}, "subtype"},
        {{"command=setsmilreqsubtyperpl", "reqtype=3", "subtype=", "privlevel=user"}, "subtype"},
        {{"command=setsmilreqsubtyperpl", "reqtype=3", "privlevel=user"}, "subtype"},
    };
    const std::string before = Read(Ini("vandmgr.ini"));
    for (const Case& c : cases) {
        r = Run(c.args);
        EXPECT_EQ(r.out.rfind("\nError! Missing or invalid parameter: " + c.name + "\n" + kBanner, 0), 0u) << r.out;
        EXPECT_EQ(r.status, 15);
    }
    EXPECT_EQ(Read(Ini("vandmgr.ini")), before);

    // A write that fails is reported with its status.
    fs::remove(Ini("vandmgr.ini"));
    fs::create_directory(Ini("vandmgr.ini"));
    r = Run({"command=setsmilreqsubtyperpl", "reqtype=3", "subtype=1,2", "privlevel=user"});
    EXPECT_EQ(r.out, "\nError! Command failed: 9\n");
    EXPECT_EQ(r.status, 9);
}

// ---- registrations and INI editing ----

TEST_F(Vanconf, DataAccessorRegistrations) {
    Seed(Ini("vandacc.ini"), "[NDXRegistry]\nvn=vantor,true\n");
    // The product is given as the number 34 and stored by its name, vantor; with no enable
    // parameter the entry is written as true.
    RunResult r = Run({"command=adddareg", "prefix=is", "product=34"});
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 0);
    r = Run({"command=adddareg", "prefix=vn", "product=instsvc", "enable=FALSE"});
    EXPECT_EQ(r.status, 0);
    // Registering a known prefix again replaces its line where it stands, and a new prefix goes
    // after it.
    EXPECT_EQ(Read(Ini("vandacc.ini")), "[NDXRegistry]\nvn=instsvc,false\nis=vantor,true\n");
    // Refused are an unknown product name, an unknown number, a number with a letter after it, an
    // empty prefix and a missing product.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"command=adddareg", "prefix=xx", "product=pextal"},
             {"command=adddareg", "prefix=xx", "product=99"},
             {"command=adddareg", "prefix=xx", "product=34x"},
             {"command=adddareg", "prefix=", "product=34"},
             {"command=adddareg", "prefix=xx"}}) {
        EXPECT_EQ(Run(args).status, 15) << args.back();
    }
    EXPECT_EQ(Read(Ini("vandacc.ini")), "[NDXRegistry]\nvn=instsvc,false\nis=vantor,true\n");
    EXPECT_EQ(Run({"command=removedareg", "prefix=vn"}).status, 0);
    r = Run({"command=removedareg", "prefix=vn"});
    EXPECT_EQ(r.out + r.err, "");
    // An exit status keeps only eight bits, so 264 arrives as 264 - 256 = 8. Nothing is printed,
    // which leaves the status as the only sign that the prefix was not there.
    EXPECT_EQ(r.status, 264 & 0xFF);
    EXPECT_EQ(Read(Ini("vandacc.ini")), "[NDXRegistry]\nis=vantor,true\n");
}

TEST_F(Vanconf, IniSetDataAddsKeepsAndRemoves) {
    const std::string file = state_.file("my.ini");
    RunResult r = Run({"command=inisetdata", "pathfname=" + file, "section=S", "key=K", "value=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"command=inisetdata", "pathfname=" + file, "section=S", "key=K", "value=2", "overwrite=FALSE"});
    EXPECT_EQ(r.err, "The key: K under section S exist\n");
    // With overwrite=FALSE an existing key is a refusal and not a quiet success, and the old value
    // 1 stays.
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(Read(file), "[S]\nK=1\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The file did not exist before the first command, so this is the mode vanconf gives to one it
    // creates: access for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // By product id: the product's INI folder.
    fs::create_directories(IniDir());
    r = Run({"command=inisetdata", "fname=vanx.ini", "productid=34", "section=T", "key=a", "value=b"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(Ini("vanx.ini")), "[T]\na=b\n");
    // With no key given, remove takes out the whole section.
    r = Run({"command=inisetdata", "fname=vanx.ini", "productid=34", "section=T", "remove=TRUE"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(Ini("vanx.ini")), "");

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The slash and 255 letters make a path of 256 characters, one over the limit. In the last row
    // two parameters are missing, and both are named in one run.
    const std::vector<Case> cases = {
        {{"section=S", "key=K", "value=1"}, "Please specify either pathfname or fname and productid\n"},
        {{"fname=a.ini", "section=S", "key=K", "value=1"}, "Please specify either pathfname or fname and productid\n"},
        {{"pathfname=/" + std::string(255, 'p'), "section=S", "key=K", "value=1"},
         "Error! Value (/" + std::string(255, 'p') + ") exceeds max length of (255)\n"},
        {{"pathfname=" + file, "key=K", "value=1"}, "The section parameter is required.\n"},
        {{"pathfname=" + file, "section=S"},
         "A value for key parameter is required to set the INI.\nA value for value parameter is required to set the INI.\n"},
    };
    for (const Case& c : cases) {
        // The rows hold only the parameters; the command word common to all of them is put in
        // front here.
        std::vector<std::string> args{"command=inisetdata"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = Run(args);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 15);
    }
    r = Run({"command=inisetdata", "fname=a.ini", "productid=77", "section=S", "key=K", "value=1"});
    EXPECT_EQ(r.err, "Failed to get path from product ID(77)\n");
    EXPECT_EQ(r.status, 7);
    r = Run({"command=inisetdata", "pathfname=" + file, "section=Nope", "remove=TRUE"});
    EXPECT_EQ(r.out + r.err, "");
    // Removing a section that is not there ends like removing an unknown registration: silently,
    // with 264 cut to 8.
    EXPECT_EQ(r.status, 264 & 0xFF);
}

TEST_F(Vanconf, IniCopyDataWithSkips) {
    const std::string src = state_.file("src.ini"), dst = state_.file("dst.ini");
    // The source has a comment and a section without keys, neither of which is expected in the
    // destination.
    testsupport::WriteFile(src, "; comment\n[sec1]\na=1\n[ab]\nx=y\n[empty]\n[sec2]\nkey2=2\nkey3=3\n");
    RunResult r = Run({"command=inicopydata", "srcpfname=" + src, "dstpfname=" + dst, "skipsections=ab",
                       "skipkeys=sec2.key2,sec1.nokey", "verbose=TRUE"});
    // The line naming source and destination depends on verbose=TRUE; the next run leaves it out
    // but still reports what it skips. The unknown sec1.nokey brings no message.
    EXPECT_EQ(r.out, "Processing source (" + src + ") destination (" + dst +
                         ")\nThe section: empty is empty, it will be skipped.\nSection.Key (sec2.key2) skipped\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Read(dst), "[sec1]\na=1\n\n[ab]\nx=y\n\n[sec2]\nkey3=3\n");
    r = Run({"command=inicopydata", "srcpfname=" + src, "dstpfname=" + dst, "skipsections=sec1,ab,sec2"});
    EXPECT_EQ(r.out, "Section (sec1) skipped\nSection (ab) skipped\nThe section: empty is empty, it will be skipped.\n"
                     "Section (sec2) skipped\n");

    r = Run({"command=inicopydata", "srcpfname=" + state_.file("none.ini"), "dstpfname=" + dst});
    // The message gives the full status 260, while the exit status holds its low byte, 260 - 256 =
    // 4.
    EXPECT_EQ(r.err, "Failed to read the source (" + state_.file("none.ini") + ") status (260)\n");
    EXPECT_EQ(r.status, 4);
    testsupport::WriteFile(src, "; nothing\n");
    r = Run({"command=inicopydata", "srcpfname=" + src, "dstpfname=" + dst});
    // A source with nothing to copy is a warning and ends with 0, unlike a source that cannot be
    // read.
    EXPECT_EQ(r.out, "Warning, there are no sections to process\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Run({"command=inicopydata", "srcpfname=" + src}).status, 15);
}

// ---- file access preparation ----

TEST_F(Vanconf, PrepFileAccessPreparesRegularFilesOnly) {
    const std::string dir = state_.file("files");
    fs::create_directories(dir + "/sub");
    for (const char* name : {"a.ini", "b.ini", "c.log"}) {
        testsupport::WriteFile(dir + "/" + name, "x");
        // The mode is set outright so that it does not depend on the umask; the check below then
        // shows that the command left it alone.
        chmod((dir + "/" + name).c_str(), 0640);
    }
    ASSERT_EQ(symlink("/etc/passwd", (dir + "/link.ini").c_str()), 0);
    RunResult r = Run({"command=prepfileaccess", "dirpath=" + dir});
    // The folder holds five names, but the subfolder and the link do not count, which leaves
    // three.
    EXPECT_EQ(r.out, "3 files processed\n");
    EXPECT_EQ(r.status, 0);
    const auto lines = Logged("prepfileaccess");
    // Fatal on a wrong count, so the loop below cannot pass merely because the list is empty.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) EXPECT_EQ(l.find("link.ini"), std::string::npos) << l;
    EXPECT_NE(RequestLog().find("{\"face\":\"platsvc\",\"op\":\"prepfileaccess\",\"args\":{\"file\":\"" + dir + "/c.log\"},\"status\":0}"),
              std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/a.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A slash at the end of the folder path is accepted. Two files match, as link.ini has the
    // right ending but is still left out.
    EXPECT_EQ(Run({"command=prepfileaccess", "dirpath=" + dir + "/", "fileext=ini"}).out, "2 files processed\n");
    EXPECT_EQ(Run({"command=prepfileaccess", "dirpath=" + dir, "filename=c.log"}).out, "1 file processed\n");
    EXPECT_EQ(Run({"command=prepfileaccess", "dirpath=" + dir, "filename=c.log", "fileext=ini"}).out,
              "3 files processed\n");

    // The status is in hex: 10E is 270, which the exit status cuts to 14. This failure has a
    // message of its own, while the status B (11) below gets the general one.
    Kivctl({"fault", "add", "prepfileaccess", "status=10E"});
    r = Run({"command=prepfileaccess", "dirpath=" + dir});
    EXPECT_EQ(r.err, "Error! User has insufficient rights\n");
    EXPECT_EQ(r.status, 14);
    // The fault is bound to b.ini alone, and one failing file is enough to make the whole command
    // fail.
    Kivctl({"fault", "add", "prepfileaccess", "status=B", "file=" + dir + "/b.ini"});
    r = Run({"command=prepfileaccess", "dirpath=" + dir, "fileext=ini"});
    EXPECT_EQ(r.err, "Error! Failed to complete command\n");
    EXPECT_EQ(r.status, 11);
}

TEST_F(Vanconf, PrepFileAccessRefusals) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    };
    const std::string dir = state_.path();
    // Three kinds of failure are kept apart here: a missing or empty parameter gives 15, a folder
    // or file that does not exist gives 7, and a path that exists but is no folder gives 255.
    const std::vector<Case> cases = {
        {{"command=prepfileaccess"}, "Error! dirpath value not specified\n", 15},
        {{"command=prepfileaccess", "dirpath="}, "Error! dirpath value not specified\n", 15},
        {{"command=prepfileaccess", "dirpath=" + dir, "fileext="}, "Error! fileext value not specified\n", 15},
        {{"command=prepfileaccess", "dirpath=" + dir, "filename="}, "Error! filename value not specified\n", 15},
        {{"command=prepfileaccess", "dirpath=" + dir + "/none"}, "Error! Directory not found\n", 7},
        {{"command=prepfileaccess", "dirpath=/etc/passwd"}, "Error! Failed to open directory\n", 255},
        // A named file that is not there is not prepared, and fails.
        {{"command=prepfileaccess", "dirpath=" + dir, "filename=none.ini"}, "Error! File not found: none.ini\n", 7},
        // A path that does not fit is never prepared cut.
        {{"command=prepfileaccess", "dirpath=" + dir, "filename=" + std::string(250, 'f')},
         "Error! Failed to complete command\n", 11},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.err, c.err) << c.args.back();
        EXPECT_EQ(r.status, c.status) << c.args.back();
    }
    // No row may reach the platform service, so a refusal must come before the first file is
    // prepared.
    EXPECT_TRUE(Logged("prepfileaccess").empty());
}

// ---- device events ----

TEST_F(Vanconf, DeviceEventsAppendWholeLines) {
    RunResult r = Run({"command=deviceevt", "evtdata=x"});
    // The log has to exist already: the command creates neither the file nor its folder, as the
    // next two checks show.
    EXPECT_EQ(r.status, 7);
    EXPECT_FALSE(fs::exists(EventLog()));
    EXPECT_FALSE(fs::exists(fs::path(EventLog()).parent_path()));

    // An empty log stands for the installed state, in which events are accepted.
    Seed(EventLog(), "");
    // Line breaks and tabs are refused, as are an empty text and one of 255 characters.
    for (const std::string& bad : {std::string("two\nlines"), std::string("tab\there"), std::string(""),
                                   std::string(255, 'e')}) {
        EXPECT_EQ(Run({"command=deviceevt", "evtdata=" + bad}).status, 15);
    }
    EXPECT_EQ(Run({"command=deviceevt"}).status, 15);
    EXPECT_EQ(Run({"command=deviceevt", "evtdata=" + std::string(254, 'e')}).status, 0);
    // The file holds just the 254-character event and its line end, so none of the refused texts
    // left a trace.
    EXPECT_EQ(Read(EventLog()), std::string(254, 'e') + "\n");

    Seed(EventLog(), "");
    std::vector<std::thread> runs;
    // The start value -1 makes a run that stored no status fail the check. Separate int elements
    // may be written from different threads.
    std::vector<int> statuses(20, -1);
    for (int i = 0; i < 20; ++i)
        runs.emplace_back([&, i] {
            // The 200 letters make each line long, so that writes cutting into each other would
            // break the pattern below.
            statuses[i] = Run({"command=deviceevt", "evtdata=event " + std::to_string(i) + " " + std::string(200, 'd')}).status;
        });
    for (auto& t : runs) t.join();
    for (int s : statuses) EXPECT_EQ(s, 0);
    std::istringstream in(Read(EventLog()));
    std::vector<bool> seen(20, false);
    int lines = 0;
    const std::regex whole("event ([0-9]+) d{200}");
    for (std::string line; std::getline(in, line); ++lines) {
        std::smatch m;
        // Fatal because the next line uses the captured number, which a line that does not match
        // would not have.
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        seen[std::stoi(m[1])] = true;
    }
    // Twenty lines and, below, twenty different numbers together show that no event was lost and
    // none was written twice.
    EXPECT_EQ(lines, 20);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 20);
}

}  // namespace
