// End to end: vaninst and the framework probe as an administrator runs them.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.hpp"
#include "proc.hpp"

using testsupport::RunResult;
using namespace std::chrono_literals;

namespace {

// These texts are joined into whole expected outputs and compared byte for byte, so a changed word
// or blank line in the tools shows up in many tests at once.
const std::string kUsage = "Usage: vaninst command=COMMAND [PARAMETERS...] [OPTIONS...]\n";
const std::string kBanner = "vaninst - Vantor instrumentation configuration utility, version 7.1.0\n";
// Banner and usage are one string here because the tests use them together for the probe; for
// vaninst they are separate.
const std::string kProbeHead = "vnfwprobe - framework probe, version 0.0.1\n"
                               "Usage: vnfwprobe command=COMMAND [PARAMETERS...] [OPTIONS...]\n";
// Both vaninst and the probe must print this same text, so a change to it affects the expectations
// for either tool.
const std::string kFooter =
    "\n"
    "OPTIONS:\n"
    "  -?                  Display help\n"
    "  -ts LEVEL           Prepend output with timestamp\n"
    "  -outc FILE          Redirect stdout to FILE, use -outa to append\n"
    "  -errc FILE          Redirect stderr to FILE, use -erra to append\n"
    "  -script FILE        Read commands from FILE\n"
    "  -maxerrors N        Max number of script errors tolerated before exit\n"
    "                      Default is (0) continue on all errors\n"
    "\n"
    "NOTES:\n"
    "If \"-ts\" is specified, output is prepended with timestamp depending on given\n"
    "priority level: 4=low(all output), 3=medium, 2=high, 1=reserved(default).\n"
    "Type \"command -?\" or \"command=?\" to get a list of available commands.\n"
    "Type \"command=COMMAND -?\" to get a list of available parameters for COMMAND.\n"
    "Enclosing quotes must be in Windows/Linux format: param=\"some string\".\n"
    "A script file should contain a valid command as displayed by the command=?\n"
    "and its parameters and options on each line. If errors occur while\n"
    "running the script, return value is SM_STATUS_VNCMD_SCRIPT_ERROR.\n";
const std::string kHello = "Hello from vanconf\n";
// Starts with a blank line because it is placed between the usage line and the footer. The names
// are in byte order.
const std::string kCommands =
    "\nCOMMANDS:\n  command=addlraprotconfig\n  command=addlrarespconfig\n  command=clearmemfailures\n"
    "  command=clearthresholds\n  command=hello\n  command=removelraprotconfig\n  command=removelrarespconfig\n"
    "  command=setmasteruserpw\n";
// A pattern for one bracketed stamp: weekday, month, day, time and year. The day may be padded
// with a blank instead of a zero, and the pattern ends with the blank that separates the stamp
// from the text.
const std::string kStamp = R"(\[(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\] )";

// The probe is taken from the tests folder of the build tree, whereas the real tools are found
// through BinPath.
std::string ProbePath() { return std::string(KORVEX_BUILD_DIR) + "/tests/vnfwprobe"; }

// GoogleTest makes a new fixture object for each test, so scripts, redirected files and the
// simulated root of one test are not seen by another. Tests that only need a finished run go
// through RunTool; those that send signals start a Child with the same Env.
class VantorCli : public ::testing::Test {
protected:
    std::map<std::string, std::string> Env() const {
        return {{"LD_LIBRARY_PATH", testsupport::LibDir()}, {"PLATSVC_ROOT", root_.path()}};
    }
    // The tool's path becomes argv[0] and the words follow unchanged, with no shell between, so
    // blanks and quotes reach the tool as written. The working folder is dir_, which is why
    // relative names such as log.txt end up there.
    RunResult RunTool(const std::string& path, const std::vector<std::string>& args) const {
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions opts;
        opts.env = Env();
        opts.cwd = dir_.path();
        return testsupport::Run(argv, opts);
    }
    RunResult Vaninst(const std::vector<std::string>& args) const { return RunTool(testsupport::BinPath("vaninst"), args); }
    RunResult Probe(const std::vector<std::string>& args) const { return RunTool(ProbePath(), args); }
    // Returns the full path, so the script is also found by a Child, which is started without a
    // working folder being set.
    std::string Script(const std::string& name, const std::string& content) const {
        testsupport::WriteFile(dir_.file(name), content);
        return dir_.file(name);
    }

