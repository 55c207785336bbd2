// End to end: vantest's support-library tests as an administrator runs them,
// against the stand-in libplatsvc, with a fresh simulation state per test.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.hpp"
#include "proc.hpp"
#include "requestlog.hpp"
#include "vantest_fixture.hpp"

using testsupport::RunResult;
using namespace std::chrono_literals;

namespace {

// A plain substring match, so a newline at either end of the expected text is what pins it to a
// line: "\nDone, status: 0\n" is found only where that is the whole line.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds nothing to its base: it gives these tests a suite name of their own, while Run, Argv, Env,
// Kivctl and state_ come from VantestTest.
class VantestSupt : public vantortest::VantestTest {};

// ---- self-describing objects ----

TEST_F(VantestSupt, SDOTestPassesEveryStepAndWritesTheResultFile) {
    const RunResult r = Run({"command=suptsdotest"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "[FAILED]"));
    EXPECT_TRUE(Has(r.out, "Testing SMSDOBinarySetData on pSDB4 with larger new data size"));
    EXPECT_TRUE(Has(r.out, "Testing SMSDOConfigAddData on u8[2]"));
    // The command line named no output file, so the default name sdotest.out is looked for in the
    // state folder.
    const std::string file = testsupport::ReadFile(state_.file("sdotest.out"));
    // The three samples cover a single unsigned value, a pair of negative numbers and a long
    // string. On a mismatch the first 2000 characters of the file are printed, which keeps the
    // report short.
    EXPECT_TRUE(Has(file, "type(u32) cnt(1) val(32)")) << file.substr(0, 2000);
    EXPECT_TRUE(Has(file, "type(s64) cnt(2) val(-641,-642)"));
    EXPECT_TRUE(Has(file, "type(ustring) cnt(78) val(Now is the time for the quick brown fox to (USTR) jump"));
    // The hex dump steps stay whole: a dump line is longer than the wrap column.
    EXPECT_TRUE(Has(r.out, "00000000  53 44 4F 42 "));

    // The folder nodir is not created by this test, so the open has to fail. The error text is
    // compared as a whole: one more line on the error stream would fail the test.
    const RunResult bad = Run({"command=suptsdotest", "tmpfilepfn=nodir/x"});
    EXPECT_EQ(bad.err, "CMDSuptSDOTest: failed to open file nodir/x for writing\n");
    EXPECT_EQ(bad.status, 17);
}

// ---- synchronisation objects ----

TEST_F(VantestSupt, CreateCommandsPrintTheAccessMaskAndRefuseInexactValues) {
    // Two access words are given and poweraccess is left out; together they must give the mask
    // 0x01000200. The semaphore gets a count of 1 by default, so the same run can acquire it,
    // sleep and release it without a partner.
    const RunResult s = Run({"command=suptsemcreate", "semname=s", "adminaccess=all", "useraccess=readonly", "sleepsecs=1"});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(Has(s.out, "\nSemaphore name: s\nInitial count:  1\nACL attribute:  0x01000200\n\nSemaphore created\n"));
    EXPECT_TRUE(Has(s.out, "Sleeping for 1 second\nSemaphore released\nSemaphore destroyed\n"));
    // The printed mask alone would not show what the library was asked for, so the logged request
    // has to carry the same value. The size is asserted first because logged[0] is read next.
    const auto logged = vantortest::Logged(state_.path(), "SMSemaphoreCreate_s");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(Has(logged[0], "01000200"));

    // Access words are matched by exact case: "all" was accepted above, "ALL" is refused. The
    // rfind from position 0 tests that the output starts with the message, whatever follows it.
    const RunResult m = Run({"command=suptmtxcreate", "mtxname=m", "poweraccess=ALL"});
    EXPECT_EQ(m.out.rfind("Invalid poweraccess value\n", 0), 0u);
    EXPECT_EQ(m.status, 15);
    const RunResult none = Run({"command=suptmtxopen"});
    EXPECT_TRUE(Has(none.err, "Error! Mutex name not specified\n"));
    EXPECT_EQ(none.status, 15);
    // Opening does not create: a name nobody has made is an error, with a status (255) other than
    // the 15 of a bad or absent parameter.
    const RunResult missing = Run({"command=suptsemopen", "semname=nobody"});
    EXPECT_TRUE(Has(missing.err, "Error! Failed to open semaphore\n"));
    EXPECT_EQ(missing.status, 255);
}

// The holder keeps the semaphore for 2 seconds and the second process, once it has it, sleeps for
// 1. With exclusion the second run takes about 3 seconds, without it about 1; the limit of 1500 ms
// lies between the two and leaves room for slow starts.
TEST_F(VantestSupt, TwoProcessesExcludeEachOtherOnOneNamedSemaphore) {
    vantortest::Child holder(Argv({"command=suptsemcreate", "semname=shared", "sleepsecs=2"}), Env());
    // The second process may start only after this line is seen. Earlier, the semaphore might not
    // exist yet, or the second might take it first and never have to wait.
    ASSERT_TRUE(holder.WaitForOutput("Semaphore acquired\n", 10s));
    const auto start = std::chrono::steady_clock::now();
    const RunResult second = Run({"command=suptsemopen", "semname=shared", "sleepsecs=1"});
    const auto waited = std::chrono::steady_clock::now() - start;
    const RunResult first = holder.Finish(20s);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(Has(second.out, "Semaphore opened\nWaiting to acquire semaphore\nSemaphore acquired\n"));
    // The second could only take it once the first had released it.
    EXPECT_GE(waited, 1500ms);
    // The object is a file of the owner only under PLATSVC_ROOT.
    EXPECT_TRUE(std::filesystem::exists(state_.path() + "/root/var/opt/lumaret/suptlib/sync"));
}

// A wait without a time-out ends at once on SIGINT or SIGTERM, through the
// command's normal end, with a failure status; the next run does not hang.
TEST_F(VantestSupt, SignalsEndAWaitThatNothingWouldEnd) {
    struct Case {
        std::vector<std::string> args;
        std::string waiting;
        int sig;
    };
    // A count of 0 leaves nothing to acquire and no other process releases the semaphore, so both
    // commands would wait for ever. One row covers SIGINT and the other SIGTERM.
    const std::vector<Case> cases = {
        {{"command=suptsemcreate", "semname=z", "initialcnt=0"}, "Waiting to acquire semaphore\n", SIGINT},
        {{"command=suptglbsmptest", "initialCnt=0"}, "Waiting to obtain the semaphore...\n", SIGTERM},
    };
    for (const Case& c : cases) {
        vantortest::Child waiter(Argv(c.args), Env());
        // The signal is sent only once the command reports that it waits; sent sooner, it would
        // test the start of the program and not the interrupted wait.
        ASSERT_TRUE(waiter.WaitForOutput(c.waiting, 10s)) << c.args[0];
        const auto sent = std::chrono::steady_clock::now();
        waiter.Signal(c.sig);
        const RunResult r = waiter.Finish(10s);
        // Finish would accept up to 10 seconds, so the promptness needs its own limit of 1 second,
        // counted from just before the signal.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s) << c.args[0];
        EXPECT_NE(r.status, 0) << c.args[0];
    }
    // The same name is used without initialcnt, so the count is the default of 1. Had the object
    // with count 0 outlived the interrupted run, this acquire would block.
    const RunResult again = Run({"command=suptsemcreate", "semname=z", "sleepsecs=0"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again.out, "Semaphore acquired\n"));
    const RunResult global = Run({"command=suptglbsmptest"});
    EXPECT_EQ(global.status, 0) << global.err;
    EXPECT_TRUE(Has(global.out, "\nTest successful\n"));
}

// What a killed run held is given back: an object nobody has open any more
// is made afresh, and a waiter takes a mutex whose holder was killed.
TEST_F(VantestSupt, NamedObjectsOfAKilledRunAreReleased) {
    {
        // SIGKILL cannot be caught, so no clean-up code of the process gets to run. The inner
        // block also ends the Child object before the next run starts.
        vantortest::Child killed(Argv({"command=suptglbsmptest", "initialCnt=0"}), Env());
        ASSERT_TRUE(killed.WaitForOutput("Waiting to obtain the semaphore...\n", 10s));
        killed.Signal(SIGKILL);
        // Finish collects the killed process, so it is gone before the name is used again.
        killed.Finish(10s);
    }
    const RunResult global = Run({"command=suptglbsmptest"});
    EXPECT_EQ(global.status, 0) << global.err;

    // The 60 seconds are far longer than the 10 the waiter is given below: if the waiter gets the
    // mutex in time, it is because of the kill and not because the holder let go by itself.
    vantortest::Child holder(Argv({"command=suptmtxcreate", "mtxname=m", "sleepsecs=60"}), Env());
    ASSERT_TRUE(holder.WaitForOutput("Mutex acquired\n", 10s));
    vantortest::Child waiter(Argv({"command=suptmtxopen", "mtxname=m", "sleepsecs=0"}), Env());
    // The waiter has to have the mutex open before the kill. Otherwise this would repeat the case
    // above, where nobody has the object open any more.
    ASSERT_TRUE(waiter.WaitForOutput("Waiting to acquire mutex\n", 10s));
    holder.Signal(SIGKILL);
    holder.Finish(10s);
    const RunResult r = waiter.Finish(10s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Mutex acquired\n"));
}

TEST_F(VantestSupt, ThreadedLockTestsPass) {
    // Threads and iterations count from 0, so with 4 threads and 3 iterations the last line to
    // look for is thread 3, iteration 2.
    const RunResult m = Run({"command=suptmtxtest", "numthreads=4", "numiterate=3"});
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_TRUE(Has(m.out, "\nDone, status: 0\n"));
    EXPECT_TRUE(Has(m.out, "MTXTestIteration: threadIndex: 3 passed iteration: 2\n"));
    const RunResult e = Run({"command=suptevttest", "manualreset=TRUE", "numiterate=2"});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(Has(e.out, "EVTTestIteration: threadIndex: 0 manualResetFlag: 1\n"));
    EXPECT_TRUE(Has(e.out, "\nDone, status: 0\n"));

    // The count below comes to 65 enter lines: one writer as asked, and 64 readers for
    // readthreads=0. Zero thus asks for the full number of readers, not for none.
    const RunResult rw = Run({"command=suptrwltest", "readthreads=0", "writethreads=1", "numiterate=1"});
    EXPECT_EQ(rw.status, 0) << rw.err;
    size_t threads = 0;
    // The step past each match keeps find from returning the same position again; the loop ends
    // when no further match is left.
    for (size_t at = 0; (at = rw.out.find("RWLTestThread: enter thread: ", at)) != std::string::npos; ++at) ++threads;
    EXPECT_EQ(threads, 65u);
    EXPECT_TRUE(Has(rw.out, "\nReadWriteLock: end testing status: 0\n"));
    EXPECT_FALSE(Has(rw.out, "requesting"));
    // The run before had no verbose parameter and must not print "requesting". Level 2 adds those
    // lines but still leaves out the "enter iteration" ones.
    const RunResult busy = Run({"command=suptrwltest", "readthreads=1", "writethreads=1", "verbose=2", "numiterate=2",
                                "readpause=2", "writepause=2"});
    EXPECT_EQ(busy.status, 0) << busy.err;
    EXPECT_TRUE(Has(busy.out, ": requesting\n"));
    EXPECT_FALSE(Has(busy.out, "RWLTest: enter iteration"));
}

// ---- threads, memory, INI ----

TEST_F(VantestSupt, MemoryTestFailsWhenAZeroByteBlockIsRefused) {
    // A run without the fault comes first: it shows that the command passes with these parameters,
    // so the failure below can be put down to the fault.
    const RunResult ok = Run({"command=suptmemorytest", "numthreads=3"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(Has(ok.out, "Use default suptlib memory function\n"));
    // The fault stays in the simulation state for the runs that follow, hence its place after the
    // good run. The command reports status -1, which the process exit reduces to its low byte,
    // 255.
    Kivctl({"fault", "add", "SMAllocMem", "noreply"});
    const RunResult r = Run({"command=suptmemorytest", "numthreads=3"});
    EXPECT_TRUE(Has(r.out, "\nDone, status: -1\n"));
    EXPECT_TRUE(Has(r.err, "MemoryTestIteration: threadIndex: 0 failed to allocate memory\n"));
    EXPECT_EQ(r.status, 255);
    // Allocations are not logged.
    EXPECT_TRUE(vantortest::Logged(state_.path(), "SMAllocMem").empty());
}

TEST_F(VantestSupt, ThreadTestsEnd) {
    const RunResult t = Run({"command=suptthreadtest", "numthreads=2", "numiterate=2"});
    EXPECT_EQ(t.status, 0);
    EXPECT_TRUE(Has(t.out, "Exit: thread: 1, iteration: 1\n"));
    EXPECT_TRUE(Has(t.out, "\nTest successful\n"));
    // Each iteration prints one dot, so numiterate=3 gives exactly three; the comparison covers
    // the whole output.
    const RunResult y = Run({"command=suptthreadyield", "numiterate=3"});
    EXPECT_EQ(y.out, "Start thread yield test\n...\nTest successful\n");

    // The test stops this command with a signal once a first thread has come and gone. Here SIGINT
    // is an ordinary end with status 0, unlike the interrupted semaphore waits, which must report
    // failure.
    vantortest::Child sr(Argv({"command=suptthreadsandrtest"}), Env());
    ASSERT_TRUE(sr.WaitForOutput("] exit\n", 10s));
    sr.Signal(SIGINT);
    const RunResult r = sr.Finish(10s);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, "Starting thread: threadCount: 1\n"));
    EXPECT_TRUE(Has(r.out, "\nEnd Thread Start and Release Test\n"));
}

TEST_F(VantestSupt, IniCommands) {
    const std::string ini = state_.file("t.ini");
    // Section two has no keys, yet it must be listed like section one. The key listing further
    // down gives names without their values.
    testsupport::WriteFile(ini, "[one]\na=1\nb=2\n[two]\n");
    const RunResult s = Run({"command=suptinilistsections", "inipfname=" + ini});
    EXPECT_EQ(s.out, "\nINI file: " + ini + "\n\nSections\n--------\none\ntwo\n\n");
    EXPECT_EQ(s.status, 0);
    const RunResult k = Run({"command=suptinilistseckeys", "inipfname=" + ini, "secname=one"});
    EXPECT_TRUE(Has(k.out, "Keys\n----\na\nb\n\n"));
    // A missing section (6) and a missing parameter (15) have statuses of their own, so a script
    // can tell them apart.
    const RunResult missing = Run({"command=suptinilistseckeys", "inipfname=" + ini, "secname=missing"});
    EXPECT_EQ(missing.err, "Error! Section not found\n");
    EXPECT_EQ(missing.status, 6);
    const RunResult nofile = Run({"command=suptinilistsections", "inipfname=" + state_.file("none.ini")});
    EXPECT_EQ(nofile.err, "Error! INI file not found\n");
    const RunResult noname = Run({"command=suptinilistsections"});
    EXPECT_TRUE(Has(noname.err, "Error! INI pathfilename not specified\n"));
    EXPECT_EQ(noname.status, 15);

    // A new file: 100 failed reads and writes, then read back.
    const std::string fresh = state_.file("fresh.ini");
    // The failed reads of a file that does not exist yet are reported but do not fail the command:
    // the status stays 0 while the 100 messages are counted on the error stream.
    const RunResult first = Run({"command=suptinitest", "iniPFName=" + fresh});
    size_t failures = 0;
    for (size_t at = 0; (at = first.err.find("failed with status", at)) != std::string::npos; ++at) ++failures;
    EXPECT_EQ(failures, 100u);
    EXPECT_EQ(first.status, 0);
    // The second process finds what the first one stored, so its error stream has to be empty.
    const RunResult second = Run({"command=suptinitest", "iniPFName=" + fresh});
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(Has(second.out, "Read Section:Section Header Number 10 Key:Key Number 10 Value:10\n"));
    EXPECT_TRUE(Has(second.out, "\nTest successful\n"));
}

// ---- conversions, hash ids, XML ----

TEST_F(VantestSupt, ConversionHashAndXmlTests) {
    const RunResult x = Run({"command=suptxltapitest"});
    EXPECT_EQ(x.status, 0) << x.out << x.err;
    // The sizes are those of the converted value: "Hello, uWorld" has 13 characters and a
    // terminator, hence 14, and a u64 takes 8. The unsupported hex dump is an expected line and
    // does not fail the run.
    for (const char* line : {"  ustr->astr size(14)  val(Hello, uWorld)\n", "  astr->langid size(4)  val(1028)\n",
                             "  astr->u16 size(2)  val(16)\n", "  astr->u32 size(4)  val(32)\n",
                             "  astr->u64 size(8)  val(64)\n", "  astr->s64 size(8)  val(-64)\n",
                             "  astr->binary_hex_dump !NOT YET SUPPORTED!\n", "  astr->d64 size(8)  val(6.400000)\n"})
        EXPECT_TRUE(Has(x.out, line)) << line;
    EXPECT_TRUE(Has(x.out, "[  OK  ]"));

    const RunResult h = Run({"command=supthashid"});
    EXPECT_EQ(h.out, "Start testing hash id generation\nThis may take a while\n\nDone\n");
    EXPECT_EQ(h.status, 0);

    const RunResult b = Run({"command=suptxmlbuftest"});
    EXPECT_EQ(b.status, 0);
    // The text fixes three details: the apostrophe stays as it is inside the attribute,
    // displayName comes before type, and a node without content is closed in its own tag.
    EXPECT_TRUE(Has(b.out, "Result XML:\n<TESTING><u32Test type=\"u32\">320</u32Test><s32Test displayName=\"You're "
                           "Friend\" type=\"s32\">-320</s32Test><EmptyNodeTest/></TESTING>\n"));

    const RunResult l = Run({"command=suptxmllogtest", "numiterate=2"});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_TRUE(Has(l.out, "\nXML Log API test success\n"));
    // The log is written below the simulated root, not in the real /var/log.
    const std::string log =
        testsupport::ReadFile(state_.path() + "/root/var/log/lumaret/vantor/events/xlogtst.xml");
    EXPECT_TRUE(Has(log, "<description>OID(0x00000002)</description>"));
    // Starting from object 2 fails because its child objects cannot be listed; the status is 1.
    const RunResult leaf = Run({"command=suptxmllogtest", "poid=2"});
    EXPECT_TRUE(Has(leaf.out, "Error: failed to get child objects for oid: 2\n"));
    EXPECT_EQ(leaf.status, 1);
}

// ---- paths, shutdown, information ----

TEST_F(VantestSupt, PathTestAcceptsOnlyKnownProductsAndTypes) {
    // Without parameters the command covers several products; the paths must start with the state
    // folder's root. Product 33 and type 3 are each refused with 15, while the pair 45 and 64 is
    // accepted.
    const RunResult all = Run({"command=suptgetpathtest"});
    EXPECT_EQ(all.status, 0) << all.out;
    EXPECT_TRUE(Has(all.out, "path(" + state_.path() + "/root/opt/lumaret/vantor)"));
    EXPECT_TRUE(Has(all.out, "Testing product: urvo"));
    const RunResult bad = Run({"command=suptgetpathtest", "productID=33"});
    EXPECT_TRUE(Has(bad.out, "\nOverall Test Status:"));
    EXPECT_TRUE(Has(bad.out, "[FAILED]"));
    EXPECT_EQ(bad.status, 15);
    EXPECT_EQ(Run({"command=suptgetpathtest", "pathType=3"}).status, 15);
    const RunResult one = Run({"command=suptgetpathtest", "productID=45", "pathType=64"});
    EXPECT_TRUE(Has(one.out, "Testing SMGetPathByProductIDandType for product: suptlib a"));
    EXPECT_EQ(one.status, 0);
}

TEST_F(VantestSupt, ShutdownIsOnlyLoggedAndAnswered) {
    // Leaving out the restart choice is refused before the library is called, which the empty log
    // proves. It also means that the single entry expected below belongs to the second run.
    const RunResult none = Run({"command=smosshutdown"});
    EXPECT_EQ(none.out, "Error! restartaftershutdown parameter not specified\n");
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(vantortest::Logged(state_.path(), "SMOSShutdown").empty());
    const RunResult r = Run({"command=smosshutdown", "restartaftershutdown=TRUE", "forceit=TRUE"});
    EXPECT_EQ(r.out, "SMOSShutdown called successfully\n");
    EXPECT_EQ(r.status, 0);
    const auto logged = vantortest::Logged(state_.path(), "SMOSShutdown");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(Has(logged[0], "\"restart\":\"1\""));
    // With this fault the library call returns 0, which the command has to treat as a failure.
    Kivctl({"fault", "add", "SMOSShutdown", "status=0"});
    const RunResult refused = Run({"command=smosshutdown", "restartaftershutdown=FALSE"});
    EXPECT_EQ(refused.out, "Error! SMOSShutdown failed\n");
    EXPECT_EQ(refused.status, 255);
}

TEST_F(VantestSupt, InformationalCommands) {
    // These values hold for a 64-bit x86 build: pointers of 8 bytes, and a booln of 2 bytes rather
    // than the 1 of a C++ bool.
    const RunResult d = Run({"command=datatypeinfo"});
    EXPECT_EQ(d.status, 0);
    EXPECT_TRUE(Has(d.out, "NATIVE_PROCESSOR_TYPE:  NATIVE_PROCESSOR_TYPE_X86_64\n"));
    EXPECT_TRUE(Has(d.out, "NATIVE_DATA_WIDTH:      64\n"));
    EXPECT_TRUE(Has(d.out, "sizeof(void *):         8\n"));
    EXPECT_TRUE(Has(d.out, "sizeof(booln):          2\n"));
    const RunResult s = Run({"command=sysdebugset", "loglevel=2"});
    EXPECT_EQ(s.err, "Error! SysDebug is not compiled in.\nSysDebugSet failed\n");
    EXPECT_EQ(s.status, 255);
}

TEST_F(VantestSupt, NoneOfThe24CommandsIsAPlaceholder) {
    // The -? asks for help instead of a run, so the list can include smosshutdown and a command
    // that is stopped by a signal above. The names are kept by hand: a new command is covered only
    // once it is added here.
    for (const char* name :
         {"suptsdotest", "suptsemopen", "suptsemcreate", "suptglbsmptest", "suptmtxopen", "suptmtxcreate", "suptmtxtest",
          "suptevttest", "suptrwltest", "suptmemorytest", "suptthreadtest", "suptthreadsandrtest", "suptthreadyield",
          "suptinilistsections", "suptinilistseckeys", "suptinitest", "suptxltapitest", "supthashid", "suptxmlbuftest",
          "suptxmllogtest", "suptgetpathtest", "datatypeinfo", "sysdebugset", "smosshutdown"}) {
        const RunResult r = Run({std::string("command=") + name, "-?"});
        EXPECT_FALSE(Has(r.err, "is not available in this build")) << name;
    }
}

}  // namespace
