// The controller's action subcommands through a fake client table: the
// answers only a scripted object layer gives (method statuses 5 and 11, a
// refused log clear, a busy SD card, the privilege paths).
#include <cstring>
#include <deque>

#include "config_fixture.h"
#include "kivmethod.h"
#include "scripted.hpp"
#include "subcommands/subcommands.h"

namespace {

using configtest::Output;

// One scripted answer. The defaults are a call that succeeds with method status 0 and no output.
struct Reply {
    CIM_STATUS status = CIM_OK;
    uint32_t methodStatus = 0;
    std::string output;   // copied into the output buffer
    // Used for methods that answer in separate memory instead of the output buffer.
    std::vector<std::pair<uint32_t, std::string>> bytes;   // text at offsets of the method memory
};

struct Methods {
    std::map<std::string, std::deque<Reply>> answers;   // by "path.method"; the last repeats
    std::vector<std::string> calls;                      // "path.method|input|outSize"
};
// FakeInvoke sits in a table of plain function pointers and cannot carry the fixture, so it finds
// the current test's script here. Set in SetUp and cleared in TearDown.
Methods* g_methods = nullptr;

Reply R(CIM_STATUS status, uint32_t methodStatus, std::string output = "",
        std::vector<std::pair<uint32_t, std::string>> bytes = {})
{
    return Reply{status, methodStatus, std::move(output), std::move(bytes)};
}

CIM_STATUS FakeInvoke(ObjMgrHandle*, const char* path, const char* method, const char* input, uint32_t size,
                      char* out, uint32_t* methodStatus, const ObjMgrMethodMemory* memory)
{
    // The key joins path and method, so the same method on two objects, such as Clear on SEL and
    // on KIVLOG, can be scripted apart.
    const std::string key = std::string(path) + "." + method;
    // Recorded before the reply is chosen, so refused calls are counted too. A null input is
    // logged like an empty one.
    g_methods->calls.push_back(key + "|" + (input ? input : "") + "|" + std::to_string(size));
    const Reply a = testsupport::NextReply(g_methods->answers, key);
    testsupport::FillOut(out, size, a.output);
    if (memory != nullptr && memory->data != nullptr) {
        // The memory is zeroed first because the texts are copied without a NUL; the zero bytes
        // behind them end each one. A text that would not fit whole is left out.
        std::memset(memory->data, 0, memory->size);
        for (const auto& [at, text] : a.bytes)
            if (at + text.size() <= memory->size)
                std::memcpy(static_cast<char*>(memory->data) + at, text.data(), text.size());
    }
    *methodStatus = a.methodStatus;
    return a.status;
}

const ClientInterfaceTable* Table()
{
    static const ClientInterfaceTable table = [] {
        // Copies the configuration tests' table and replaces one entry, so property reads still
        // come from objects.values while methods go to FakeInvoke.
        ClientInterfaceTable t = *configtest::FakeClientTable();
        t.invokeMethod = FakeInvoke;
        return t;
    }();
    return &table;
}

const std::string kRefusal = std::string("ERROR: ") + KORVEX_GENERIC_REFUSAL + "\n";

class Subcommands : public configtest::ConfigTest {
protected:
    Methods methods;
    void SetUp() override
    {
        ConfigTest::SetUp();
        // Has to follow the base SetUp, which prepares the context that this line changes.
        context.clientInterface = Table();
        g_methods = &methods;
    }
    void TearDown() override
    {
        g_methods = nullptr;
        ConfigTest::TearDown();
    }
    // Adds to the end of the queue, so a reply already there is still given first. Tests that
    // change an answer midway assign the queue anew or clear it.
    void Answer(const std::string& key, Reply a) { methods.answers[key].push_back(a); }
    void Status(const std::string& text, uint32_t methodStatus = 1)
    {
        Answer("OEM_QARN_KIV.GetFirmwareUpdateStatus", R(CIM_OK, methodStatus, text));
    }
    size_t Calls(const std::string& key)
    {
        size_t n = 0;
        // The "|" after the key ends the method name; without it, counting Reset would also count
        // ResetConfiguration.
        for (const auto& c : methods.calls) n += c.rfind(key + "|", 0) == 0;
        return n;
    }
};

TEST_F(Subcommands, SimpleActionsTakeStatusFiveAsDone)
{
    struct Case {
        int (*handler)(KorvexExecutionContext*, int, char**);
        std::string method, done;
    } cases[] = {
        {KorvexCoredumpdelete, "DeleteCoredump", "Coredump request completed successfully\n"},
        {KorvexClearasrscreen, "ClearAsrScreen", "ASR request completed successfully\n"},
    };
    for (const Case& c : cases) {
        const std::string key = "OEM_QARN_KIV." + c.method;
        struct Row {
            CIM_STATUS status;
            uint32_t methodStatus;
            int exit;
            std::string out, err;
        } rows[] = {
            {CIM_OK, 0, 0, c.done, ""},
            {CIM_OK, 5, 0, c.done, ""},
            {CIM_OK, 11, 1, "", kRefusal},
            {CIM_ACCESS_DENIED, 0, 9, "", "ERROR: Insufficient user privileges to perform operation.\n"},
            {CIM_FAILED, 0, 2, "", kRefusal},
        };
        for (const Row& r : rows) {
            // Replaces the queue so that each row sees only its own reply. Method status 5 counts
            // as done like 0, while 11 exits with 1. When the call itself fails, the exit code is
            // 9 for missing privileges and 2 otherwise, whatever the method status.
            methods.answers[key] = {R(r.status, r.methodStatus, "")};
            Output o;
            EXPECT_EQ(Run(c.handler, {}, &o), r.exit) << c.method << r.methodStatus;
            EXPECT_EQ(o.out, r.out) << c.method;
            EXPECT_EQ(o.err, r.err) << c.method;
        }
        Output o;
        // These subcommands take no options, so any word is a syntax error with exit code 2.
        EXPECT_EQ(Run(c.handler, {"-x"}, &o), 2);
        EXPECT_EQ(o.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    }
}

TEST_F(Subcommands, LogClearsReportRefusalsOnTheirOwnStreams)
{
    Output o;
    // Nothing is scripted yet, so the default reply makes both clears succeed.
    EXPECT_EQ(Run(KorvexClrsel, {}, &o), 0);
    EXPECT_EQ(o.out, "The SEL was cleared successfully\n");
    EXPECT_EQ(methods.calls.back(), "OEM_QARN_MessageLog.Name=SEL.Clear||0");
    EXPECT_EQ(Run(KorvexClrkivlog, {}, &o), 0);
    EXPECT_EQ(o.out, "The KIV log was cleared successfully\n");
    EXPECT_EQ(methods.calls.back(), "OEM_QARN_MessageLog.Name=KIVLOG.Clear||0");

    // Two kinds of refusal, one in the method status and one in the call, both give exit code 2.
    // The SEL's message goes to the error stream with "ERROR: ", the KIV log's to standard output
    // without it; scripts may depend on either.
    Answer("OEM_QARN_MessageLog.Name=SEL.Clear", R(CIM_OK, 11, ""));
    Answer("OEM_QARN_MessageLog.Name=KIVLOG.Clear", R(CIM_FAILED, 0, ""));
    EXPECT_EQ(Run(KorvexClrsel, {}, &o), 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "ERROR: Unable to clear the SEL. \nPossible reason may be that Local Configuration using KORVEX "
                     "is disabled.\n");
    EXPECT_EQ(Run(KorvexClrkivlog, {}, &o), 2);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "Unable to clear the KIV log. \nPossible reason may be that Local Configuration using KORVEX is "
                     "disabled.\n");
}

TEST_F(Subcommands, CoredumpTextsAndTheMemoryItTravelsIn)
{
    Output o;
    // Status 5 means here that there is no core dump, which is an answer and not a failure: exit
    // code 0 and a text on standard output.
    Answer("OEM_QARN_KIV.GetCoredump", R(CIM_OK, 5, ""));
    EXPECT_EQ(Run(KorvexCoredump, {}, &o), 0);
    EXPECT_EQ(o.out, "There is no coredump currently available.\n");
    // The dump comes back through the method memory, so the output size is 0 and the input list
    // names only the length.
    EXPECT_EQ(methods.calls.back(), "OEM_QARN_KIV.GetCoredump|Length=65536|0") << "no address in the list";
    // Without this the status 5 reply would stay at the head of the queue and be given again.
    methods.answers.clear();
    Answer("OEM_QARN_KIV.GetCoredump", R(CIM_OK, 4, ""));
    EXPECT_EQ(Run(KorvexCoredump, {}, &o), 1);
    EXPECT_EQ(o.err, kRefusal);
}

TEST_F(Subcommands, ResetsCheckTheSdCardUnlessForced)
{
    // State 7 means that no update is running, so the resets get past that check and reach the one
    // for the SD card.
    Status("Status=7,PercentComplete=0");
    // Rows follow a 128-byte head, 256 bytes each, with the operation at the start and the state
    // 64 bytes in. Row 1 therefore has its texts at 128 + 256 = 384 and at 448.
    const std::string rowOp = "Format", rowState = "In Progress";
    // Row 1 formats; row 0 is idle.
    Reply busy = R(CIM_OK, 0, "NumPartitions=2", {{128, "Create"}, {192, "Done"}, {384, rowOp}, {448, rowState}});
    Answer("OEM_QARN_NorbalPartition.NorbalPartitionStatusAll", busy);
    Output o;
    EXPECT_EQ(Run(KorvexKivreset, {"hard"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: A Norbal SD card partition operation is in progress.  Resetting the Pelta may corrupt "
                     "the Norbal SD card. Use -f flag to force kivreset.\n");
    // The status query is the last call made, so the command stopped there and sent no reset.
    EXPECT_EQ(methods.calls.back(), "OEM_QARN_NorbalPartition.NorbalPartitionStatusAll||128");
    EXPECT_EQ(Calls("OEM_QARN_KIV.Reset"), 0u);
    // With -f the same busy card no longer holds back the reset, which is sent once.
    EXPECT_EQ(Run(KorvexKivreset, {"hard", "-f"}, &o), 0);
    EXPECT_EQ(Calls("OEM_QARN_KIV.Reset"), 1u);

    // kivresetcfg counts "In Progress" anywhere in the state; kivreset only the exact text.
    busy.bytes[3].second = "Step 2: In Progress";
    methods.answers["OEM_QARN_NorbalPartition.NorbalPartitionStatusAll"] = {busy};
    // The longer text is not an exact match, so kivreset goes ahead, while kivresetcfg finds the
    // words inside it and refuses.
    EXPECT_EQ(Run(KorvexKivreset, {"soft"}, &o), 0) << o.err;
    EXPECT_EQ(Run(KorvexKivresetcfg, {}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: A Norbal SD card partition operation is in progress.  Resetting the Pelta may corrupt "
                     "the Norbal SD card. Use -f flag to force kivresetcfg.\n");
    EXPECT_EQ(Calls("OEM_QARN_KIV.ResetConfiguration"), 0u);

    // A count beyond the 16 rows of the buffer reads only those.
    busy.output = "NumPartitions=4000";
    // Row 15 is the last, with its operation at 128 + 256 * 15 = 3968 and its state at 4032. Being
    // busy there shows that the scan gets as far as the final row, although the count claims 4000.
    busy.bytes = {{128 + 256 * 15, "Create"}, {128 + 256 * 15 + 64, "In Progress"}};
    methods.answers["OEM_QARN_NorbalPartition.NorbalPartitionStatusAll"] = {busy};
    EXPECT_EQ(Run(KorvexKivreset, {"hard"}, &o), 2);

    // A failed status query skips the check.
    methods.answers["OEM_QARN_NorbalPartition.NorbalPartitionStatusAll"] = {R(CIM_NOT_SUPPORTED, 0, "")};
    // A card that cannot be asked does not block the reset, so the configuration is reset without
    // -f.
    EXPECT_EQ(Run(KorvexKivresetcfg, {}, &o), 0);
    EXPECT_EQ(Calls("OEM_QARN_KIV.ResetConfiguration"), 1u);
}

TEST_F(Subcommands, UpdateStatusFailuresAndPrivileges)
{
    Output o;
    // 11 with state 0: the Kiv could not read it.
    Status("Status=0,PercentComplete=0", 11);
    uint32_t state = 77, percent = 0;
    char text[64];
    EXPECT_EQ(KorvexFwupdateGetStatus(&context, &state, &percent, text, sizeof text), 1);
    // The text buffer must hold at least 64 bytes; with 63 the call returns 2, a different code
    // from the 1 of a failed read.
    EXPECT_EQ(KorvexFwupdateGetStatus(&context, &state, &percent, text, 63), 2);
    // An unreadable update state stops the reset with exit code 1, because an update might be
    // running.
    EXPECT_EQ(Run(KorvexKivreset, {"hard"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Unable to get firmware update status.\n");

    methods.answers.clear();
    Answer("OEM_QARN_KIV.GetFirmwareUpdateStatus", R(CIM_ACCESS_DENIED, 0, ""));
    // Missing privileges keep their own exit code, 9, through both subcommands, and the reset is
    // never attempted.
    EXPECT_EQ(Run(KorvexKivreset, {"hard"}, &o), 9);
    EXPECT_EQ(Run(KorvexFwupdate, {"-u"}, &o), 9);
    EXPECT_EQ(o.err, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(Calls("OEM_QARN_KIV.Reset"), 0u);

    methods.answers.clear();
    // State 11 blocks a rollback as an update in progress, yet -s describes it as ready for one.
    // The two options read the same state differently.
    Status("Status=11,PercentComplete=0");
    EXPECT_EQ(Run(KorvexFwupdate, {"-r"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: A firmware update operation is already in progress.\n");
    EXPECT_EQ(Run(KorvexFwupdate, {"-s"}, &o), 0);
    EXPECT_EQ(o.out, "Ready for firmware update\n");
    methods.answers.clear();
    Status("Status=3,PercentComplete=0");
    EXPECT_EQ(Run(KorvexFwupdate, {"-s"}, &o), 0);
    EXPECT_EQ(o.out, "Firmware update is not currently in progress\n");
    // In state 3 there is nothing for -u alone to start: it succeeds without a word.
    EXPECT_EQ(Run(KorvexFwupdate, {"-u"}, &o), 0);
    EXPECT_EQ(o.out, "");
}

TEST_F(Subcommands, RollbackRefusedByItsMethodStatusIsNotFollowedByAReset)
{
    Status("Status=7,PercentComplete=0");
    // The call succeeds and only the method status refuses. A check of the call's status alone
    // would go on to reset the controller with no rollback prepared.
    Answer("OEM_QARN_KIV.GetFirmwareUpdateRollback", R(CIM_OK, 11, ""));
    Output o;
    EXPECT_EQ(Run(KorvexFwupdate, {"-r"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Firmware rollback failed\n");
    EXPECT_EQ(Calls("OEM_QARN_KIV.Reset"), 0u);

    // Now the rollback is accepted and the reset after it fails. The user is told to reset by
    // hand, since the rollback takes effect only with that reset.
    methods.answers["OEM_QARN_KIV.GetFirmwareUpdateRollback"] = {R(CIM_OK, 0, "")};
    Answer("OEM_QARN_KIV.Reset", R(CIM_FAILED, 0, ""));
    EXPECT_EQ(Run(KorvexFwupdate, {"-r"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: Pelta reset failed. Please reset the Pelta manually to complete the firmware rollback "
                     "operation.\n");
    // Two runs of the command make two calls, so neither the refused rollback nor the failed reset
    // led to a repeat.
    EXPECT_EQ(Calls("OEM_QARN_KIV.GetFirmwareUpdateRollback"), 2u) << "each rollback written once";
}

TEST_F(Subcommands, FwupdateCommandLines)
{
    // Each line breaks one rule: a missing companion option, options that exclude each other, a
    // path of 65 characters, an SID of 4, or a path with "=", which would upset the Name=value
    // list that carries it.
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{}, "The syntax of the command specified is not correct."},
        {{"-p", "-g", "-u"}, "The syntax of the command specified is not correct."},
        {{"-p"}, "The -p option requires -u to also be specifed."},
        {{"-s", "-r"}, "The -s option is not valid with any other option."},
        {{"-r", "-u"}, "The -r option is not valid with any other option."},
        {{"-g"}, "The -g option requires -u to also be specifed."},
        {{"-a", "192.0.2.9", "-u"}, "The -a option requires -g and -u to also be specifed."},
        {{"-d", "/fw", "-u"}, "The -d option requires -p or -g to also be specifed."},
        {{"-g", "-u", "-d", std::string(65, 'd')}, "Specified path is too long."},
        {{"-g", "-u", "-a", "192.0.2.9,SID=4"}, "The syntax of the command specified is not correct."},
        {{"-g", "-u", "-d", "a=b"}, "The syntax of the command specified is not correct."},
    };
    for (const Case& c : cases) {
        Output o;
        EXPECT_EQ(Run(KorvexFwupdate, c.words, &o), 2) << c.err;
        EXPECT_EQ(o.err, "ERROR: " + c.err + "\n");
    }
    // The command line is judged in full before the first method call, so a bad one never reaches
    // the controller, not even to ask for the update state.
    EXPECT_TRUE(methods.calls.empty());
}

TEST_F(Subcommands, TftpSettingsAndStartRefusals)
{
    Status("Status=7,PercentComplete=0");
    Output o;
    // The disabled setting is tested first and has its own exit code, 12.
    objects.values["OEM_QARN_KIV#TftpEnabled"] = "0";
    EXPECT_EQ(Run(KorvexFwupdate, {"-g", "-u"}, &o), 12);
    EXPECT_EQ(o.err, "ERROR: TFTP firmware update is currently disabled.\n");
    objects.values["OEM_QARN_KIV#TftpEnabled"] = "1";
    // A stored all-zero address counts as none, so without -a there is no server to load from.
    objects.values["OEM_QARN_KIV#TftpIpAddress"] = "0.0.0.0";
    EXPECT_EQ(Run(KorvexFwupdate, {"-g", "-u"}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: A TFTP IP address has not been specified but is required.\n");
    Answer("OEM_QARN_KIV.UpdateFirmwareFromTFTP", R(CIM_OK, 4, ""));
    objects.values["OEM_QARN_KIV#TftpPath"] = "/images";
    EXPECT_EQ(Run(KorvexFwupdate, {"-g", "-u", "-a", "192.0.2.9"}, &o), 2);
    EXPECT_EQ(o.err, kRefusal);
    EXPECT_EQ(methods.calls.back(), "OEM_QARN_KIV.UpdateFirmwareFromTFTP|IpAddress=192.0.2.9,SourcePath=/images,SID=0|0");
}

TEST_F(Subcommands, ServerPowerOffTheLocalLine)
{
    objects.values["OEM_QARN_System#PowerStatus"] = "OFF";
    Output o;
    // With the server already off there is nothing to do, and that counts as success.
    EXPECT_EQ(Run(KorvexServeraction, {"powerdown"}, &o), 0);
    EXPECT_EQ(o.out, "Server is already powered OFF.\n");
    // A server that is off cannot be cycled, so powercycle becomes a plain Start.
    EXPECT_EQ(Run(KorvexServeraction, {"powercycle"}, &o), 0);
    EXPECT_EQ(methods.calls.back(), "OEM_QARN_System.Start||0");
    EXPECT_EQ(Run(KorvexServeraction, {}, &o), 2);
    EXPECT_EQ(o.err, "ERROR: A server action command must be specified.\n");
    Answer("OEM_QARN_System.Start", R(CIM_FAILED, 0, ""));
    EXPECT_EQ(Run(KorvexServeraction, {"powerup"}, &o), 1);
    // This refusal goes to standard output without the "ERROR: " prefix, unlike kRefusal.
    EXPECT_EQ(o.out, std::string(KORVEX_GENERIC_REFUSAL) + "\n");
    // Refuses the property read, not a method: powerstatus passes missing privileges on as exit
    // code 9.
    objects.readStatus["OEM_QARN_System#PowerStatus"] = CIM_ACCESS_DENIED;
    EXPECT_EQ(Run(KorvexServeraction, {"powerstatus"}, &o), 9);
}

}  // namespace