    // Two separate folders: files the tests name themselves go to dir_, and the tools' simulated
    // root is root_.
    testsupport::TempDir dir_;
    testsupport::TempDir root_;
};

// ---- usage, banner, footer, listing, help ----

TEST_F(VantorCli, NoArgumentsPrintsBannerUsageAndFooter) {
    const RunResult r = Vaninst({});
    EXPECT_EQ(r.out, kBanner + kUsage + kFooter);
    EXPECT_EQ(r.err, "");
    // A process can pass on only the low eight bits of its status: 271 is 256 + 15, so 15 is what
    // arrives here and in the other tests that use this expression.
    EXPECT_EQ(r.status, 271 & 0xFF);
}

TEST_F(VantorCli, CommandListing) {
    // The bare word "command" has to give the same listing as "command=?".
    for (const char* word : {"command=?", "command"}) {
        const RunResult r = Vaninst({word});
        EXPECT_EQ(r.out, kBanner + kUsage + kCommands + kFooter) << word;
        EXPECT_EQ(r.status, 0) << word;
    }
    // The probe's table is stored out of order; the listing is in byte order.
    const RunResult r = Probe({"command=?"});
    EXPECT_EQ(r.out, kProbeHead +
                         "\nCOMMANDS:\n  command=dump\n  command=echo\n  command=hello\n  command=iterate\n"
                         "  command=status\n  command=threads\n  command=wait\n" +
                         kFooter);
}

TEST_F(VantorCli, HelloAndItsHelp) {
    RunResult r = Vaninst({"command=hello"});
    EXPECT_EQ(r.out, kHello);
    EXPECT_EQ(r.status, 0);
    r = Vaninst({"command=hello", "-?"});
    // The name is padded to a column of 20: "hello" has 5 characters, so 15 blanks follow even
    // though there is no description after them.
    EXPECT_EQ(r.out, kBanner + kUsage + "\nCOMMAND:\n  hello" + std::string(15, ' ') + "\n\nPARAMETERS:\n  NONE\n" + kFooter);
    EXPECT_EQ(r.status, 0);
    // Options alone: banner, usage and footer, nothing runs.
    r = Vaninst({"anything", "-?"});
    EXPECT_EQ(r.out, kBanner + kUsage + kFooter);
    // Asking for help succeeds, while the same three texts printed for want of arguments come with
    // a failure status.
    EXPECT_EQ(r.status, 0);
}

TEST_F(VantorCli, CommandHelpLayout) {
    const RunResult r = Probe({"command=echo", "-?"});
    // Name, equals sign and type share a column of 20: "text=STRING" has 11 characters and gets 9
    // blanks, and "zerogapparam1=STRING" fills all 20, so its description follows without a gap.
    // The longest name is not cut; 22 blanks follow it.
    const std::string help = "\nCOMMAND:\n  echo                Prints its parameters\n\nPARAMETERS:\n"
                             "  text=STRING" + std::string(9, ' ') + "text to print\n"
                             "  count=u32" + std::string(11, ' ') + "a number\n"
                             "  zerogapparam1=STRINGname and type fill the column\n"
                             "  averyveryverylongparametername=u8" + std::string(22, ' ') + "name longer than the column\n"
                             "  stderr=BOOLN" + std::string(8, ' ') + "also print a line on the error stream\n"
                             "  free=???" + std::string(12, ' ') + "a pass-through value\n"
                             "\nCOMMENTS:\nOne line per parameter word.\nIn command-line order.\n";
    EXPECT_EQ(r.out, kProbeHead + help + kFooter);
    EXPECT_EQ(r.status, 0);
}

TEST_F(VantorCli, UnknownCommand) {
    // An unknown command is answered with the general usage, not with the list of commands, and
    // counts as a failure.
    const RunResult r = Vaninst({"command=nope"});
    EXPECT_EQ(r.out, "Error! command nope not found\n\n" + kBanner + kUsage + kFooter);
    EXPECT_EQ(r.status, 271 & 0xFF);
}

TEST_F(VantorCli, ParseErrorsPrintBeforeTheBanner) {
    struct Case {
        std::vector<std::string> args;
        std::string errors;
    };
    // Each row is refused while the words are read, so hello does not run, and a -? in the same
    // line brings no help for the command. The row with -x and -tsx shows that reading goes on
    // after the first error and that both are reported, in the order given.
    const std::vector<Case> cases = {
        {{"command=" + std::string(256, 'a')}, "Error! command name length out of range [1...256]\n"},
        {{"command="}, "Error! command name length out of range [1...256]\n"},
        {{"command=hello", "-?", "-ts", "9"}, "Error! invalid timestamp level\n"},
        {{"command=hello", "-ts", "12"}, "Error! invalid timestamp level\n"},
        {{"command=hello", "-?", "a=1"}, "Error! invalid option a=1\n"},
        {{"command=hello", "-x", "-tsx"}, "Error! invalid option -x\nError! invalid option -tsx\n"},
        {{"command=hello", "-outc", ""}, "Error! file name length out of range [1...256]\n"},
        {{"command=hello", "-outc", std::string(256, 'f')}, "Error! file name length out of range [1...256]\n"},
        {{"command=hello", "-outc", "/nonexistent/dir/out"}, "Error! unable to open file /nonexistent/dir/out for writing\n"},
        {{"command=hello", "-erra", "/nonexistent/dir/err"}, "Error! unable to open file /nonexistent/dir/err for appending\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = Vaninst(c.args);
        // The messages appear on the normal output even when the error concerns the redirection
        // itself, since no file was opened to take them.
        EXPECT_EQ(r.out, c.errors + kBanner + kUsage + kFooter) << c.args.back();
        EXPECT_EQ(r.status, 271 & 0xFF) << c.args.back();
    }
}

TEST_F(VantorCli, LongCommandNameOverflowsTheMessageBuffer) {
    // 255 characters fit the name but not the 256-byte message.
    const RunResult r = Vaninst({"command=" + std::string(255, 'n')});
    // The size is the length of the full message: 8 characters for "command ", 255 for the name
    // and 11 for " not found" with its newline, which makes 274. The text goes to the error
    // stream, and the normal output has no error line before the banner.
    EXPECT_EQ(r.err, "VNCmdControlAddErrorMssgf: ERROR: buffer overflow with size (274)\n"
                     "Message format is (command %s not found\n)\n");
    EXPECT_EQ(r.out, kBanner + kUsage + kFooter);
    EXPECT_EQ(r.status, 271 & 0xFF);
}

TEST_F(VantorCli, OptionMissingItsValueIsDropped) {
    // With no word after it, such an option is ignored and the command runs as if it were not
    // there. A trailing -script is treated differently: a later test expects it to be an invalid
    // option.
    for (const char* option : {"-ts", "-outc", "-erra"}) {
        const RunResult r = Vaninst({"command=hello", option});
        EXPECT_EQ(r.out, kHello) << option;
        EXPECT_EQ(r.status, 0) << option;
    }
}

// ---- parameters ----

TEST_F(VantorCli, HandlerGetsExactlyTheParameterWords) {
    const RunResult r = Probe({"command=echo", "text=a b", "COUNT=2", "-ts", "1"});
    // The handler sees the words in order and in the case they were typed, although COUNT is
    // declared as count; -ts and its level are not passed on. At level 1 only the last line has a
    // stamp. As regex_match covers the whole output, a stamp on another line would fail the test.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("\\[0\\] text=a b\n\\[1\\] COUNT=2\ntext=<a b>\n" + kStamp +
                                                   "echo: stamped by its mask\n")))
        << r.out;
    EXPECT_EQ(r.status, 0);
}

