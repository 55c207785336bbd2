// Command-line grammar, splitting, validation, the error queue and the
// printers of the command-module framework.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captured.hpp"
#include "proc.hpp"
#include "vncmd.h"

namespace {

// An argument vector the framework may keep pointers into.
class Args {
public:
    // The pointers are taken once words_ is complete. Adding a word later could move the strings
    // and leave ptrs_ pointing at old storage. The closing null matches the argv that main
    // receives.
    Args(std::initializer_list<std::string> words) : words_(words) {
        for (auto& w : words_) ptrs_.push_back(w.data());
        ptrs_.push_back(nullptr);
    }
    // Leaves out the closing null, which is in ptrs_ but not in words_.
    s32 argc() const { return static_cast<s32>(words_.size()); }
    astring** argv() { return ptrs_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<astring*> ptrs_;
};

// The words are copied into strings before the array is released, so the result does not depend on
// the splitter's memory. A null entry must follow the last word, as in main's argv.
std::vector<std::string> Split(const char* line) {
    s32 argc = 0;
    astring** argv = nullptr;
    EXPECT_EQ(CmdScriptParseLine("prog", line, &argc, &argv), SM_STATUS_SUCCESS);
    std::vector<std::string> words;
    for (s32 i = 0; i < argc; ++i) words.push_back(argv[i]);
    EXPECT_EQ(argv[argc], nullptr);
    SMFreeMem(argv);
    return words;
}

TEST(VNCmdScript, SplitsLikeTheClassicWindowsRunTime) {
    using W = std::vector<std::string>;
    struct Case {
        const char* line;
        W words;
    };
    // Backslashes count only before a quote: each pair gives one backslash, and an odd one left
    // over makes the quote literal. In the row with "" the quote after b opens a new stretch,
    // which is why the blank before c stays in the word.
    const Case cases[] = {
        {"", {"prog"}},
        {"  a\t b  ", {"prog", "a", "b"}},
        {"p=\"a b\" q", {"prog", "p=a b", "q"}},
        {"a\\\"b", {"prog", "a\"b"}},              // 1 backslash, quote: literal quote
        {"a\\\\\"b c\"", {"prog", "a\\b c"}},      // 2 backslashes, quote: one backslash, stretch
        {"a\\\\\\\"b", {"prog", "a\\\"b"}},        // 3 backslashes, quote
        {"a\\b\\\\c", {"prog", "a\\b\\\\c"}},      // backslashes before no quote stay
        {"\"a\"\"b\" c", {"prog", "a\"b c"}},      // "" in a stretch: a quote, and the stretch ends
        {"\"\" x", {"prog", "", "x"}},
        {"\"open stretch", {"prog", "open stretch"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.words) << c.line;
    s32 argc = 0;
    astring** argv = nullptr;
    // A null line is an error, unlike the empty line above, which gives the program name alone.
    EXPECT_EQ(CmdScriptParseLine("prog", nullptr, &argc, &argv), SM_STATUS_BAD_PARAMETER);
}

// The command word is taken out of the parameters, so two of the three words before the option
// remain. A minus inside a value, as in b=-2, does not start an option.
TEST(VNCmdControl, ParametersEndAtTheFirstOption) {
    testsupport::TempDir dir;
    const std::string log = dir.file("log.txt");
    // The option word has extra text behind -outc, and the path still comes from the next word, as
    // the outPath check shows.
    Args a{"prog", "command=alpha", "a=1", "b=-2", "-outcfile.txt", log, "c=3"};
    VNCmdControl c{};
    EXPECT_EQ(VNCmdControlAttach(&c, a.argc(), a.argv()), SM_STATUS_BAD_PARAMETER);  // c=3: invalid option
    EXPECT_EQ(c.numParams, 2);
    EXPECT_STREQ(c.ppParams[0], "a=1");
    EXPECT_STREQ(c.ppParams[1], "b=-2");
    EXPECT_STREQ(c.command, "alpha");
    EXPECT_STREQ(c.outPath, log.c_str());
    // Queued messages keep their closing NUL: 18 characters and the NUL make 19. The length is
    // given because a string built from the bare literal would stop at the NUL.
    EXPECT_EQ(std::string(c.errStore.pStr, c.errStore.length), std::string("invalid option c=3\0", 19));
    // The error queue outlives a failed attach so the caller can still print it; detaching then
    // releases it and clears the flags.
    VNCmdControlDetach(&c);
    EXPECT_EQ(c.errStore.pStr, nullptr);
    EXPECT_EQ(c.flags, 0u);
}

TEST(VNCmdControl, TimeStampLevels) {
    // Each level keeps the bits of the one below and adds the next higher bit: 0x10, then 0x20,
    // 0x40 and 0x80.
    const std::pair<const char*, u32> cases[] = {{"1", 0x10}, {"2", 0x30}, {"3", 0x70}, {"4", 0xF0}};
    for (const auto& [level, flags] : cases) {
        Args a{"prog", "command=alpha", "-ts", level};
        VNCmdControl c{};
        EXPECT_EQ(VNCmdControlAttach(&c, a.argc(), a.argv()), SM_STATUS_SUCCESS);
        EXPECT_EQ(c.flags, flags) << level;
        VNCmdControlDetach(&c);
    }
    // The path lies in a directory that should not exist, and -ts has no level behind it. The
    // append flag must not stay set for a file that could not be opened.
    Args a{"prog", "command=alpha", "-outa", "/nonexistent/x", "-ts"};
    VNCmdControl c{};
    EXPECT_EQ(VNCmdControlAttach(&c, a.argc(), a.argv()), SM_STATUS_BAD_PARAMETER);
    EXPECT_EQ(c.flags & VNCMD_FLAG_OUT_APPEND, 0u);
    VNCmdControlDetach(&c);
}

// The name must match a row in full and be followed by a single "=", though the value may be
// empty. Words that begin with "command", in any case, pass without a row.
TEST(VNCmdControl, ValidationMatchesNamesWithoutCase) {
    const VNCmdParamRow rows[] = {{"value", 7, ""}, {"name", 13, ""}};
    const VNCmdHelpRecord help = {"", nullptr, rows, 2};
    const VNCmdHelpRecord none = {"", nullptr, nullptr, 0};
    struct Case {
        const char* word;
        bool valid;
    };
    const Case cases[] = {
        {"value=1", true}, {"VALUE=1", true}, {"Name=x y", true}, {"value=", true},
        {"value==5", false}, {"valuex=1", false}, {"value", false}, {"val=1", false},
        {"commandanything", true}, {"COMMAND=x", true}, {"Command", true},
    };
    for (const Case& k : cases) {
        VNCmdControl c{};
        // The queue is set up by hand because these control blocks do not go through
        // VNCmdControlAttach.
        ASSERT_EQ(SMSSUTF8StrAlloc(&c.errStore, 16), 0);
        // No program name here: the validator reads its words from index 0.
        Args a{k.word};
        EXPECT_EQ(VNCmdValidateInputParameter(&c, 1, a.argv(), &help) == TRUE, k.valid) << k.word;
        const std::string queued(c.errStore.pStr, c.errStore.length);
        EXPECT_EQ(queued, k.valid ? "" : "invalid parameter: " + std::string(k.word) + '\0') << k.word;
        SMSSUTF8StrFree(&c.errStore);
    }
    // Last word first; a record without rows rejects every word.
    VNCmdControl c{};
    ASSERT_EQ(SMSSUTF8StrAlloc(&c.errStore, 16), 0);
    Args a{"a=1", "b=2"};
    EXPECT_EQ(VNCmdValidateInputParameter(&c, 2, a.argv(), &none), FALSE);
    // Each message is 22 characters and a NUL, so two make 46 bytes.
    EXPECT_EQ(std::string(c.errStore.pStr, c.errStore.length),
              std::string("invalid parameter: b=2\0invalid parameter: a=1\0", 46));
    // With no words there is nothing to reject, even for a record without rows.
    EXPECT_EQ(VNCmdValidateInputParameter(&c, 0, a.argv(), &none), TRUE);
    SMSSUTF8StrFree(&c.errStore);
}

// A message may have 255 characters, which with its NUL fill 256 bytes. One character more and it
// is reported on the error stream instead of being queued.
TEST(VNCmdControl, ErrorQueueLimits) {
    Captured cap;
    VNCmdControl c{};
    c.pErrStream = cap.err;
    // Starts far below the 256 bytes it ends up holding, so the queue has to grow.
    ASSERT_EQ(SMSSUTF8StrAlloc(&c.errStore, 8), 0);
    const std::string longFormat(128, 'f');
    VNCmdControlAddErrorMssgf(&c, "%s", "");              // empty: ignored
    VNCmdControlAddErrorMssgf(&c, longFormat.c_str(), 0);  // format too long: ignored
    VNCmdControlAddErrorMssgf(&c, "%s", std::string(256, 'x').c_str());
    VNCmdControlAddErrorMssgf(&c, "%s", std::string(255, 'y').c_str());
    EXPECT_EQ(c.errStore.length, 256u);
    // The report shows the format, not the text that was too long. It is the sole output, so the
    // two ignored calls were silent.
    EXPECT_EQ(Captured::Read(cap.err),
              "VNCmdControlAddErrorMssgf: ERROR: buffer overflow with size (256)\nMessage format is (%s)\n");
    c.pOutStream = cap.out;
    VNCmdPrintParamErrMssg(&c);
    EXPECT_EQ(Captured::Read(cap.out), "Error! " + std::string(255, 'y') + "\n");
    SMSSUTF8StrFree(&c.errStore);
}

TEST(VNCmdControl, ExitStatus) {
    // The code is the low byte of the status, as 271 is 0x10F and gives 15. A failure whose low
    // byte is 0, such as 256 or 0x10000, becomes 1 so that it cannot pass for success.
    const std::pair<s32, int> cases[] = {{0, 0}, {1, 1}, {271, 15}, {272, 16}, {-1, 255}, {256, 1}, {-256, 1}, {0x10000, 1}};
    for (const auto& [status, code] : cases) EXPECT_EQ(VNCmdExitStatus(status), code) << status;
}

TEST(VNCmdControl, ContainsString) {
    // Each entry ends with a NUL, and the one the compiler adds to the literal forms the empty
    // entry that ends the list.
    const char list[] = "alpha\0Beta\0";
    EXPECT_EQ(NNSVContainsString(list, "beta", TRUE), TRUE);
    EXPECT_EQ(NNSVContainsString(list, "beta", FALSE), FALSE);
    EXPECT_EQ(NNSVContainsString(list, "alpha", FALSE), TRUE);
    // Entries are compared whole, so a beginning is no match.
    EXPECT_EQ(NNSVContainsString(list, "alp", TRUE), FALSE);
    EXPECT_EQ(NNSVContainsString("", "alpha", TRUE), FALSE);
}

// ---- printers ----

const char* kStamp = R"(\[[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\] )";

TEST(VNCmdPrinters, TimeStampsFollowFlagsAndMask) {
    Captured cap;
    VNCmdControl c{};
    c.pOutStream = cap.out;
    c.pErrStream = cap.err;
    c.flags = 0xF0;
    VNCmdOutf(&c, "plain %d\n", 1);
    VNCmdErrf(&c, "error %d\n", 2);
    // Without bit 0x80 the plain printers add no stamp.
    c.flags = 0x70;
    VNCmdOutf(&c, "unstamped\n");
    // Of the level 0x300 the mask 0x110 holds 0x100 but not 0x200, so the line is dropped and -2
    // returned. The next call's level 0x100 is covered, and bit 0x10 of its mask brings the stamp
    // although the flags give none.
    EXPECT_EQ(VNCmdOutfv(&c, 0x300, 0x110, "level not in mask\n"), -2);
    EXPECT_GT(VNCmdOutfv(&c, 0x100, 0x110, "mask bit 0x10\n"), 0);
    EXPECT_TRUE(std::regex_match(Captured::Read(cap.out),
                                 std::regex(std::string(kStamp) + "plain 1\nunstamped\n" + kStamp + "mask bit 0x10\n")));
    EXPECT_TRUE(std::regex_match(Captured::Read(cap.err), std::regex(std::string(kStamp) + "error 2\n")));
    EXPECT_EQ(VNCmdOutf(nullptr, "x"), -2);
}

// The stream is null from the start, so each call has to reach the file by its path. The second
// must append, or "one" would be lost.
TEST(VNCmdPrinters, ClosedStreamFallsBackToItsPath) {
    testsupport::TempDir dir;
    VNCmdControl c{};
    const std::string path = dir.file("late.txt");
    std::snprintf(c.outPath, sizeof c.outPath, "%s", path.c_str());
    VNCmdOutf(&c, "one\n");
    VNCmdOutf(&c, "two\n");
    EXPECT_EQ(testsupport::ReadFile(path), "one\ntwo\n");
}

TEST(VNCmdPrinters, AlignedLinesAndDumps) {
    Captured cap;
    VNCmdControl c{};
    c.pOutStream = cap.out;
    VNCmdOutNVLinef(&c, "Name:", 8, "%s\n", "v");
    // A label of 70 is cut to 62 characters and one blank follows, so the value starts after
    // column 63 even though a width of 100 was asked for.
    VNCmdOutNVLinef(&c, std::string(70, 'L').c_str(), 100, "%d\n", 7);
    // The bytes look like conversions but must be printed as data. Blanks fill the rest of the hex
    // area, which keeps the text column in place on a short row.
    EXPECT_EQ(VNCmdDumpBufOutf(&c, "%n%s", 4), SM_STATUS_SUCCESS);
    EXPECT_EQ(Captured::Read(cap.out), "Name:   v\n" + std::string(62, 'L') + " 7\n" +
                                           "00000000  25 6E 25 73" + std::string(39, ' ') + "|%n%s|\n");
}

// ---- the run ----

TEST(VNCmdModule, SortsTheTableAndDispatchesByExactName) {
    ASSERT_EQ(VNCmdModuleAttach(), TRUE);
    s32 count = 0;
    CDTEntry* t = NVPCmdGetCDT(&count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(t[0].pCmdName, "alpha");
    EXPECT_STREQ(t[1].pCmdName, "hello");
    EXPECT_STREQ(t[2].pCmdName, "zeta");
    testsupport::TempDir dir;
    const std::string out = dir.file("out.txt");
    // Command names are matched with case, unlike parameter names, so Alpha does not reach alpha.
    Args a{"./bin/unittool", "command=Alpha", "-outc", out};
    VNCmdControl c{};
    c.pProgramName = a.argv()[0];
    EXPECT_EQ(ModuleRunCmdLine(&c, a.argc(), a.argv()), SM_STATUS_BAD_PARAMETER);
    // Searching backwards from position 0 can match at the start alone, so this checks a prefix
    // and leaves the option list after it open. The usage names the program without its directory.
    EXPECT_EQ(testsupport::ReadFile(out).rfind("Error! command Alpha not found\n\nunittool - unit test module, version 1.0\n"
                                               "Usage: unittool command=COMMAND [PARAMETERS...] [OPTIONS...]\n\nOPTIONS:\n",
                                               0),
              0u);
    VNCmdModuleDetach();
}

TEST(VNCmdModule, SignalsMarkTheModuleExitingAndReleaseWaiters) {
    ASSERT_EQ(VNCmdModuleAttach(), TRUE);
    // Attaching clears the exiting mark that an earlier detach in the same process leaves set.
    EXPECT_EQ(VNCmdIsModuleExiting(), FALSE);
    std::thread waiter([] { VNCmdModExitListenerWait(); });
    // Gives the thread time to be waiting when the signal comes; it is no guarantee.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    raise(SIGINT);  // handled: the process goes on
    waiter.join();
    EXPECT_EQ(VNCmdIsModuleExiting(), TRUE);
    const auto t0 = std::chrono::steady_clock::now();
    // Once the module is exiting a pause has to return at once, whatever length is asked for.
    VNCmdModExitListenerPause(10000);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    raise(SIGTERM);  // a second signal changes nothing
    EXPECT_EQ(VNCmdIsModuleExiting(), TRUE);
    VNCmdModuleDetach();
}

// One signal has to wake all four threads; waking a single one would leave a join hanging. The
// joins come before the detach, so it is the signal that releases them.
TEST(VNCmdModule, EveryWaiterIsReleased) {
    ASSERT_EQ(VNCmdModuleAttach(), TRUE);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) waiters.emplace_back([] { VNCmdModExitListenerWait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    raise(SIGTERM);
    for (auto& w : waiters) w.join();
    VNCmdModuleDetach();
    // The exiting mark outlasts the detach.
    EXPECT_EQ(VNCmdIsModuleExiting(), TRUE);
}

TEST(VNCmdModule, DetachReleasesWaiters) {
    ASSERT_EQ(VNCmdModuleAttach(), TRUE);
    std::thread waiter([] { VNCmdModExitListenerWait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No signal is raised here, and the detach comes before the join: it is the one thing that can
    // let the waiter go.
    VNCmdModuleDetach();
    waiter.join();
    EXPECT_EQ(VNCmdIsModuleExiting(), TRUE);
}

}  // namespace
