// End to end: vantest as an administrator runs it, against the stand-in
// libplatsvc, libinstlayer and libvanda, with a fresh simulation state per
// test.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.hpp"
#include "proc.hpp"
#include "requestlog.hpp"

using testsupport::RunResult;
namespace fs = std::filesystem;

namespace {

// ROOT with the chassis and a populator's object under it; a redundancy
// record (type 2) and a branch under the chassis.
const char kTree[] =
    "# OID TYPE PARENTS BODY [KEY=VALUE...]\n"
    "1 0x01 - -\n"
    "2 0x11 1 -\n"
    "3 0x02 2 04000200180000005445585400 alias=redpop\n"
    "5 0x20 2 - status=4 flags=3 refresh=5\n"
    "6 0x21 5 -\n"
    "0x01000004 0x30 1 53444F421C00000001000000070008000400000018000000" "2A000000 alias=sdopop\n";

// GoogleTest builds a new fixture object for each test, so no state passes from one test to the
// next. Within a test, Kivctl and Run share state_ through KIVSIM_STATE: what Kivctl sets up stays
// for the Run calls after it, so the order of these calls matters.
class Vantest : public ::testing::Test {
protected:
    // libDir becomes the loader's search path, so a test can choose which libraries vantest finds.
    std::map<std::string, std::string> Env(const std::string& libDir) const {
        return {{"LD_LIBRARY_PATH", libDir}, {"KIVSIM_STATE", state_.path()}, {"PLATSVC_ROOT", state_.path() + "/root"}};
    }
    // The working directory is the state directory, so a relative path that vantest opens falls
    // inside the test's own directory.
    RunResult Run(const std::vector<std::string>& args, const std::string& libDir = testsupport::LibDir()) const {
        std::vector<std::string> argv{testsupport::BinPath("vantest")};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.env = Env(libDir);
        o.cwd = state_.path();
        return testsupport::Run(argv, o);
    }
    // Uses the full library directory even when a test gives Run a reduced one. The status check
    // is an EXPECT, so a failed kivctl marks the test as failed but the test goes on. The return
    // value is raw stdout, with its newline, hence comparisons such as "4\n".
    std::string Kivctl(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{testsupport::BinPath("kivctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.env = Env(testsupport::LibDir());
        const RunResult r = testsupport::Run(argv, o);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // The file has to be written first, as kivctl is given only its path. Tests that skip this
    // call work on the objects a new state already has; OID 1 and OID 2 are among them.
    void LoadTree() const {
        testsupport::WriteFile(state_.file("tree.txt"), kTree);
        Kivctl({"vantor", "dm", "load", state_.file("tree.txt")});
    }
    std::string File(const std::string& name) const { return state_.file(name); }

    testsupport::TempDir state_;
};

// ---- the table ----

TEST_F(Vantest, CommandListAndPlaceholders) {
    const RunResult r = Run({"command=?"});
    EXPECT_EQ(r.status, 0);
    const auto names = vantortest::ListedCommands(r.out);
    // An ASSERT, because front() and back() on an empty vector are undefined behaviour.
    ASSERT_EQ(names.size(), 47u);
    EXPECT_EQ(names.front(), "daconftest");
    EXPECT_EQ(names.back(), "sysdebugset");
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the listing free.
    EXPECT_EQ(r.out.rfind("vantest - Vantor test utility, version 7.1.0\n", 0), 0u);

    const RunResult d = Run({"command=dirlist", "startdir=/var"});
    EXPECT_EQ(d.err, "CMDDirList: not implemented yet\n");
    // The parent sees just the low eight bits of an exit value, so an exit with -1 reads as 255
    // here.
    EXPECT_EQ(d.status, 255);
}

// ---- data-manager requests ----

TEST_F(Vantest, TimingTestWaitsForReadinessAndFetches) {
    Kivctl({"vantor", "dm", "ready", "0"});
    RunResult r = Run({"command=smilgetobjtimingtest", "oid=1", "numreqs=1", "smiltimeout=1000", "smilping=300"});
    EXPECT_EQ(r.err, "Failed to connect to Data Manager, try later\n");
    EXPECT_EQ(r.status, 3);
    // One ask comes before the wait, then three steps of 300 ms fit into the 1000 ms timeout: 1 +
    // 3 = 4.
    EXPECT_EQ(Kivctl({"vantor", "dm", "asks"}), "4\n");

    // Ready after two asks: the wait's second poll finds it.
    Kivctl({"vantor", "dm", "ready", "after", "2"});
    r = Run({"command=smilgetobjtimingtest", "oid=1", "numreqs=0", "smiltimeout=1000", "smilping=100"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The object line appears even with numreqs=0, so this fetch is not one of the counted
    // requests. The size of 16 is that of an object without a body.
    EXPECT_NE(r.out.find("\nOID: 0x00000001 objType: 0x0001 objSize: 16\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Num requests: 0 Elapsed time: 0 sec(s)\n"), std::string::npos);
    // The first ask and the wait's first poll are refused and the second poll succeeds, which
    // makes 3. The four asks of the earlier run are not in the count.
    EXPECT_EQ(Kivctl({"vantor", "dm", "asks"}), "3\n");

    r = Run({"command=smilgetobjtimingtest", "oid=0x2", "numreqs=3"});
    EXPECT_NE(r.out.find("Num requests: 3 "), std::string::npos);
    r = Run({"command=smilgetobjtimingtest", "oid=77", "numreqs=1"});
    // The decimal 77 comes back as hexadecimal 4D. An object that is not found ends with 255, a
    // missing parameter with 15.
    EXPECT_EQ(r.err, "Error! SMILGetObjByOID returned NULL for OID: 0000004D\n");
    EXPECT_EQ(r.status, 255);
    r = Run({"command=smilgetobjtimingtest", "numreqs=1"});
    EXPECT_EQ(r.err, "Error! oid parameter not specified\n");
    EXPECT_EQ(r.status, 15);
}

TEST_F(Vantest, EventListenerPrintsEachEvent) {
    // The events are queued before the listener starts, so one run of 500 ms can collect all five.
    // Without time= an event is stamped with the epoch.
    Kivctl({"vantor", "dm", "event", "13", "0102"});
    Kivctl({"vantor", "dm", "event", "16"});
    Kivctl({"vantor", "dm", "event", "3072", "time=86400", "flags=5"});
    // The body is little-endian: a count of 5, then room for a single four-byte OID. The listener
    // must not read past it, and the expected output is the plain hex dump used for bodies it does
    // not interpret.
    Kivctl({"vantor", "dm", "event", "7", "0500000001000000"});  // a count the body cannot hold
    // The well-formed counterpart: a count of 1 followed by OID 2, which is printed as an object
    // list.
    Kivctl({"vantor", "dm", "event", "8", "0100000002000000"});
    const RunResult r = Run({"command=steventlistener", "listenmsecs=500"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Type: 13 Time: 1970-01-01 00:00:00 Flags: 0x00 Source: DataManager\n"
                         "Data Consumer recieved non-base event body: 00000000  01 02"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Data Consumer recieved DATA_EVENT_DEVICE_ADD\nNone\n"), std::string::npos);
    // 86400 seconds is exactly one day, hence January 2.
    EXPECT_NE(r.out.find("Type: 3072 Time: 1970-01-02 00:00:00 Flags: 0x05 Source: \n"), std::string::npos);
    EXPECT_NE(r.out.find("Type: 7 Time: 1970-01-01 00:00:00 Flags: 0x00 Source: DataManager\n"
                         "Data Consumer recieved non-base event body: 00000000  05 00 00 00 01"),
              std::string::npos);
    EXPECT_NE(r.out.find("Data Consumer recieved DATA_EVENT_DATA_OBJ_DESTROY\nobjCount: 1\n"
                         "objID[0]: 00000002 created by: \n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Command: steventlistener\n500 milliseconds expired, exit listening\n"), std::string::npos);
}

TEST_F(Vantest, EventListenerEndsOnInterrupt) {
    // Run returns only after the process has ended, so a child that can be signalled while it runs
    // is needed. No listenmsecs is given, as the interrupt is what should end the listening.
    vantortest::Child child({testsupport::BinPath("vantest"), "command=steventlistener"}, Env(testsupport::LibDir()));
    // Waiting for this text keeps the signal from arriving during start-up, when SIGINT's default
    // action could still kill the process. If the text never comes, the ASSERT stops the test
    // before it signals.
    ASSERT_TRUE(child.WaitForOutput("listening ... \n\n", std::chrono::seconds(10)));
    child.Signal(SIGINT);
    const RunResult r = child.Finish(std::chrono::seconds(10));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Command: steventlistener\nUser interrupt recieved, exiting.\n"), std::string::npos);
}

TEST_F(Vantest, SegFaultEndsAbruptly) {
    const RunResult r = Run({"command=streqsegfault"});
    // Stdout is normally block-buffered when it is not a terminal, so the last line can be seen
    // here only if it is written out before the abrupt end.
    EXPECT_EQ(r.out, "Getting main chassis object\nGot main chassis object\nGenerating segmentation fault\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.status, 0);
    // By the usual convention a death by signal reads as 128 plus the signal number, 139 for
    // SIGSEGV. A lower value means the process ended with an exit code of its own.
    EXPECT_LT(r.status, 128);
    Kivctl({"vantor", "dm", "ready", "0"});
    // Exit codes for an unready Data Manager differ by command: 17 here, 3 in the timing test.
    EXPECT_EQ(Run({"command=streqsegfault"}).status, 17);
}

TEST_F(Vantest, StressTestWalksTheTree) {
    LoadTree();
    RunResult r = Run({"command=streqstresstest", "numthreads=4", "numiterate=2"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("CMDSTReqStressTest end: success\n"), std::string::npos);

    // One thread's failure is the run's, whatever the others found.
    Kivctl({"fault", "add", "SMILListParentOID", "reply=0100000063000000", "oid=2"});
    // The injected reply is little-endian: a count of 1, then OID 0x63. OID 2 therefore names 99
    // as its parent while OID 1 still lists it as a child, and the walk reports the contradiction.
    r = Run({"command=streqstresstest", "numthreads=3"});
    EXPECT_NE(r.err.find("SMILListParentOID current OID is not a parent of child(0x00000002) of OID(0x00000001)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("CMDSTReqStressTest end: failed\n"), std::string::npos);
    EXPECT_EQ(r.status, 255);

    // A populator's object whose typed ancestry is not ROOT.
    Kivctl({"fault", "add", "SMILListParentOIDByType", "reply=0100000002000000", "oid=0x01000004"});
    // This reply holds one entry, OID 2, which is the chassis, where the check wants OID 1.
    r = Run({"command=streqstresstest", "verbose=true"});
    EXPECT_NE(r.err.find("SMILListParentOIDByType entry(0x00000002) is not ROOT for OID(0x01000004)\n"),
              std::string::npos);
    EXPECT_EQ(r.status, 255);
}

TEST_F(Vantest, DeepTreeEndsTheWalks) {
    std::string tree = "1 0x01 - -\n";
    // Builds a single chain in which each OID is the child of the one before. Counting ROOT as
    // level 1, OID n sits on level n, so OID 65 (0x41) is the first beyond 64 and the chain of 70
    // surely gets there.
    for (int i = 2; i <= 70; ++i) tree += std::to_string(i) + " 0x10 " + std::to_string(i - 1) + " -\n";
    testsupport::WriteFile(File("deep.txt"), tree);
    Kivctl({"vantor", "dm", "load", File("deep.txt")});
    RunResult r = Run({"command=streqstresstest"});
    EXPECT_NE(r.err.find("Error! object tree deeper than 64 levels at OID(0x00000041)\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 255);
    r = Run({"command=oidview"});
    // oidview reports the limit on stdout, the stress test on stderr.
    EXPECT_NE(r.out.find("Error! object tree deeper than 64 levels at OID(0x00000041)\n"), std::string::npos);
    EXPECT_EQ(r.status, 255);
}

// ---- viewers ----

TEST_F(Vantest, OidViewShowsTheTree) {
    LoadTree();
    RunResult r = Run({"command=oidview"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The exact text also fixes the branch drawing. The chassis has a later sibling, so the lines
    // below it keep a bar on the left; OID 5 is the last child of the chassis, so OID 6 gets
    // blanks under it instead.
    EXPECT_EQ(r.out,
              "LEGEND: OID, ObjType, Status, ObjSize, ObjFlags, RefreshInt, PopAlias\n"
              "[ROOT] 0x00000001, 0x0001, OK\n"
              "+---[Main System Chassis] 0x00000002, 0x0011, OK\n"
              "|   +---0x00000003, 0x0002, OK\n"
              "|   `---0x00000005, 0x0020, Critical\n"
              "|       `---0x00000006, 0x0021, OK\n"
              "`---0x01000004, 0x0030, OK\n"
              "Node Count is 6\n");

    // Without getchildren or recurse just the named object is shown, though OID 2 has children in
    // this tree.
    r = Run({"command=oidview", "oid=2"});
    EXPECT_EQ(r.out, "LEGEND: OID, ObjType, Status, ObjSize, ObjFlags, RefreshInt, PopAlias\n"
                     "[Main System Chassis] 0x00000002, 0x0011, OK\nNode Count is 1\n");
    r = Run({"command=oidview", "oid=5", "showheader=true"});
    EXPECT_NE(r.out.find("[] 0x00000005, 0x0020, Critical, 16, 0x03, T02, \n"), std::string::npos) << r.out;
    // The body holds the 16-bit values 4 and 2, then the offset 0x18. That is 24: the 16-byte
    // object header plus the 8 body bytes in front of the text.
    r = Run({"command=oidview", "oid=3", "showbody=true"});
    EXPECT_NE(r.out.find("DataObjRedundancy(Full, 2, TEXT)\n"), std::string::npos) << r.out;
    r = Run({"command=oidview", "oid=0x01000004", "showbody=true"});
    // The size 0x1C is the whole body: 24 bytes up to the value, which is where the field's offset
    // 0x18 points, plus the 4 bytes of the value.
    EXPECT_NE(r.out.find("SDOBinary(count=1, size=28, isarray=false)\n"
                         "  (fid=7, size=4, fmt=0, prv=0, arr=0, type=u32)\n"),
              std::string::npos)
        << r.out;
    r = Run({"command=oidview", "objtype=0x21"});
    EXPECT_NE(r.out.find("[query by type]\n"), std::string::npos);
    EXPECT_NE(r.out.find("0x00000006, 0x0021"), std::string::npos);
    r = Run({"command=oidview", "oid=6", "showparents=true"});
    // Both OID 5 and OID 2 are expected: showparents climbs through the ancestors and does not
    // stop at the direct parent.
    EXPECT_NE(r.out.find("(0x00000005)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(0x00000002)\n"), std::string::npos);

    r = Run({"command=listchildoid", "oid=6"});
    // An object without children is a success with a count of 0. An unknown OID, as with 99 below,
    // gets a NULL list and status 255.
    EXPECT_EQ(r.out, "Parent OID: 0x00000006\nChild objCount: 0\n");
    EXPECT_EQ(r.status, 0);
    // The direct parent of OID 6 is OID 5, of type 0x20. The match is one level higher, so a typed
    // query searches the ancestors.
    r = Run({"command=listparentoid", "oid=6", "objtype=0x11"});
    EXPECT_EQ(r.out, "Child OID: 0x00000006\nParent objType: 0x0011\nParent objCount: 1\nParent OID 1: 0x00000002\n");
    r = Run({"command=listchildoid", "oid=zz"});
    EXPECT_EQ(r.err, "Error! Invalid oid value specified\n");
    EXPECT_EQ(r.status, 15);
    r = Run({"command=listchildoid", "oid=99"});
    EXPECT_EQ(r.out, "Parent OID: 0x00000063\nSMILListChildOID returned NULL\n");
    EXPECT_EQ(r.status, 255);

    // Nothing is displayed without the XML file; the refusal names it.
    r = Run({"command=oidview", "xmlbody=true", "xmloutpfn=" + File("no/such/dir/x.xml")});
    // Empty stdout shows that the output file is opened before anything is displayed.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Failed to open file: " + File("no/such/dir/x.xml") + "\n");
    EXPECT_EQ(r.status, 255);
}

// An object asked for that cannot be fetched fails the command, in every
// display; the object type reads as decimal or hexadecimal, as the OID.
TEST_F(Vantest, UnfetchableObjectsFailAndTypesReadInEitherBase) {
    LoadTree();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"oid=99"},
                                                {"oid=99", "getchildren=true"},
                                                {"oid=99", "recurse=true", "showparents=true"}}) {
        std::vector<std::string> argv{"command=oidview"};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = Run(argv);
        EXPECT_NE(r.out.find("ERR: can't get object from OID(0x63)\n"), std::string::npos) << args.back();
        EXPECT_EQ(r.status, 255) << args.back();
    }
    // 33 and 0x21 are the same number, so the three spellings must give the same answer. The
    // match, OID 6, is a grandchild of OID 2, so the typed child query looks below the direct
    // children.
    for (const std::string type : {"33", "0x21", "0X21"}) {
        RunResult r = Run({"command=listchildoid", "oid=2", "objtype=" + type});
        EXPECT_EQ(r.out, "Parent OID: 0x00000002\nChild objType: 0x0021\nChild objCount: 1\nChild OID 1: 0x00000006\n")
            << type;
        EXPECT_EQ(r.status, 0) << type;
        r = Run({"command=oidview", "objtype=" + type});
        EXPECT_NE(r.out.find("0x00000006, 0x0021"), std::string::npos) << type;
    }
    // A bare x is not a hexadecimal prefix. No oid is given either, yet the complaint is about the
    // type.
    const RunResult bad = Run({"command=listchildoid", "objtype=x21"});
    EXPECT_EQ(bad.err, "Error! Invalid objtype value specified\n");
    EXPECT_EQ(bad.status, 15);
}

TEST_F(Vantest, DumpFileAndConversionTest) {
    RunResult r = Run({"command=oidview", "oid=2", "bindumppfn=" + File("d.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = testsupport::ReadFile(File("d.bin"));
    // The file is a 13-byte name field, 26 bytes of record header and the 16-byte object. The
    // ASSERT also protects the substr calls below, which throw if they start past the end.
    ASSERT_EQ(dump.size(), 39u + 16u);
    // The explicit length is needed because the literal contains NUL bytes, at which the plain
    // constructor would stop.
    EXPECT_EQ(dump.substr(0, 13), std::string("vantest.exe\0\0", 13));
    EXPECT_EQ(dump.substr(13, 4), std::string("\x2A\0\0\0", 4));  // 26 + 16
    // The offset counts from the start of the record at byte 13, so the data begins at 13 + 26 =
    // 39.
    EXPECT_EQ(dump.substr(21, 4), std::string("\x1A\0\0\0", 4));  // data offset 26
    EXPECT_EQ(dump.substr(25, 14), std::string("DataObjHeader\0", 14));

    r = Run({"command=ndxtest", "bindumppfn=" + File("d.bin"), "numthreads=3", "xmloutpfn=" + File("x.xml")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("End Test: maximum mean response time: "), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(File("x.xml")).rfind("<root><DataObjHeader size=\"16\"", 0), 0u);
    // Three threads with the default number of iterations make one conversion call each.
    EXPECT_EQ(vantortest::Logged(state_.path(), "NDXchangeCObjToXML").size(), 3u);

    // A name field with no record after it is a valid, empty dump: nothing is converted, the mean
    // time is 0 and the command succeeds.
    testsupport::WriteFile(File("h.bin"), std::string("vantest.exe\0\0", 13));
    r = Run({"command=ndxtest", "bindumppfn=" + File("h.bin"), "numiterate=2"});
    EXPECT_NE(r.out.find("End Test: maximum mean response time: 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
    // Only the letter case of the name changes, since substr(11) keeps the two NULs and the
    // record. The name is thus compared without regard to case.
    testsupport::WriteFile(File("caps.bin"), "VANTEST.EXE" + dump.substr(11));
    EXPECT_EQ(Run({"command=ndxtest", "bindumppfn=" + File("caps.bin")}).status, 0);
    // Ten letters and three NULs still fill 13 bytes, so the record stays in place and the
    // shortened name is the one reason for the refusal.
    testsupport::WriteFile(File("cut.bin"), "vantest.ex" + std::string(3, '\0') + dump.substr(13));
    r = Run({"command=ndxtest", "bindumppfn=" + File("cut.bin")});
    EXPECT_NE(r.err.find("Failed to get file dump from: "), std::string::npos);
    EXPECT_EQ(r.status, 255);

    Kivctl({"vantor", "vanda", "vary", "on"});
    // Two iterations are needed, as a mismatch can show only when there is a second result to
    // compare.
    r = Run({"command=ndxtest", "bindumppfn=" + File("d.bin"), "numiterate=2"});
    EXPECT_NE(r.err.find("XML result mismatch: "), std::string::npos);
    EXPECT_EQ(r.status, 255);

    // Without the conversion library: nothing printed, no thread started.
    const std::string libs = File("libs");
    fs::create_directories(libs);
    // Links every library except libvanda.so into a directory of its own. vantest still starts
    // with it, so the library is looked up at run time and its absence ends in a plain status 255,
    // not in a loader error.
    for (const auto& e : fs::directory_iterator(testsupport::LibDir()))
        if (e.path().filename() != "libvanda.so") fs::create_symlink(e.path(), libs + "/" + e.path().filename().string());
    r = Run({"command=ndxtest", "bindumppfn=" + File("d.bin")}, libs);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(r.status, 255);
    r = Run({"command=ndxtest"});
    EXPECT_EQ(r.status, 15);
}

TEST_F(Vantest, XmlBodiesGoToTheFile) {
    const RunResult r = Run({"command=oidview", "oid=2", "xmlbody=true", "xmloutpfn=" + File("o.xml")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared whole, so the closing tags must be there and nothing may follow them. The object
    // has no body, hence size and sum of zero.
    EXPECT_EQ(testsupport::ReadFile(File("o.xml")),
              "<vantest.exe><object objID=\"0x2\" objType=\"0x11\" namespace=\"kivsim.dm.0x00000002\">"
              "<body size=\"0\" sum=\"0x0\"></body></object></vantest.exe>");
}

// ---- addresses and host names ----

TEST_F(Vantest, AddressAndHostNameTests) {
    // The cases below rest on this setup: one address of each family and two names whose lengths
    // decide the required buffer sizes.
    Kivctl({"vantor", "net", "addrs=127.0.0.1,::1", "hostname=node7", "dnssuffix=lab.test"});
    // out is compared with the whole of stdout, where these commands also print their errors.
    // stderr is not checked.
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const std::vector<Case> cases = {
        {{"command=smgetinetaddrlist", "count=1"},
         "Error! SMGetINetAddrStrList failed: status: 16\nCount required: 2\n", 16},
        {{"command=smgetinetaddrlist"}, "Inet Addr count: 2\nInet Addr 1: IPv4: 127.0.0.1\nInet Addr 2: IPv6: ::1\n", 0},
        {{"command=smgetinetaddrlist", "addrtype=ipv6"}, "Inet Addr count: 1\nInet Addr 1: IPv6: ::1\n", 0},
        {{"command=smgetinetaddrlist", "addrtype=IPv4"}, "Error! invalid addrtype value: 'IPv4'\n", 2},
        {{"command=sminetaddrnettoutf8", "addrtype=ipv4", "addr=7f000001"}, "IPv4 addr: '127.0.0.1'\n", 0},
        {{"command=sminetaddrnettoutf8", "addrtype=ipv6", "addr=01020304"},
         "Error! addr value should be 32 hex characters\n", 2},
        {{"command=sminetaddrnettoutf8", "addr=01020304"}, "Error! addrtype parameter not specified\n", 2},
        {{"command=sminetaddrnettoutf8", "addrtype=ipv4", "addr="}, "Error! addr value not specified\n", 2},
        {{"command=smipaddrnettoascii", "addr=0a000001"}, "IP addr: '10.0.0.1'\n", 0},
        {{"command=smipaddrnettoascii", "addr=0a000001", "bufsize=4"},
         "Error! SMIPAddrNetworkToASCII failed: status: 16\nBuffer size required: 9\n", 16},
        {{"command=smgetdnssuffixname", "bufsize=1"},
         "Error! SMGetDNSSuffixName failed: status: 16\nBuffer size required: 9\n", 16},
        {{"command=smgetdnssuffixname"}, "DNS suffix: 'lab.test'\n", 0},
        {{"command=smgetiphostname"}, "Host name: 'node7'\n", 0},
        {{"command=smgetipaddrlist"}, "IP Addr count: 1\nIP Addr 1: 127.0.0.1\n", 0},
        {{"command=smgetipaddrlist", "count=0"}, "Error! SMGetIPAddrStrList failed: status: 16\nCount required: 1\n",
         16},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        // Some cases have just the command, so args[1] may be read only after the size check.
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.status, c.status) << c.args[0];
    }
    RunResult r = Run({"command=sminetaddrutf8tonet", "addrtype=ipv4", "addr=1.2.3.4"});
    // The reverse direction gives the bytes in network order, first octet first. Only the start of
    // the dump is compared.
    EXPECT_EQ(r.out.rfind("IPv4 addr:\n00000000  01 02 03 04", 0), 0u) << r.out;
    // The whole buffer is dumped, the bytes after the terminator too (zeroed).
    r = Run({"command=smucs2getiphostname", "bufsize=16"});
    // The five characters of node7 take two bytes each, low byte first, which fills ten bytes; the
    // other six of the row are zero.
    EXPECT_EQ(r.out.rfind("Host name:\n00000000  6E 00 6F 00 64 00 65 00  37 00 00 00 00 00 00 00", 0), 0u) << r.out;
}

}  // namespace