TEST_F(VantorCli, ParameterValidation) {
    // An empty value is accepted, and names match in any mix of case.
    RunResult r = Probe({"command=echo", "TEXT=", "Count=1"});
    EXPECT_EQ(r.out.rfind("[0] TEXT=\n[1] Count=1\ntext=<>\n", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 0);
    // Neither a longer name nor a second equals sign passes for the text parameter, while count=1
    // draws no complaint. The messages do not follow the command-line order: texts=1 is reported
    // first.
    r = Probe({"command=echo", "text==5", "texts=1", "count=1"});
    EXPECT_EQ(r.out.rfind("Error! invalid parameter: texts=1\nError! invalid parameter: text==5\n" + kProbeHead, 0), 0u)
        << r.out;
    // Once the command is known, a bad parameter brings the help for that command, unlike the
    // errors found while reading the line, which bring only the general usage.
    EXPECT_NE(r.out.find(kProbeHead + "\nCOMMAND:\n  echo "), std::string::npos);
    EXPECT_EQ(r.status, 271 & 0xFF);
    r = Vaninst({"command=hello", "x=1"});
    EXPECT_EQ(r.out, "Error! invalid parameter: x=1\n" + kBanner + kUsage + "\nCOMMAND:\n  hello" + std::string(15, ' ') +
                         "\n\nPARAMETERS:\n  NONE\n" + kFooter);
}

TEST_F(VantorCli, ExitStatusIsTheLowByteButNeverZeroForAFailure) {
    // The low byte is kept unless it is 0 for a status that is not: 256, 512 and -256 all have a
    // low byte of 0 and become 1, so a caller cannot take them for success. 257 gives 1 and 272
    // gives 16 without any correction, and -1 gives 255.
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0}, {"5", 5}, {"255", 255}, {"256", 1}, {"257", 1}, {"512", 1}, {"-1", 255}, {"-256", 1}, {"272", 16},
    };
    for (const auto& [value, status] : cases) {
        const RunResult r = Probe({"command=status", "value=" + value});
        EXPECT_EQ(r.status, status) << value;
        EXPECT_EQ(r.out, "") << value;
    }
}

