// End to end: vantest's data-accessor and library-loading commands as an
// administrator runs them, against the stand-in libplatsvc, libvanda and
// the plug-ins of build/lib/plugins, with a fresh simulation state per test.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.hpp"
#include "proc.hpp"
#include "requestlog.hpp"
#include "vantest_fixture.hpp"

using testsupport::RunResult;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts matches that do not overlap: "aa" is found once in "aaa". The part must not be empty,
// because the search would then stay at the same place and not end.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The directory of the plug-ins, kept below the main libraries, so a test has to name it through
// libpath or copy a file out of it.
std::string PluginDir() { return testsupport::LibDir() + "/plugins"; }

// The base fixture supplies the state directory and the helpers that start vantest and kivctl. The
// commands run in that directory, so a file placed with Write is found under its bare name, and
// one they leave behind is read back with File. What was sent to the data accessor is checked
// through the request log.
class VantestDA : public vantortest::VantestTest {
protected:
    void Write(const std::string& name, const std::string& text) const {
        testsupport::WriteFile(state_.file(name), text);
    }
    std::string File(const std::string& name) const { return vantortest::ReadOrNone(state_.file(name)); }
    // The service library where the Vantor keeps it under PLATSVC_ROOT.
    void PlaceServiceLibrary(const std::string& name) const {
        const fs::path dir = state_.path() + "/root/opt/lumaret/vantor/lib/lumaret";
        fs::create_directories(dir);
        // copy_file refuses to overwrite and throws, so each library can be placed once per test.
        fs::copy_file(PluginDir() + "/lib" + name + ".so", dir / ("lib" + name + ".so"));
    }
};

// ---- datest ----

