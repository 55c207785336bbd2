// vmdisconnect, remoteimage, vmkey, vmimage, localconredirdisable and the
// local and POST virtual-KVM switches through a fake client table: the
// answers only a scripted object layer gives (method statuses 5 and 6,
// refused reads and writes, the privilege paths).
#include <cstring>
#include <deque>

#include "config_fixture.h"
#include "kivmethod.h"
#include "scripted.hpp"
#include "subcommands/subcommands.h"
#include "subcommands/vmcommands.h"

namespace {

using configtest::Output;

// Two separate layers of result. The status is what the call itself returns, while methodStatus is
// what the method reports through its out parameter. CIM_OK with methodStatus 5 is therefore a
// call that went through and a method that declined. The defaults describe a plain success with no
// output.
struct Reply {
    CIM_STATUS status = CIM_OK;
    uint32_t methodStatus = 0;
    std::string output;
};

// Script and record of the method calls in one place. A test fills the answers before it runs a
// subcommand and reads the calls afterwards.
struct Methods {
    std::map<std::string, std::deque<Reply>> answers;   // by "path.method"; the last repeats
    std::vector<std::string> calls;                      // "path.method|input|outSize|out given"
};
// FakeInvoke has no parameter for a test's own state, so it reaches the running test through this
// pointer. It is set only between SetUp and TearDown, and FakeInvoke uses it without a null check,
// so no method may be invoked outside that span.
Methods* g_methods = nullptr;

// Stands in for the object layer's method call. The call is recorded before its answer is looked
// up, so calls that are scripted to fail count as well, and methodStatus is filled in even when
// the returned status is an error.
CIM_STATUS FakeInvoke(ObjMgrHandle*, const char* path, const char* method, const char* input, uint32_t size,
                      char* out, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    const std::string key = std::string(path) + "." + method;
    // A null input is recorded as <null>, which keeps it apart from an empty string: the card
    // check with empty input and a 64 byte buffer gives "OEM_QARN_NorbalSD.check||64|out". The
    // buffer is noted only as given or not, since its address would differ between runs.
    g_methods->calls.push_back(key + "|" + (input ? input : "<null>") + "|" + std::to_string(size) + "|" +
                               (out ? "out" : "-"));
    const Reply a = testsupport::NextReply(g_methods->answers, key);
    testsupport::FillOut(out, size, a.output);
    *methodStatus = a.methodStatus;
    return a.status;
}

const ClientInterfaceTable* Table()
{
    // Built once, as a copy of the common fake table with only the method entry replaced, so reads
    // and writes still go to the fixture's objects. Sharing it between tests works because it
    // holds no test state; that is reached through g_methods.
    static const ClientInterfaceTable table = [] {
        ClientInterfaceTable t = *configtest::FakeClientTable();
        t.invokeMethod = FakeInvoke;
        return t;
    }();
    return &table;
}

// Takes its wording from the program's own constant, so these checks follow a change of that text.
// The messages spelled out in this file pin the exact wording instead.
const std::string kRefusal = std::string("ERROR: ") + KORVEX_GENERIC_REFUSAL + "\n";
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kPrivileges = "ERROR: Insufficient user privileges to perform operation.\n";
// Ends in the separator, so a property name can be appended directly: with "Enabled" it becomes
// "OEM_QARN_RemoteImage#Enabled".
constexpr const char* kShare = "OEM_QARN_RemoteImage#";

class VmSubcommands : public configtest::ConfigTest {
protected:
    // GoogleTest builds a new fixture object for each test, so scripts and recorded calls start
    // empty. Within one test they accumulate, and a test that counts calls in stages has to clear
    // them itself.
    Methods methods;
    void SetUp() override
    {
        // The base goes first, so that the table set on the next line is the one left in the
        // context.
        ConfigTest::SetUp();
        context.clientInterface = Table();
        g_methods = &methods;
    }
    void TearDown() override
    {
        // Cleared while the fixture still exists, so the pointer does not outlive the member it
        // refers to.
        g_methods = nullptr;
        ConfigTest::TearDown();
    }
    // Replaces the whole queue for the key with one reply. As the last reply repeats, it holds for
    // all later calls until the next Answer for that key. Calls already recorded stay.
    void Answer(const std::string& key, CIM_STATUS status, uint32_t methodStatus, std::string output = "")
    {
        methods.answers[key] = {Reply{status, methodStatus, std::move(output)}};
    }
    // The writes to the remote share alone, in the order they were made and without the path
    // prefix: "OEM_QARN_RemoteImage#Enabled=0" comes back as "Enabled=0". Refused writes are in
    // the list too.
    std::vector<std::string> ShareWrites() const
    {
        std::vector<std::string> out;
        // With a start position of 0, rfind can match only at the beginning of the string, which
        // makes it a prefix test.
        for (const std::string& w : objects.writes)
            if (w.rfind(kShare, 0) == 0) out.push_back(w.substr(std::strlen(kShare)));
        return out;
    }
};

// The call's own status decides first. Only when it is CIM_OK does the method status choose the
// message: 5 has a text of its own, and 11 gives the general disconnect failure. A denied call
// exits with 9, any other exit here for a failure is 1.
TEST_F(VmSubcommands, VmdisconnectByMethodStatus)
{
    struct Row {
        CIM_STATUS status;
        uint32_t methodStatus;
        int exit;
        std::string out, err;
    } rows[] = {
        {CIM_OK, 0, 0, "Virtual Media disconnect operation successful\n", ""},
        {CIM_OK, 5, 1, "", "ERROR: No Virtual Media devices are currently connected.\n"},
        {CIM_OK, 11, 1, "", "ERROR: Unable to disconnect Virtual Media devices.\n"},
        {CIM_ACCESS_DENIED, 0, 9, "", kPrivileges},
        {CIM_FAILED, 0, 1, "", kRefusal},
    };
    for (const Row& r : rows) {
        Answer("OEM_QARN_VirtualMedia.DisconnectDevices", r.status, r.methodStatus);
        Output o;
        EXPECT_EQ(Run(KorvexVmdisconnect, {}, &o), r.exit) << r.methodStatus;
        EXPECT_EQ(o.out, r.out);
        EXPECT_EQ(o.err, r.err);
    }
    // The disconnect takes no input and expects no output: null input, size 0, no buffer.
    EXPECT_EQ(methods.calls.back(), "OEM_QARN_VirtualMedia.DisconnectDevices|<null>|0|-");
    // Five rows and five calls, so a failed disconnect is not retried. The count is taken before
    // the option check below adds another run.
    EXPECT_EQ(methods.calls.size(), 5u) << "each run sends the disconnect once";
    Output o;
    EXPECT_EQ(Run(KorvexVmdisconnect, {"-x"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
}

// The rows also fix which complaint wins when several apply. Without -c, -u is named before -p.
// With -d, the order is -p, -u, -l and then -c, whatever the order on the command line: "-c -d -p
// y -u x" complains about -p.
TEST_F(VmSubcommands, RemoteImageOptionRulesWriteNothing)
{
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{}, kSyntax},
        {{"-x"}, kSyntax},
        {{"-l", "x"}, "ERROR: The -l option requires -c to also be specifed.\n"},
        {{"-u", "x", "-p", "y"}, "ERROR: The -u option requires -c to also be specifed.\n"},
        {{"-p", "y"}, "ERROR: The -p option requires -c to also be specifed.\n"},
        {{"-c", "-d", "-p", "y", "-u", "x"}, "ERROR: Invalid syntax. The -d option is not valid with -p.\n"},
        {{"-c", "-d", "-u", "x", "-l", "z"}, "ERROR: Invalid syntax. The -d option is not valid with -u.\n"},
        {{"-c", "-d", "-l", "z"}, "ERROR: Invalid syntax. The -d option is not valid with -l.\n"},
        {{"-c", "-d"}, "ERROR: Invalid syntax. The -d option is not valid with -c.\n"},
        {{"-c", "-u", "x", "-p", "y"}, "ERROR: The -c option requires -l to also be specifed.\n"},
        {{"-c", "-l", "x", "-p", "y"}, "ERROR: The -c option requires -u to also be specifed.\n"},
        {{"-c", "-l", "x", "-u", "y"}, "ERROR: The -c option requires -p to also be specifed.\n"},
    };
    for (const Case& c : cases) {
        Output o;
        EXPECT_EQ(Run(KorvexRemoteImage, c.words, &o), 2) << c.err;
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
    }
    // Checked after all rows. The option rules are settled from the words alone, before the
    // share's state is even read.
    EXPECT_TRUE(objects.writes.empty());
    EXPECT_TRUE(objects.reads.empty());
}

// Calls the handler directly with an argument vector of its own, because the test has to look at
// the argument memory after the handler returns.
TEST_F(VmSubcommands, RemoteImageConnectWipesThePassword)
{
    objects.values[std::string(kShare) + "Enabled"] = "0";
    // The strings own the characters and argv only points into them, so the handler can overwrite
    // them in place. The vector must not change while argv is in use.
    std::vector<std::string> words{"remoteimage", "-c", "-u", "bob", "-p", "secret", "-l", "//h/s/x.iso", "-s"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Output o;
    int rc = Capture(&o, [&] { return KorvexRemoteImage(&context, static_cast<int>(words.size()), argv.data()); });
    EXPECT_EQ(rc, 0) << o.err;
    // The -s part reports the state after the connect: the flag started as 0 and is shown as
    // Enabled.
    EXPECT_EQ(o.out, "Remote Image is now Configured\nRemote File Share is Enabled\nUserName bob\nShareName "
                     "//h/s/x.iso\n");
    // Order matters here: the share is switched on only after user name, password and share name
    // have been stored.
    EXPECT_EQ(ShareWrites(), (std::vector<std::string>{"UserName=bob", "Password=secret", "ShareName=//h/s/x.iso",
                                                       "Enabled=1"}));
    // The explicit length of 6 is needed, because a string built from the pointer alone would stop
    // at the first zero byte and could not show that all of "secret" is gone.
    EXPECT_EQ(std::string(argv[5], 6), std::string(6, '\0')) << "the password left the argument vector";
    for (const std::string& r : objects.reads) EXPECT_EQ(r.find("Password"), std::string::npos);

    // Already enabled: the flag is not written again; -p in the "-pTEXT" form is wiped too.
    objects.writes.clear();
    words = {"remoteimage", "-c", "-ubob", "-psecret", "-l//h/s/y.iso"};
    // Assigning new words invalidates the old pointers, so argv has to be rebuilt before the
    // second call.
    argv.clear();
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    rc = Capture(&o, [&] { return KorvexRemoteImage(&context, static_cast<int>(words.size()), argv.data()); });
    EXPECT_EQ(rc, 0) << o.err;
    EXPECT_EQ(o.out, "Remote Image is now Configured\n");
    EXPECT_EQ(ShareWrites().size(), 3u);
    // argv[3] is "-psecret"; skipping two characters leaves the six of the password itself.
    EXPECT_EQ(std::string(argv[3] + 2, 6), std::string(6, '\0'));
}

TEST_F(VmSubcommands, RemoteImageDisconnectAndFailures)
{
    const std::string kDisabling = "Disable Remote File Started.Please check status using -s option to know Remote "
                                   "File Share is ENABLED or DISABLED.\n";
    objects.values[std::string(kShare) + "Enabled"] = "1";
    Output o;
    EXPECT_EQ(Run(KorvexRemoteImage, {"-d"}, &o), 0);
    EXPECT_EQ(o.out, kDisabling);
    EXPECT_EQ(ShareWrites(), (std::vector<std::string>{"Enabled=0"}));
    // The fake keeps the 0 written by the first run, so this run reads a share that is already off
    // and still succeeds.
    EXPECT_EQ(Run(KorvexRemoteImage, {"-d"}, &o), 0);
    EXPECT_EQ(ShareWrites().size(), 1u) << "a disabled share is not written";

    objects.readStatus[std::string(kShare) + "Enabled"] = CIM_FAILED;
    EXPECT_EQ(Run(KorvexRemoteImage, {"-s"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Unable to determine current Remote Image state.\n");
    // Even -d has to read the flag before it can decide whether to write, so a denied read ends it
    // with exit 9.
    objects.readStatus[std::string(kShare) + "Enabled"] = CIM_ACCESS_DENIED;
    EXPECT_EQ(Run(KorvexRemoteImage, {"-d"}, &o), 9);
    EXPECT_EQ(o.err, kPrivileges);
    // Reads work again from here, so the next failure can come only from the write.
    objects.readStatus.clear();
    objects.setStatus = CIM_FAILED;
    EXPECT_EQ(Run(KorvexRemoteImage, {"-c", "-u", "a", "-p", "b", "-l", "c"}, &o), 1);
    EXPECT_EQ(o.err, kRefusal);
    // The refused write is still recorded. Had the handler gone on, "Password=b" would be the last
    // entry.
    EXPECT_EQ(ShareWrites().back(), "UserName=a") << "nothing after the refused write";
}

TEST_F(VmSubcommands, VmkeyChecksTheCardFirst)
{
    const std::string check = "OEM_QARN_NorbalSD.check", reset = "OEM_QARN_VirtualMedia.ResetKey";
    // The card's state arrives as text in the output buffer, and both values must be 1 in this
    // script for the reset to go ahead.
    Answer(check, CIM_OK, 0, "Present=1,Enabled=1");
    Answer(reset, CIM_OK, 0);
    Output o;
    EXPECT_EQ(Run(KorvexVmkey, {"reset"}, &o), 0) << o.err;
    EXPECT_EQ(o.out, "Norbal operation successful\n");
    // The check's answer comes in the buffer handed over, with its capacity.
    EXPECT_EQ(methods.calls, (std::vector<std::string>{check + "||64|out", reset + "|<null>|0|-"}));

    // No word, a wrong case and an extra word are all syntax errors, so the action word is case
    // sensitive.
    for (std::vector<std::string> words : {std::vector<std::string>{}, {"RESET"}, {"reset", "x"}}) {
        EXPECT_EQ(Run(KorvexVmkey, words, &o), 2);
        EXPECT_EQ(o.err, kSyntax);
    }
    // Start of a new count: the three runs that follow may each add one check and nothing else.
    methods.calls.clear();
    Answer(check, CIM_OK, 0, "Present=1,Enabled=0");
    EXPECT_EQ(Run(KorvexVmkey, {"reset"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Norbal not enabled.\n");
    // An answer without the Enabled part counts as a failed check, not as a disabled card, and
    // gets a different message.
    Answer(check, CIM_OK, 0, "Present=1");
    EXPECT_EQ(Run(KorvexVmkey, {"reset"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: Failed to perform Norbal SD operation.\n");
    // A check that refused ran no reset: never "successful", even for a pending word.
    Answer(check, CIM_OK, 2);
    EXPECT_NE(Run(KorvexVmkey, {"reset"}, &o), 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(methods.calls.size(), 3u) << "no ResetKey after a refused check";

    Answer(check, CIM_OK, 0, "Present=1,Enabled=1");
    // The check passes again from here, so the exit codes below come from the reset call.
    Answer(reset, CIM_ACCESS_DENIED, 0);
    EXPECT_EQ(Run(KorvexVmkey, {"reset"}, &o), 9);
    Answer(reset, CIM_FAILED, 0);
    EXPECT_EQ(Run(KorvexVmkey, {"reset"}, &o), 1);
    EXPECT_EQ(o.err, kRefusal);
    // The low 16 bits of 0x90000 are zero, so a status cut down to 16 bits would look like
    // success. The run must still fail and print nothing to the normal output.
    Answer(reset, CIM_OK, 0x90000);
    EXPECT_EQ(Run(KorvexVmkey, {"reset"}, &o), 2);
    EXPECT_EQ(o.out, "");
}

TEST_F(VmSubcommands, LocalConsoleSwitchWritesOnlyZeroOrOne)
{
    const std::string path = "OEM_QARN_ConsoleRedirection#Local_disable";
    Output o;
    // The argument is read as a number and written back in its short form: "01" is stored as 1 and
    // "00" as 0.
    EXPECT_EQ(Run(KorvexLocalConRedirDisable, {"01"}, &o), 0);
    EXPECT_EQ(o.out, "Remote console redirection is disabled\n\n");
    EXPECT_EQ(Run(KorvexLocalConRedirDisable, {"00"}, &o), 0);
    EXPECT_EQ(o.out, "Remote console redirection is enabled\n\n");
    EXPECT_EQ(objects.writes, (std::vector<std::string>{path + "=1", path + "=0"}));
    // Values that a loose parser could let through: 256 becomes 0 when cut to eight bits, and the
    // others have a sign, a hex prefix, a leading space, trailing text or no digits at all.
    for (const char* bad : {"2", "256", "-1", "0x1", "0x", "", " 1", "1a"}) {
        EXPECT_EQ(Run(KorvexLocalConRedirDisable, {bad}, &o), 2) << bad;
        EXPECT_EQ(o.err, "ERROR: The specified object value is not valid.\n");
    }
    // Still the two writes of the accepted runs, so none of the bad values reached the object
    // layer.
    EXPECT_EQ(objects.writes.size(), 2u);
    objects.setStatus = CIM_ACCESS_DENIED;
    EXPECT_EQ(Run(KorvexLocalConRedirDisable, {"1"}, &o), 9);
    objects.setStatus = CIM_FAILED;
    EXPECT_EQ(Run(KorvexLocalConRedirDisable, {"1"}, &o), 1);
    EXPECT_EQ(o.err, kRefusal);
}

// Both handlers obey the same rules and differ only in the method they call and the text they
// print on success.
TEST_F(VmSubcommands, VirtualKvmSwitches)
{
    struct Case {
        int (*handler)(KorvexExecutionContext*, int, char**);
        std::string method, done;
    } cases[] = {
        {KivLocalConRedirDisable, "Local_vKVM_disable", "\nLocal console redirection status modified successfully\n"},
        {KivPostConRedirDisable, "Post_vKVM_disable", "\nPost console redirection status modified successfully\n"},
    };
    for (const Case& c : cases) {
        const std::string key = "OEM_QARN_ConsoleRedirection." + c.method;
        // The loop shares one fixture, so the first handler's calls must go before the second one
        // is compared. The scripted answers need no reset, because each case uses its own key; the
        // first run of each case relies on an unscripted method succeeding.
        methods.calls.clear();
        Output o;
        EXPECT_EQ(Run(c.handler, {"1"}, &o), 0);
        EXPECT_EQ(o.out, c.done);
        EXPECT_EQ(methods.calls, (std::vector<std::string>{key + "|1|1|-"}));
        // Stricter than the localconredirdisable argument, where "01" is accepted as 1.
        EXPECT_EQ(Run(c.handler, {"01"}, &o), 2);
        EXPECT_EQ(o.err, "ERROR: Invalid index value. Only index values 0 - 1 are permitted.\n");
        EXPECT_EQ(Run(c.handler, {}, &o), 2);
        EXPECT_EQ(o.err, kSyntax);
        Answer(key, CIM_OK, 11);
        EXPECT_EQ(Run(c.handler, {"0"}, &o), 1);
        EXPECT_EQ(o.err, kRefusal);
        Answer(key, CIM_ACCESS_DENIED, 0);
        EXPECT_EQ(Run(c.handler, {"0"}, &o), 9);
        Answer(key, CIM_FAILED, 0);
        // A failed call exits with 2, while a method status of 11 exits with 1. The message is the
        // same for both, so only the exit code tells them apart.
        EXPECT_EQ(Run(c.handler, {"0"}, &o), 2);
        EXPECT_EQ(o.err, kRefusal);
    }
}

TEST_F(VmSubcommands, VmimageActions)
{
    const std::string attached = "OEM_QARN_VirtualMedia#Attached";
    const std::string either = "ERROR: Either 'connect' or 'disconnect' must be specified.\n";
    Output o;
    EXPECT_EQ(Run(KorvexVmimage, {}, &o), 2);
    EXPECT_EQ(o.err, either);
    EXPECT_EQ(Run(KorvexVmimage, {"attach"}, &o), 2);
    EXPECT_EQ(o.err, either);
    // Attached has no value yet, so its state cannot be read, and connect gives up with exit 9
    // instead of assuming that the interface is free.
    EXPECT_EQ(Run(KorvexVmimage, {"connect"}, &o), 9);
    EXPECT_EQ(o.err, "ERROR: Unable to determine current state of Virtual Media USB interface.\n");
    objects.values[attached] = "1";
    EXPECT_EQ(Run(KorvexVmimage, {"connect"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Virtual Media services is currently attached to the USB interface.\nIt must be "
                     "detached before the image server can be connected.\n");
    // None of the four runs so far got as far as a method call: two had no valid action and two
    // were stopped by the Attached state.
    EXPECT_TRUE(methods.calls.empty());
    objects.values[attached] = "0";
    // Status 6 has its own message on connect, as status 5 has on disconnect further down.
    Answer("OEM_QARN_VirtualMedia.ConnectImageServer", CIM_OK, 6);
    EXPECT_EQ(Run(KorvexVmimage, {"connect"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: The Virtual Media image server is already connected.\n");
    Answer("OEM_QARN_VirtualMedia.ConnectImageServer", CIM_OK, 0);
    EXPECT_EQ(Run(KorvexVmimage, {"connect"}, &o), 0);
    EXPECT_EQ(o.out, "Virtual Media image server operation successful\n");
    Answer("OEM_QARN_VirtualMedia.DisconnectImageServer", CIM_OK, 5);
    EXPECT_EQ(Run(KorvexVmimage, {"disconnect"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: The Virtual Media image server is not currently connected.\n");
    // The provider's answer here: not available.
    Answer("OEM_QARN_VirtualMedia.DisconnectImageServer", CIM_OK, 1);
    EXPECT_EQ(Run(KorvexVmimage, {"disconnect"}, &o), 1);
    EXPECT_EQ(o.err, kRefusal);
    Answer("OEM_QARN_VirtualMedia.DisconnectImageServer", CIM_ACCESS_DENIED, 0);
    EXPECT_EQ(Run(KorvexVmimage, {"disconnect"}, &o), 9);
}

// The printers take only the context, so they go through Capture rather than Run. Some texts are
// compared in full, others only by their first line.
TEST_F(VmSubcommands, HelpPrinters)
{
    Output o;
    Capture(&o, [&] { return KorvexVmimageHelp(&context); });
    EXPECT_EQ(o.out, "vmimage -- connect or disconnect image server connections\n\nUsage:\n\nkorvex vmimage [connect | "
                     "disconnect]\n\nconnect    : connect to the virtual media image server\ndisconnect : disconnect "
                     "from the virtual media image server\n\n");
    Capture(&o, [&] { return KorvexVkvmConRePostDisHelp(&context); });
    EXPECT_EQ(o.out, "postConRedirDisable -- perform POST Virtual Console disable from local system\n\nUsage:\n\nkorvex "
                     "postConRedirDisable  0/1\n\n0 : Enable\n\n1 : Disable\n");
    Output local, row;
    Capture(&local, [&] { return KorvexLocalConRedirDisableHelp(&context); });
    Capture(&row, [&] { return KorvexVkvmConReLocalDisHelp(&context); });
    // Two printers must give the same text, so the first line checked next holds for both.
    EXPECT_EQ(local.out, row.out);
    EXPECT_EQ(local.out.rfind("localConRedirDisable -- disable the Virtual Console from a local Console\n", 0), 0u);
    Capture(&o, [&] { return KorvexVmkeyHelp(&context); });
    EXPECT_EQ(o.out.rfind("ATTENTION: vmkey is a deprecated command!\n", 0), 0u);
    Capture(&o, [&] { return KorvexRemoteImageHelp(&context); });
    EXPECT_EQ(o.out.rfind("remoteimage -- Makes a remote ISO image available to the server\n", 0), 0u);
    Capture(&o, [&] { return KorvexVmdisconnectHelp(&context); });
    EXPECT_EQ(o.out, "vmdisconnect -- disconnect Virtual Media connections\n\nUsage:\n\nkorvex vmdisconnect\n\n");
}

}  // namespace