// ---- redirection and time stamps ----

TEST_F(VantorCli, OutputRedirection) {
    // The three runs share one file: -outc creates it, -outa adds a second greeting, and the last
    // -outc leaves a single one, which shows that it empties the file first.
    const std::string out = dir_.file("out.txt");
    EXPECT_EQ(Vaninst({"command=hello", "-outc", out}).out, "");
    EXPECT_EQ(testsupport::ReadFile(out), kHello);
    Vaninst({"command=hello", "-outa", out});
    EXPECT_EQ(testsupport::ReadFile(out), kHello + kHello);
    Vaninst({"command=hello", "-outc", out});
    EXPECT_EQ(testsupport::ReadFile(out), kHello);
    // Five characters name the option: -outcfile.txt is -outc.
    EXPECT_EQ(Vaninst({"command=hello", "-outcfile.txt", "log.txt"}).out, "");
    // The relative name is resolved against the tool's working folder, which RunTool sets to dir_.
    EXPECT_EQ(testsupport::ReadFile(dir_.file("log.txt")), kHello);
    // Help follows the output stream.
    Vaninst({"command=?", "-outc", out});
    EXPECT_EQ(testsupport::ReadFile(out), kBanner + kUsage + kCommands + kFooter);
}

// A link whose own folder anyone may write to is never followed, wherever
// that folder is (here a sticky one like /tmp); the same link in a folder of
// the user's own is.
TEST_F(VantorCli, RedirectionNeverFollowsALinkInASharedFolder) {
    const std::string target = dir_.file("target.txt");
    testsupport::WriteFile(target, "keep\n");
    const std::string shared = dir_.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // The mode given to mkdir is reduced by the umask, so the sticky, world-writable mode has to
    // be set in a second step.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string link = shared + "/link.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The tool runs in the test folder: the relative name is in the shared folder too.
    const struct {
        const char* option;
        std::string file;
        const char* mode;
    } cases[] = {{"-outc", link, "writing"}, {"-erra", link, "appending"}, {"-outa", "shared/link.txt", "appending"}};
    // All three attempts must end as a failed open and with the failure status, before hello
    // prints anything.
    for (const auto& [option, file, mode] : cases) {
        const RunResult r = Vaninst({"command=hello", option, file});
        EXPECT_EQ(r.out, "Error! unable to open file " + file + " for " + mode + "\n" + kBanner + kUsage + kFooter) << option;
        EXPECT_EQ(r.status, 271 & 0xFF) << option;
    }
    // Had the -outc run opened the link, the target would have been emptied even without a single
    // write; the unchanged text rules that out as well as an append.
    EXPECT_EQ(testsupport::ReadFile(target), "keep\n");
    // The counterpart: the link points to the same target but lies directly in dir_, so it is
    // followed and the greeting is added behind "keep".
    const std::string own = dir_.file("own.txt");
    ASSERT_EQ(symlink(target.c_str(), own.c_str()), 0);
    EXPECT_EQ(Vaninst({"command=hello", "-outa", own}).status, 0);
    EXPECT_EQ(testsupport::ReadFile(target), "keep\n" + kHello);
}