TEST_F(VantestDA, DatestBindsThePluginAndWritesTheFirstResultOnce) {
    const RunResult r = Run({"command=datest", "daname=Kelda", "libpath=" + PluginDir(), "luacmd=getsummary",
                             "numiterate=2", "daoutpfn=o.xml", "details=true"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Times vary from run to run, so their digits are matched by pattern while the three lines and
    // their order are fixed.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("LowResponseTime: [0-9.]+ secs\nHighResponseTime: [0-9.]+ secs\n"
                                                    "Status: 0\n")))
        << r.out;
    const std::string xml = File("o.xml");
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelda>", 0), 0u) << xml;
    // Two iterations were asked for, so a single root element shows that the second result was not
    // written.
    EXPECT_EQ(Count(xml, "<kelda>"), 1u);
    EXPECT_TRUE(xml.ends_with("</kelda>\n"));
    // The plug-in saw every parameter word and the two identity words last.
    EXPECT_TRUE(Has(xml, "<nvp>details=true</nvp><nvp>luausrinfo=vantestuser</nvp><nvp>luausrmask=7</nvp></kelda>"));

    // Appending, and verbose 3 shows the request words.
    Write("a.xml", "before\n");
    // daoutpfna appends where daoutpfn writes a file of its own. The lower-case name binds the
    // same plug-in as "Kelda" above.
    const RunResult a = Run({"command=datest", "daname=kelda", "libpath=" + PluginDir(), "luacmd=x", "daoutpfna=a.xml",
                             "verbose=3"});
    EXPECT_EQ(a.status, 0);
    // Five words follow the command and two identity words are added, which makes seven. Counting
    // from 0, the first identity word is at index 5.
    EXPECT_TRUE(Has(a.out, "DATest: numNVP: 7\n"));
    EXPECT_TRUE(Has(a.out, "DATest: ppCmdArgv[5] luausrinfo=vantestuser\n"));
    EXPECT_EQ(File("a.xml").rfind("before\n<?xml", 0), 0u);

    // Without an output file the result goes to the output stream.
    const RunResult s = Run({"command=datest", "daname=kelda", "libpath=" + PluginDir(), "luacmd=x"});
    EXPECT_TRUE(Has(s.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelda><nvp>"));
}

TEST_F(VantestDA, DatestRefusals) {
    const RunResult nofree = Run({"command=datest", "daname=Kelda", "libpath=" + PluginDir() + "/variants/no-freeData",
                                  "luacmd=getsummary"});
    EXPECT_EQ(nofree.status, 255);
    // The report is not reached: the refusal comes before any timing or status is printed.
    EXPECT_FALSE(Has(nofree.out, "Status:"));
    const RunResult none = Run({"command=datest", "daname=nosuchda", "luacmd=getsummary"});
    EXPECT_EQ(none.status, 255);
    const RunResult nocmd = Run({"command=datest", "daname=Kelda", "libpath=" + PluginDir()});
    // Without a luacmd there is nothing to send, so this is a parameter error with help and status
    // 15, not the 255 of a plug-in that fails to bind.
    EXPECT_EQ(nocmd.status, 15);
    EXPECT_TRUE(Has(nocmd.out, "Command (CMD) driven Data Accessor (DA) tester"));
    EXPECT_TRUE(Has(nocmd.out, "[NVP]*=???"));
    // 65 threads are refused as a failure to create a thread, with status 255 instead of the
    // parameter status 15.
    const RunResult toomany = Run({"command=datest", "daname=Kelda", "libpath=" + PluginDir(), "luacmd=x",
                                   "numthreads=65"});
    EXPECT_TRUE(Has(toomany.err, "Failed to create thread\n"));
    EXPECT_EQ(toomany.status, 255);
}

TEST_F(VantestDA, DatestFailsWhenItsResultFileDoesNotOpen) {
    // The directory "nonexist" is not created by the command, so opening the file must fail
    // although the plug-in itself answers.
    const RunResult r = Run({"command=datest", "daname=Kelda", "libpath=" + PluginDir(), "luacmd=getsummary",
                             "daoutpfn=" + state_.path() + "/nonexist/o.xml"});
    EXPECT_TRUE(Has(r.out, "failed to open file: " + state_.path() + "/nonexist/o.xml\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nStatus: -1\n")) << r.out;
    // The internal -1 keeps its low eight bits as the exit status, which is 255.
    EXPECT_EQ(r.status, 255);
}

TEST_F(VantestDA, DatestAnyFailedThreadFailsTheCommandAfterEveryThreadEnded) {
    // The first call fails; the other threads, slower, succeed later.
    const RunResult r = Run({"command=datest", "daname=Kelda", "libpath=" + PluginDir(), "luacmd=x", "numthreads=3",
                             "keldafailcall=1", "keldasleepms=300"});
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_TRUE(Has(r.out, "DATest: failed iteration: 0 id: "));
    // Each of the three threads reports its end, the failed one included, so the command did not
    // leave at the first error.
    EXPECT_EQ(Count(r.out, "DATestThread: exit thread: "), 3u);
    EXPECT_EQ(Count(r.out, " status: 0\n"), 2u);
    // Must hold before the comparison below, since npos is larger than any position and would pass
    // it.
    const size_t times = r.out.find("LowResponseTime: ");
    ASSERT_NE(times, std::string::npos);
    EXPECT_GT(times, r.out.rfind("DATestThread: exit thread: "));  // printed after the join
    EXPECT_TRUE(Has(r.out, "\nStatus: -1\n"));

    // Every call failing: the lowest time stays at its start value (the
    // largest s64), divided by 1000.
    const RunResult all = Run({"command=datest", "daname=Kelda", "libpath=" + PluginDir(), "luacmd=x",
                               "keldafailcall=1"});
    // The largest s64 divided by 1000 is 9223372036854775.807. Doubles of that size are two apart,
    // so it prints as ...776. The highest time stays at 0 because no call succeeded.
    EXPECT_TRUE(Has(all.out, "LowResponseTime: 9223372036854776.000000 secs\nHighResponseTime: 0.000000 secs\n"
                             "Status: -1\n"))
        << all.out;
    EXPECT_EQ(all.status, 255);
}

// ---- daconftest ----

const char kThreeGets[] =
    "[GLOBALS]\nONS=Root/MainSystemChassis/ChassisProps1Obj\n"
    "[a_count]\ntype=get\ndesc=Object count\nnvpcmd=luacmd=getobject ons=${ONS}\nnvpresult=ObjCount=1\n"
    "resultdesc=count: %s\n"
    "[b_machine]\ntype=get\ndesc=Machine ID\nnvpcmd=luacmd=getobject ons=${ONS}\nnvpresult=machineID\n"
    "[c_missing]\ntype=get\ndesc=Missing element\nnvpcmd=luacmd=getobject\nnvpresult=NoSuchElement\n";

TEST_F(VantestDA, DaconftestWithoutItsMasterFile) {
    const RunResult r = Run({"command=daconftest"});
    EXPECT_TRUE(Has(r.err, "Failed to access file: ./daconf.ini\n")) << r.err;
    // The status 271 is cut to eight bits, 271 - 256 = 15. The error log below keeps the full
    // value.
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(File("daconf.err"), "smstatus=271\nnumfail=0\n");
}

TEST_F(VantestDA, DaconftestThreeGetTestsOneFailing) {
    Write("daconf.ini", kThreeGets);
    // Old content makes it visible that a failing run replaces the log and does not append to it.
    Write("daconf.err", "old\n");
    const RunResult r = Run({"command=daconftest", "nosyscheck=true"});
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Using system ID: 0x0145\n"));
    // The expected text ObjCount=1 matches, and the value after the equals sign takes the place of
    // %s in resultdesc.
    EXPECT_TRUE(Has(r.out, "Object count: count: 1....")) << r.out;
    // This test has no resultdesc and names no expected value, so the value found is printed as it
    // is.
    EXPECT_TRUE(Has(r.out, "Machine ID: 0x0145....."));
    EXPECT_TRUE(Has(r.out, "Missing element: failed to validate XML with NoSuchElement....."));
    // One failure in three tests is 33.33 percent.
    EXPECT_TRUE(Has(r.out, "\nNumber of tests:         3\nNumber of warnings:      0\nNumber of failures:      1\n"
                           "Failure Rate:            33.33 %\n"));
    EXPECT_EQ(Count(r.out, "[  OK  ]"), 2u);
    EXPECT_EQ(Count(r.out, "[FAILED]"), 1u);
    // smstatus is the run's own result, -1 here, and numfail the number of tests that failed. A
    // run that ends before any test has numfail=0.
    EXPECT_EQ(File("daconf.err"), "smstatus=-1\nnumfail=1\n");
    // Each request carries vanitestuser first.
    const auto sent = vantortest::Logged(state_.path(), "vanda_sendCmd");
    ASSERT_EQ(sent.size(), 4u);  // the system ID, then one per test
    // The command is split at its spaces into separate words, and ${ONS} has been replaced by the
    // value from the GLOBALS section.
    EXPECT_TRUE(Has(sent[1], "\"word0\":\"luausrinfo=vanitestuser\",\"word1\":\"luausrmask=7\","
                             "\"word2\":\"luacmd=getobject\",\"word3\":\"ons=Root/MainSystemChassis/ChassisProps1Obj\""))
        << sent[1];

    // Filters, failonly, titleid and the listing.
    const RunResult f = Run({"command=daconftest", "nosyscheck=true", "failonly=TRUE"});
    // With failonly the line starts with the section name, not the description, and passing tests
    // are not shown.
    EXPECT_TRUE(Has(f.out, "c_missing=FAILURE\n"));
    EXPECT_FALSE(Has(f.out, "[  OK  ]"));
    // The filter takes a comma-separated list and compares it with the descriptions. titleid
    // switches the printed title to the section name, and the failing test is left out, so the run
    // succeeds.
    const RunResult n = Run({"command=daconftest", "nosyscheck=true", "namefilter=Machine ID,Object count", "titleid=true"});
    EXPECT_EQ(n.status, 0) << n.out;
    EXPECT_TRUE(Has(n.out, "b_machine: 0x0145"));
    EXPECT_TRUE(Has(n.out, "Number of tests:         2\n"));
    // A run that succeeds leaves the log of the run before it alone, and
    // the log a user names.
    EXPECT_EQ(File("daconf.err"), "smstatus=-1\nnumfail=1\n");
    Write("mine.log", "mine\n");
    // Naming a log does not make a successful run write one.
    const RunResult named = Run({"command=daconftest", "nosyscheck=true", "namefilter=Machine ID",
                                 "errorlogpfn=mine.log"});
    EXPECT_EQ(named.status, 0) << named.out << named.err;
    EXPECT_EQ(File("mine.log"), "mine\n");
    const RunResult t = Run({"command=daconftest", "nosyscheck=true", "typefilter=2"});
    // Filtering out every test counts as a failure, so a mistyped filter cannot pass for a good
    // run.
    EXPECT_TRUE(Has(t.err, "No test executed, please check parameters or see help (-?)\n"));
    EXPECT_EQ(t.status, 255);
    const RunResult l = Run({"command=daconftest", "nosyscheck=true", "listonly=true", "verbose=true"});
    EXPECT_EQ(l.status, 0);
    // Verbose adds the command line to each listed test, with the variables already replaced.
    EXPECT_TRUE(Has(l.out, "List of available built-in tests:\n\na_count                             Object count\n"
                           "NVPCommand: luacmd=getobject ons=Root/MainSystemChassis/ChassisProps1Obj\n"))
        << l.out;
    EXPECT_TRUE(Has(l.out, "\nNumber of test cases:   3\n"));
}

TEST_F(VantestDA, DaconftestFailOKSystemFileAndIncludes) {
    // Machine 254 names its system by systemIDExt; the system file includes
    // a file that includes it back.
    Kivctl({"vantor", "vanda", "set", "machineID", "254"});
    // The system ID chooses the system file: 0x0123 leads to dac0123h.ini.
    Kivctl({"vantor", "vanda", "set", "systemIDExt", "0x0123"});
    // A variable defined by itself must not expand without end. Its text is left in place, as the
    // check on "Self ref ${A}" shows.
    Write("daconf.ini", "[GLOBALS]\nA=${A}\n[m]\ntype=get\ndesc=Self ref ${A}\nnvpcmd=luacmd=getobject ons=${A}\n");
    Write("dac0123h.ini", "[INCLUDE]\ninc.ini=true\n[FAILOKLIST]\nw=true\n");
    // This file includes both files that lead to it, so the run ends only if a file already read
    // is not followed again.
    Write("inc.ini", "[INCLUDE]\ndac0123h.ini=true\ndaconf.ini=true\n"
                     "[w]\ntype=get\ndesc=Expected to fail\nnvpcmd=luacmd=getobject\nnvpresult=Nothing\n");
    const RunResult r = Run({"command=daconftest"});
    EXPECT_TRUE(Has(r.out, "Using system ID: 0x0123\n")) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Expected to fail: failed to validate XML with Nothing"));
    EXPECT_TRUE(Has(r.out, "[ WARN ]"));
    EXPECT_TRUE(Has(r.out, "Self ref ${A}: 1......")) << r.out;
    // The test w fails but is in FAILOKLIST, so it counts as a warning and the exit status stays
    // 0.
    EXPECT_TRUE(Has(r.out, "Number of warnings:      1\nNumber of failures:      0\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Warnings alone do not make a run fail, so no error log is written.
    EXPECT_EQ(File("daconf.err"), "<none>");

    // No system file: a warning, and the master's tests run.
    fs::remove(state_.file("dac0123h.ini"));
    const RunResult w = Run({"command=daconftest"});
    // The missing system file takes its failing test w along, and the run goes on with the master
    // file alone.
    EXPECT_TRUE(Has(w.err, "Failed to access file: ./dac0123h.ini\nWarning: no system configuration file found, ignoring\n"))
        << w.err;
    EXPECT_EQ(w.status, 0);
}

TEST_F(VantestDA, DaconftestSetTestsSendDifferentValuesAndVerify) {
    // In a set test, setvalue is the word sent with the new value, nvpcmdverify is the request
    // that reads it back, and nvpresult is what the answer must hold. %u stands for the chosen
    // value in both.
    Write("daconf.ini",
          "[s1]\ntype=set\ndesc=First set\nnvpcmd=luacmd=setobject\nsetvalue=Threshold=%u\n"
          "nvpcmdverify=luacmd=getobject\nnvpresult=Threshold=%u\nresultdesc=kept %s\n"
          "[s2]\ntype=set\ndesc=Second set\nnvpcmd=luacmd=setobject\nsetvalue=Threshold=%u\n"
          "nvpcmdverify=luacmd=getobject\nnvpresult=Threshold=%u\n");
    const RunResult r = Run({"command=daconftest", "nosyscheck=true"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "[  OK  ]"), 2u);
    EXPECT_TRUE(Has(r.out, "First set: kept "));
    std::vector<std::string> values;
    for (const std::string& line : vantortest::Logged(state_.path(), "vanda_sendCmd")) {
        std::smatch m;
        // The pattern needs a number after the name, so it picks out the set requests; two matches
        // mean one per test.
        if (std::regex_search(line, m, std::regex("\"Threshold=([0-9]+)\""))) values.push_back(m[1]);
    }
    ASSERT_EQ(values.size(), 2u);
    // If both tests sent the same value, the second could pass on what the first had left behind.
    EXPECT_NE(values[0], values[1]);

    // A refused set: its SMStatus is shown, the verify request never goes.
    Kivctl({"vantor", "vanda", "set", "SMStatus", "5"});
    const RunResult bad = Run({"command=daconftest", "nosyscheck=true", "namefilter=Second set"});
    // The status in the answer is reported in place of the value, and the test fails even though
    // the accessor did reply.
    EXPECT_TRUE(Has(bad.out, "Second set: failed XML SMStatus 5")) << bad.out;
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(File("daconf.err"), "smstatus=-1\nnumfail=1\n");
}

TEST_F(VantestDA, DaconftestRefusesRequestsOverEighteenWordsAndPrintfTemplates) {
    std::string words;
    // Seventeen words and the two identity words make 19, one over the limit of eighteen. The
    // leading space is dropped with substr(1) wherever the text is used.
    for (int i = 1; i <= 17; ++i) words += " w" + std::to_string(i) + "=1";
    Write("daconf.ini", "[big]\ntype=get\ndesc=d\nnvpcmd=" + words.substr(1) + "\n");
    RunResult r = Run({"command=daconftest", "nosyscheck=true"});
    EXPECT_TRUE(Has(r.err, "Error section: big, invalid format: " + words.substr(1) + "\n")) << r.err;
    EXPECT_EQ(r.status, 8);  // 264
    // The run stops at the bad section before testing, so numfail stays 0 although the status is a
    // failure.
    EXPECT_EQ(File("daconf.err"), "smstatus=264\nnumfail=0\n");

    // The template goes through printf-style formatting with one value, so a second %s would have
    // no argument and %n would write to memory.
    Write("daconf.ini", "[fmt]\ntype=get\ndesc=d\nnvpcmd=luacmd=x\nresultdesc=%s%s%n\n");
    r = Run({"command=daconftest", "nosyscheck=true"});
    EXPECT_TRUE(Has(r.err, "Error section: fmt, invalid format: %s%s%n\n")) << r.err;
    EXPECT_EQ(r.status, 8);
    // Two runs with one system ID request each: the templates are checked before any test request
    // is sent.
    EXPECT_EQ(vantortest::Logged(state_.path(), "vanda_sendCmd").size(), 2u);  // only the system IDs
}

TEST_F(VantestDA, DaconftestWithoutTheDataAccessorOrItsAnswer) {
    Write("daconf.ini", kThreeGets);
    Kivctl({"fault", "add", "vanda_sendCmd", "noreply"});
    RunResult r = Run({"command=daconftest", "nosyscheck=true", "verbose=true"});
    // Both messages are expected, one after the other, and they differ only in the case of "ID".
    EXPECT_TRUE(Has(r.err, "Failed to get system id\nFailed to get system ID\n")) << r.err;
    EXPECT_EQ(r.status, 255);
    // The plug-in directory lacks libvanda, so this run fails while loading, before the accessor
    // can be asked anything.
    r = Run({"command=daconftest", "libpath=" + PluginDir()});  // no libvanda there
    EXPECT_TRUE(Has(r.out, "Please wait while loading Data Accessor...\n"));
    EXPECT_EQ(r.status, 255);
    Kivctl({"vantor", "dm", "ready", "0"});
    r = Run({"command=daconftest"});
    // A data manager that is not ready has its own status, apart from the 255 of an accessor that
    // fails.
    EXPECT_EQ(r.status, 3);
}

// Whatever ends a run with a failure, the error log is that run's own.
TEST_F(VantestDA, DaconftestLeavesTheErrorLogOfEveryFailedRun) {
    RunResult r = Run({"command=daconftest"});
    EXPECT_EQ(File("daconf.err"), "smstatus=271\nnumfail=0\n");
    r = Run({"command=daconftest", "bogus=1"});
    EXPECT_EQ(r.status, 15);
    // The bad parameter leaves the same text as the run before, so this check alone cannot tell a
    // new log from an old one. The next step therefore plants different content first.
    EXPECT_EQ(File("daconf.err"), "smstatus=271\nnumfail=0\n");
    testsupport::WriteFile(state_.path() + "/daconf.err", "smstatus=-1\nnumfail=1\n");
    r = Run({"command=daconftest", "listonly=maybe"});
    EXPECT_EQ(r.status, 15);
    // The planted content is gone, which proves that a refused parameter writes the log anew.
    EXPECT_EQ(File("daconf.err"), "smstatus=271\nnumfail=0\n");
    Kivctl({"vantor", "dm", "ready", "0"});
    r = Run({"command=daconftest"});
    EXPECT_EQ(r.status, 3);
    // The status differs from the one before, so the log belongs to this run.
    EXPECT_EQ(File("daconf.err"), "smstatus=3\nnumfail=0\n");
    // Help runs nothing: the log stays as it was.
    r = Run({"command=daconftest", "-?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(File("daconf.err"), "smstatus=3\nnumfail=0\n");
}

TEST_F(VantestDA, KivctlVandaArea) {
    Kivctl({"vantor", "vanda", "set", "Custom.Name", "some text"});
    const RunResult shown = Kivctl({"vantor", "vanda"});
    // A name set by the user is listed beside the values that exist from the start, and its spaces
    // are kept.
    EXPECT_TRUE(Has(shown.out, "Custom.Name = some text\n"));
    EXPECT_TRUE(Has(shown.out, "machineID = 0x0145\n"));
    // The rows try a refused name, markup characters in the name and in the value, a missing
    // value, and a line break. The base helper's last argument is the exit status to expect, 2.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"set", "vary", "1"}, {"set", "a<b", "1"}, {"set", "k", "<x>"}, {"set", "k"}, {"set", "k", "a\nb"}})
        Kivctl([&] {
            // The two leading words are put before each row inside the lambda, which is called on
            // the spot to yield the full argument list.
            std::vector<std::string> a{"vantor", "vanda"};
            a.insert(a.end(), bad.begin(), bad.end());
            return a;
        }(), 2);
}

// ---- library loading ----

TEST_F(VantestDA, SuptlibtestDefaultsAndAnotherLibrary) {
    const RunResult r = Run({"command=suptlibtest"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "Testing SMLibLoad for libPathFileName: libplatsvc.so....."));
    // The step text is longer than its column and is cut off, which is why the expected string
    // ends in the middle of a word.
    EXPECT_TRUE(Has(r.out, "Testing SMLibLinkToExportFN for symbol: SMLibLoad in libPathFileNa"));
    EXPECT_TRUE(Has(r.out, "Testing SMLibUnLinkFromExportFN for symbol: SMLibLoad"));
    // The text and its dots fill 69 columns before the mark: 20 characters here and 49 dots.
    EXPECT_TRUE(r.out.ends_with("Overall Test Status:" + std::string(49, '.') + "[  OK  ]\n")) << r.out;

    const RunResult other = Run({"command=suptlibtest", "libPathFileName=" + PluginDir() + "/libflibtest.so"});
    EXPECT_EQ(other.status, 0);
    // The default symbol belongs to the default library. For another library with no symbolName,
    // the linking steps are left out and three marks remain.
    EXPECT_FALSE(Has(other.out, "SMLibLinkToExportFN"));
    EXPECT_EQ(Count(other.out, "[  OK  ]"), 3u);
    const RunResult missing = Run({"command=suptlibtest", "libPathFileName=" + PluginDir() + "/libflibtest.so",
                                   "symbolName=nosuch"});
    EXPECT_EQ(missing.status, 255);
    // The last line is the overall status, so one missing symbol is enough to fail the whole run.
    EXPECT_TRUE(missing.out.ends_with("[FAILED]\n"));
    const RunResult noload = Run({"command=suptlibtest", "libPathFileName=/nonexistent/lib.so"});
    EXPECT_EQ(noload.status, 255);
    EXPECT_EQ(Count(noload.out, "[FAILED]"), 2u);
}

TEST_F(VantestDA, SuptflibtestLoadsByTagAndSurvivesAFault) {
    const std::string lib = "librarypfn=" + PluginDir() + "/libflibtest.so";
    const RunResult ok = Run({"command=suptflibtest", lib, "symbolname=flibtest_noop"});
    EXPECT_EQ(ok.status, 0) << ok.out;
    // Six of the steps are looked for by name, each padded to 69 columns as in the other library
    // test. Their order is not checked.
    for (const char* step : {"Try3: executing", "Try3: unloading", "Try2: executing", "Try2: unloading",
                             "Try1: executing", "Try1: unloading"})
        EXPECT_TRUE(Has(ok.out, std::string(step) + std::string(69 - std::strlen(step), '.') + "[  OK  ]\n")) << step;
    // Nine marks in all, so three steps succeed besides the six named above.
    EXPECT_EQ(Count(ok.out, "[  OK  ]"), 9u);

    const RunResult autoUnload = Run({"command=suptflibtest", lib, "symbolname=flibtest_noop", "suptautounload=TRUE"});
    EXPECT_EQ(autoUnload.status, 0);
    // With automatic unloading the explicit unload is skipped for the third try, while the second
    // still has its own.
    EXPECT_TRUE(Has(autoUnload.out, "Try3: unload skipped! SUPT is expected to autounload...."));
    EXPECT_TRUE(Has(autoUnload.out, "Try2: unloading"));

    const RunResult missing = Run({"command=suptflibtest", lib, "symbolname=nosuch"});
    EXPECT_EQ(missing.status, 255);
    // After the symbol is not found, the library is still unloaded, and the later tries are not
    // started.
    EXPECT_TRUE(Has(missing.out, "[FAILED]\nTry1: unloading"));
    EXPECT_FALSE(Has(missing.out, "Try2:"));

    const RunResult fault = Run({"command=suptflibtest", lib, "symbolname=flibtest_fault"});
    // Any non-zero status will do, since the handler ends the program through a signal. The exact
    // evidence is in the two streams below.
    EXPECT_NE(fault.status, 0);
    // "Try3: executing" has 15 characters, so 54 dots fill the 69 columns. The line is completed
    // even though the called function faulted.
    EXPECT_TRUE(Has(fault.out, "Try3: executing" + std::string(54, '.') + "[FAILED]\n")) << fault.out;
    EXPECT_EQ(fault.err, "FLibTestSignalHandler: error: SIGSEGV, rethrowing SIGINT\n");
    EXPECT_FALSE(Has(fault.out, "Try2: executing"));

    // Leaving out the symbol name is a parameter error, not a failed test.
    EXPECT_EQ(Run({"command=suptflibtest", lib}).status, 15);
}

TEST_F(VantestDA, SvclibtestLoadsWhatItFindsAndUnloadsOnInterrupt) {
    // One library is enough: the others the command looks for are reported as failing to load, and
    // it carries on with what it found.
    PlaceServiceLibrary("vansvc_eventmgr");
    // Run waits for the program to end, but this command waits for a signal, so the test needs a
    // child it can watch and interrupt.
    vantortest::Child child(Argv({"command=svclibtest"}), Env());
    // The prompt comes after loading, so waiting for it keeps the interrupt from arriving while
    // libraries are still being attached.
    ASSERT_TRUE(child.WaitForOutput("Press Ctrl-C to unload service libraries and terminate...\n\n", 10s));
    child.Signal(SIGINT);
    const RunResult r = child.Finish(10s);
    // The interrupt is the normal way to end the command, so the exit status is 0 and not one that
    // tells of a signal.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Loading service library: vansvc_eventmgr\nPathFileName: " + state_.path() +
                               "/root/opt/lumaret/vantor/lib/lumaret/libvansvc_eventmgr.so\n"
                               "AttachAPIName: VANSVC_EVENTMGR_SMSvcLibAttach\n"
                               "DetachAPIName: VANSVC_EVENTMGR_SMSvcLibDetach\nLoaded service library: vansvc_eventmgr\n"))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("Unloading service library: vansvc_eventmgr\nUnloaded service library: vansvc_eventmgr\n"));
    // The search is case-sensitive, so the "unload" in the prompt does not count.
    EXPECT_EQ(Count(r.out, "Unloading"), 1u);
    EXPECT_TRUE(Has(r.err, "SMLibLoad failed for file: "));
    // One attach and one detach show that the library is released exactly once, not again on the
    // way out.
    EXPECT_EQ(vantortest::Logged(state_.path(), "VANSVC_EVENTMGR_SMSvcLibAttach").size(), 1u);
    EXPECT_EQ(vantortest::Logged(state_.path(), "VANSVC_EVENTMGR_SMSvcLibDetach").size(), 1u);
}

TEST_F(VantestDA, SvclibtestWithNothingToLoad) {
    RunResult r = Run({"command=svclibtest"});
    EXPECT_TRUE(r.err.ends_with("Failed to load any service libraries\n")) << r.err;
    EXPECT_EQ(r.status, 255);
    PlaceServiceLibrary("vansvc_snmp");
    // The library is present and loads, but its attach call fails. That must count as not loaded,
    // so the run ends as if nothing had been found.
    Kivctl({"fault", "add", "VANSVC_SNMP_SMSvcLibAttach", "noreply"});
    r = Run({"command=svclibtest"});
    EXPECT_TRUE(Has(r.err, "Attach API failed for service library: vansvc_snmp\nFailed to load any service libraries\n"))
        << r.err;
    EXPECT_EQ(r.status, 255);
}

// Asking for help keeps the commands from doing any work, so they can all be tried without
// plug-ins or configuration files.
TEST_F(VantestDA, NoCommandIsAPlaceholder) {
    for (const char* name : {"datest", "daconftest", "suptlibtest", "suptflibtest", "svclibtest"}) {
        const RunResult r = Run({std::string("command=") + name, "-?"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_FALSE(Has(r.err + r.out, "is not available in this build")) << name;
    }
}

}  // namespace