TEST_F(VantorCli, ErrorRedirection) {
    const std::string err = dir_.file("err.txt");
    // The stderr parameter makes echo write one line to the error stream, which must then be in
    // the file and nowhere else. The second run appends to the same file, and the third, without
    // redirection, shows the line on the real stream.
    RunResult r = Probe({"command=echo", "stderr=TRUE", "-errc", err});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testsupport::ReadFile(err), "echo: on the error stream\n");
    r = Probe({"command=echo", "stderr=TRUE", "-erra", err});
    EXPECT_EQ(testsupport::ReadFile(err), "echo: on the error stream\necho: on the error stream\n");
    r = Probe({"command=echo", "stderr=TRUE"});
    EXPECT_EQ(r.err, "echo: on the error stream\n");
}

TEST_F(VantorCli, TimeStamps) {
    // The greeting has low priority: only level 4, which covers all output, puts a stamp on it,
    // and levels 1 to 3 print it bare.
    RunResult r = Vaninst({"command=hello", "-ts", "4"});
    EXPECT_TRUE(std::regex_match(r.out, std::regex(kStamp + "Hello from vanconf\n"))) << r.out;
    // Lines on the error stream are stamped as well; the value 1 turns the parameter on just as
    // TRUE does.
    r = Probe({"command=echo", "stderr=1", "-ts", "4"});
    EXPECT_TRUE(std::regex_search(r.err, std::regex("^" + kStamp + "echo: on the error stream\n$"))) << r.err;
    for (const char* level : {"1", "2", "3"}) {
        r = Vaninst({"command=hello", "-ts", level});
        EXPECT_EQ(r.out, kHello) << level;
    }
}

TEST_F(VantorCli, DumpPrintsBytesAsData) {
    // The text consists of printf conversions. If it were used as a format, %s and %n would access
    // memory through arguments that were never passed; here all 6 bytes must come out as plain
    // data.
    const RunResult r = Probe({"command=dump", "text=%s%n%x"});
    EXPECT_EQ(r.out, "Length:   6\n"
                     "00000000  25 73 25 6E 25 78                                 |%s%n%x|\n");
    EXPECT_EQ(r.status, 0);
}

// ---- scripts ----

TEST_F(VantorCli, ScriptRunsEachLineAndEndsWithTheLastStatus) {
    // The lines cover both comment signs, an empty line, leading blanks and tabs, and a carriage
    // return before the newline. The failing line in the middle does not affect the exit status,
    // since the last line succeeds.
    const std::string ok = Script("ok.txt", "# comment\n; comment\n\n \t command=hello\ncommand=nope\r\ncommand=hello\n");
    RunResult r = Vaninst({"-script", ok});
    EXPECT_EQ(r.out, kHello + "Error! command nope not found\n\n" + kBanner + kUsage + kFooter + kHello);
    EXPECT_EQ(r.status, 0);
    // The final line has no newline and must still run. As it fails, its status becomes that of
    // the script; -SCRIPT in capitals shows that options ignore case.
    const std::string bad = Script("bad.txt", "command=hello\ncommand=nope");
    r = Vaninst({"-SCRIPT", bad});
    EXPECT_EQ(r.out, kHello + "Error! command nope not found\n\n" + kBanner + kUsage + kFooter);
    EXPECT_EQ(r.status, 271 & 0xFF);
}

TEST_F(VantorCli, ScriptMaxErrors) {
    const std::string s = Script("s.txt", "command=nope\ncommand=hello\ncommand=nope\ncommand=hello\n");
    const std::string notFound = "Error! command nope not found\n\n" + kBanner + kUsage + kFooter;
    struct Case {
        std::vector<std::string> tail;
        std::string out;
        int status;
    };
    const std::vector<Case> cases = {
        {{}, notFound + kHello + notFound + kHello, 0},
        {{"-maxerrors", "0"}, notFound + kHello + notFound + kHello, 0},
        {{"-maxerrors", "1"}, notFound, 271 & 0xFF},
        {{"-MaxErrors", "2"}, notFound + kHello + notFound, 271 & 0xFF},
        {{"-maxerrors", "many"}, notFound + kHello + notFound + kHello, 0},
        {{"-maxerrors", "-3"}, notFound, 271 & 0xFF},
        // A sign must be followed by digits: anything else is no number.
        {{"-maxerrors", "+-1"}, notFound + kHello + notFound + kHello, 0},
        {{"-maxerrors", "--1"}, notFound + kHello + notFound + kHello, 0},
    };
    for (const Case& c : cases) {
        // The limit comes after the script name here, so it has to be read before the first line
        // of the script is run.
        std::vector<std::string> args{"-script", s};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        const RunResult r = Vaninst(args);
        EXPECT_EQ(r.out, c.out) << (c.tail.empty() ? "" : c.tail.back());
        EXPECT_EQ(r.status, c.status) << (c.tail.empty() ? "" : c.tail.back());
    }
    // A negative limit stops after the first line, whatever its status.
    const std::string good = Script("good.txt", "command=hello\ncommand=hello\n");
    EXPECT_EQ(Vaninst({"-script", good, "-maxerrors", "-1"}).out, kHello);
}

TEST_F(VantorCli, ScriptWithNothingToRun) {
    // A script with nothing but comments and empty lines prints nothing, yet it is a failure
    // (255), so an empty script is not mistaken for a completed one.
    RunResult r = Vaninst({"-script", Script("c.txt", "# only\n\n;comments\n")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 255);
    // A script that is not there is named, with the reason.
    r = Vaninst({"-script", dir_.file("missing.txt")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error! script " + dir_.file("missing.txt") + ": No such file or directory\n");
    EXPECT_EQ(r.status, 255);
    // -script as the last word is no script: it is an invalid option.
    r = Vaninst({"command=hello", "-script"});
    EXPECT_EQ(r.out, "Error! invalid option -script\n" + kBanner + kUsage + kFooter);
}

// A script is opened without waiting and read only when it is a regular
// file of at most 1 MiB: a device, a FIFO without a writer or a larger file
// ends the run at once with -1, nothing run, and says why it stopped.
TEST_F(VantorCli, ScriptThatIsNoRegularFileIsRefusedAtOnce) {
    constexpr size_t kMaxScript = 1u << 20;
    const std::string fifo = dir_.file("fifo");
    // Opening a FIFO for reading normally blocks until a writer appears, and this one never gets a
    // writer.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One comment of exactly 1 MiB, with a newline and a command of 14 bytes behind it, puts the
    // file 15 bytes over the limit. The greeting must not appear.
    const std::string big = Script("big.txt", std::string(kMaxScript, ';') + "\ncommand=hello\n");
    // Comment lines up to 1 MiB with the last line.
    const std::string last = "command=hello\n";
    std::string fits;
    while (fits.size() + 64 <= kMaxScript - last.size()) fits += std::string(63, '#') + "\n";
    // Fills the rest exactly. The command takes 14 bytes, which leaves 1048562; 16383 lines of 64
    // bytes use 1048512 of them, so this last comment has 49 signs and a newline. The short lines
    // also stay below the limit for a single script line.
    fits += std::string(kMaxScript - last.size() - fits.size() - 1, '#') + "\n" + last;
    ASSERT_EQ(fits.size(), kMaxScript);
    const std::string justFits = Script("fits.txt", fits);
    // Both devices can be read without end, and the FIFO would give nothing at all. The folder is
    // turned down with the system's own error text, the others with the tool's.
    const struct {
        std::string path;
        const char* why;
    } refused[] = {{"/dev/zero", "not a regular file"},
                   {"/dev/urandom", "not a regular file"},
                   {fifo, "not a regular file"},
                   {big, "not readable as a script of at most 1 MiB"},
                   {dir_.path(), "Is a directory"}};
    for (const auto& [path, why] : refused) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = Vaninst({"-script", path});
        // The limit is generous for a refusal but would catch a blocked open or an attempt to read
        // a device to its end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << path;
        EXPECT_EQ(r.out, "") << path;
        EXPECT_EQ(r.err, "Error! script " + path + ": " + why + "\n") << path;
        EXPECT_EQ(r.status, 255) << path;
    }
    // A file of exactly the maximum size is accepted: its comments print nothing and the command
    // on its last line runs.
    EXPECT_EQ(Vaninst({"-script", justFits}).out, kHello);
}

TEST_F(VantorCli, ScriptQuoting) {
    // In the first line the quotes hold "a b" together and disappear; in the second, backslashes
    // turn them into ordinary characters. In the third, the doubled quote gives one quote and ends
    // the quoted part; the quote after y opens a new one, so count=2 joins the same word. In the
    // fourth, two backslashes give one and the quote behind them still opens a quoted part.
    const std::string s = Script("q.txt",
                                 "command=echo text=\"a b\" count=1\n"
                                 "command=echo text=\\\"q\\\"\n"
                                 "command=echo \"text=x \"\"y\" count=2\n"
                                 "command=echo text=\\\\\"c d\"\n");
    const RunResult r = Probe({"-script", s});
    for (const char* want : {"[0] text=a b\n[1] count=1\n", "[0] text=\"q\"\n", "[0] text=x \"y count=2\n",
                             "[0] text=\\c d\n"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    EXPECT_EQ(r.status, 0);
}

TEST_F(VantorCli, ScriptLineOverTheLimitIsAFailedLine) {
    const std::string longLine = "command=hello" + std::string(300, ' ') + "x=1\n";
    const std::string s = Script("l.txt", longLine + "command=hello\n");
    RunResult r = Vaninst({"-script", s});
    EXPECT_EQ(r.out, "Error! script line 1 is longer than 255 characters\n" + kHello);
    EXPECT_EQ(r.status, 0);
    // The overlong line counts towards the error limit like a failed command, so the second line
    // is not reached.
    r = Vaninst({"-script", s, "-maxerrors", "1"});
    EXPECT_EQ(r.out, "Error! script line 1 is longer than 255 characters\n");
    EXPECT_EQ(r.status, 271 & 0xFF);
    // 255 characters are within the limit, the line end aside.
    const std::string fits = "command=hello" + std::string(255 - 13, ' ');
    r = Vaninst({"-script", Script("f.txt", fits + "\r\n" + fits)});
    EXPECT_EQ(r.out, kHello + kHello);
}

// ---- iteration, threads, signals ----

TEST_F(VantorCli, IterationAndThreadLimits) {
    RunResult r = Probe({"command=iterate", "numiterate=3"});
    EXPECT_EQ(r.out, "iteration 0 of 3\niteration 1 of 3\niteration 2 of 3\niterations done, status 0\n");
    r = Probe({"command=iterate", "numiterate=0"});
    EXPECT_EQ(r.err, "Parameter numiterate exceeds limits min: 1 max: 0\n");
    // The values just outside either end of the range, 0 and 65, are refused.
    for (const char* n : {"numthreads=0", "numthreads=65"}) {
        r = Probe({"command=threads", n});
        EXPECT_EQ(r.err, "Parameter numthreads exceeds limits min: 1 max: 64\n") << n;
        EXPECT_EQ(r.status, 271 & 0xFF) << n;
    }
    // The value -1 asks for the maximum instead of being out of range: 64 threads, numbered 0 to
    // 63. With 2 iterations each, that makes the 128 in the last line.
    r = Probe({"command=threads", "numthreads=-1", "numiterate=2"});
    EXPECT_NE(r.out.find("thread 63 of 64 started\n"), std::string::npos);
    EXPECT_NE(r.out.find("threads done, iterations 128\n"), std::string::npos);
    EXPECT_EQ(r.status, 0);
    // Without parameters, one thread runs one iteration.
    r = Probe({"command=threads"});
    EXPECT_EQ(r.out, "thread 0 of 1 started\nthreads done, iterations 1\n");
}

TEST_F(VantorCli, SignalsEndTheWaitAndTheCommandFinishes) {
    for (int sig : {SIGINT, SIGTERM}) {
        // A Child takes its whole argument list here, because RunTool returns only after the
        // process has ended and so leaves no chance to send a signal.
        vantortest::Child c({ProbePath(), "command=wait"}, Env());
        ASSERT_TRUE(c.WaitForOutput("waiting\n", 10s));
        c.Signal(sig);
        c.Signal(sig);  // a second signal finds the module exiting already
        const RunResult r = c.Finish(10s);
        // The second line comes from the command after its wait, so the signal woke the command
        // and let it finish by itself; the status is therefore 0.
        EXPECT_EQ(r.out, "waiting\nexit noticed: 1\n") << sig;
        EXPECT_EQ(r.status, 0) << sig;
    }
}

TEST_F(VantorCli, CtrlCEndsAPauseAtOnce) {
    vantortest::Child c({ProbePath(), "command=iterate", "numiterate=-1", "pausemsecs=5000"}, Env());
    ASSERT_TRUE(c.WaitForOutput("iteration 0 of 2147483647\n", 10s));
    const auto sent = std::chrono::steady_clock::now();
    c.Signal(SIGINT);
    const RunResult r = c.Finish(10s);
    // The pause lasts 5 seconds, so an end within 4 means it was cut short and not just waited
    // out. The output must then hold iteration 0 alone, although -1 asked for 2147483647 of them.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 4s);
    EXPECT_EQ(r.out, "iteration 0 of 2147483647\niterations done, status 0\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(VantorCli, SigtermStopsAThreadGroup) {
    vantortest::Child c({ProbePath(), "command=threads", "numthreads=4", "numiterate=-1", "pausemsecs=20"}, Env());
    // The signal is sent only after all four threads have reported in, so it meets the complete
    // group at work.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(c.WaitForOutput("thread " + std::to_string(i) + " of 4 started\n", 10s));
    c.Signal(SIGTERM);
    const RunResult r = c.Finish(10s);
    // How many iterations were done by then depends on timing, so the number itself is not
    // compared.
    EXPECT_NE(r.out.find("threads done, iterations "), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

TEST_F(VantorCli, SigintEndsAScriptAfterTheRunningLine) {
    // The running line finishes on its normal path; the lines after it are
    // not run: the module is exiting.
    const std::string script = Script("s.txt", "command=iterate numiterate=-1 pausemsecs=5000\ncommand=hello\n");
    vantortest::Child c({ProbePath(), "-script", script}, Env());
    ASSERT_TRUE(c.WaitForOutput("iteration 0 of 2147483647\n", 10s));
    c.Signal(SIGINT);
    const RunResult r = c.Finish(10s);
    // The full comparison shows that nothing of the second line was printed. The status is that of
    // the interrupted line, which ended normally.
    EXPECT_EQ(r.out, "iteration 0 of 2147483647\niterations done, status 0\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace

// `TOOL ... | head -1`: a write into the closed pipe is a failed write, not
// the end of the process; the framework tells the command to stop as on
// Ctrl-C (an endless iteration included), finishes and exits 1.
TEST_F(VantorCli, OutputIntoAReaderThatQuitsEndsTheCommandAndFails) {
    struct Case {
        std::string tool;
        std::vector<std::string> args;
    };
    // Two hundred listings are far more than a pipe holds, so the tool is still writing when the
    // reader has gone.
    std::string listings;
    for (int i = 0; i < 200; ++i) listings += "command=?\n";
    const std::string script = Script("listings.txt", listings);
    // The endless iterations can end only if the failed write makes the framework stop them; the
    // second row takes the same path with stamped output. The script rows repeat the check for
    // each of the three real tools.
    const Case cases[] = {
        {ProbePath(), {"command=iterate", "numiterate=-1", "pausemsecs=1"}},
        {ProbePath(), {"command=iterate", "numiterate=-1", "pausemsecs=1", "-ts", "4"}},
        {testsupport::BinPath("vaninst"), {"-script", script}},
        {testsupport::BinPath("vanconf"), {"-script", script}},
        {testsupport::BinPath("vantest"), {"-script", script}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{c.tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The options are filled in here because this run needs a time-out and a reader that
        // closes early, neither of which RunTool offers.
        testsupport::RunOptions opts;
        opts.env = Env();
        opts.cwd = dir_.path();
        // The 20 seconds only keep a hanging tool from blocking the tests; whether it stopped soon
        // enough is judged by the 5 seconds below.
        opts.timeout = 20s;
        const auto r = testsupport::RunIntoClosingReader(argv, opts);
        EXPECT_FALSE(r.run.timedOut) << c.tool << " " << c.args[0];
        EXPECT_LT(r.elapsed, 5s) << c.tool << " " << c.args[0];
        // By default SIGPIPE would kill the process; an exit with 1 shows that it reached its own
        // end and still reported the lost output.
        EXPECT_EQ(r.run.status, 1) << c.tool << " " << c.args[0] << "\n" << r.run.err;
    }
}
