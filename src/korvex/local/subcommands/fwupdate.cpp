// fwupdate: updates the Kiv's firmware from an image on this server (the
// maker's flash tool) or from a TFTP server the Kiv contacts, shows the
// update's progress and rolls the Kiv back to its standby firmware. Every
// path first asks the Kiv whether an update is under way.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "argtable_scope.h"
#include "kivmethod.h"
#include "objpath.h"
#include "oslib.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

// Packs the fwupdate options into a bit mask, refuses combinations that do not fit, and then shows
// the status, rolls back, or updates from a local directory or over TFTP. QueryStatus turns the
// Kiv's name/value answer into a state, a percentage and a display text. Busy then decides from
// the state whether an action may start and how long the TFTP watch goes on. The local path runs a
// flash tool as a child process and waits for it, while the TFTP path asks the Kiv to start and
// then polls.
extern char** environ;

#ifndef KORVEX_TOOL_DIR
#error "KORVEX_TOOL_DIR names the directory of the flash tools"
#endif

namespace {

// One bit per option, so that a combination can be tested in one step: -g -u -a gives 8 + 2 + 16 =
// 26.
constexpr uint32_t kOptP = 1, kOptU = 2, kOptD = 4, kOptG = 8, kOptA = 16, kOptS = 32, kOptR = 64;

constexpr size_t kPathMax = 64;
constexpr uint32_t kAnswerSize = 256;
constexpr uint32_t kFwValueSize = 64;
constexpr uint32_t kMethodFailed = 11;            // the Kiv could not read the status
constexpr uint32_t kPollPauseMs = 3000;
constexpr uint32_t kSettlePauseMs = 15000;
constexpr uint32_t kUpdateLimitMs = 30u * 60u * 1000u;
constexpr auto kToolLimit = std::chrono::minutes(30);
constexpr uint32_t kToolPollMs = 100;
constexpr const char* kHostDrivers = "/etc/init.d/hostdrvctl";
constexpr const char* kBusy = "A firmware update operation is already in progress.";
constexpr const char* kFlashFailed = "Firmware update operation failed.";

// Set by KorvexStopLUServices only: the drivers are restarted only when
// this process stopped them.
bool g_stoppedByUs = false;

struct StateText {
    uint32_t state;
    const char* text;
};
// StatusText searches these rows by state. Only the text used while updating passes through the
// formatter, which fills its %d; the other rows are copied as they stand. A state without a row,
// such as 8, gets kOtherState.
const StateText kStateTexts[] = {
    {0, "Preparing for firmware update. Please wait..."},
    {4, "Firmware update in progress [%d percent complete]"},
    {5, "Firmware update completed successfully"},
    {6, "Firmware update operation failed."},
    {7, "Firmware update is not currently in progress"},
    {9, "Resetting the KIV. Please wait..."},
    {10, "Invalid firmware image"},
    {11, "Ready for firmware update"},
    {12, "TFTP IP address is not reachable."},
    {13, "The hardware configuration requires a current version of Pelta6 firmware.\n Firmware update is aborted."},
};
constexpr const char* kOtherState = "Firmware update is not currently in progress";

// The answer has two uses: it blocks a new update or rollback, and it keeps the TFTP watch
// polling. A state added here therefore changes both.
bool Busy(uint32_t state)
{
    return state == KORVEX_FW_PREPARING || state == KORVEX_FW_UPDATING || state == KORVEX_FW_RESETTING ||
           state == KORVEX_FW_READY;
}

// A TFTP update that ended in any state but "completed" failed: 6, 10, 12
// and 13 say why, and 7 or an unknown state is no update at all.
bool FailedEnd(uint32_t state) { return state != KORVEX_FW_COMPLETED; }

// Fills text for any state, known or not. The percentage matters only while updating: 42 gives
// "Firmware update in progress [42 percent complete]".
void StatusText(uint32_t state, uint32_t percent, char* text, uint32_t size)
{
    memset(text, 0, size);
    for (const StateText& row : kStateTexts) {
        if (row.state == state) {
            if (state == KORVEX_FW_UPDATING) {
                StrFormatBounded(text, size, row.text, static_cast<int>(percent));
            } else {
                StrCopyBounded(text, size, row.text);
            }
            return;
        }
    }
    StrCopyBounded(text, size, kOtherState);
}

// The status query. *unread: the call went through but the Kiv could not
// read its status (method status 11 with the preset state 0).
int QueryStatus(KorvexExecutionContext* context, uint32_t* state, uint32_t* percent, char* text, uint32_t size,
                bool* unread)
{
    *unread = false;
    // The result codes are 2 for bad arguments, 1 when no usable status was obtained, and the
    // privileges code for denied access. Nothing is printed here, so each caller chooses its own
    // message.
    if (context == nullptr || state == nullptr || percent == nullptr || text == nullptr || size < KORVEX_FW_TEXT_MIN) {
        TRACE_ASSERT_FAILED();
        return 2;
    }
    memset(text, 0, size);
    char answer[kAnswerSize] = {};
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "GetFirmwareUpdateStatus", nullptr, sizeof answer,
                                     answer, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed for firmware update status, status = %u\n",
                        TRACE_FILE, __LINE__, status);
        return 1;
    }
    // The answer is searched as a string next, so it is terminated whatever the call wrote into
    // it.
    answer[sizeof answer - 1] = '\0';
    char value[kFwValueSize] = {};
    // Both fields must be present and numeric. The caller's state is not touched until both have
    // been read, so an incomplete answer leaves it as it was.
    if (NvPairListGetValue(answer, "Status", sizeof value, value) != 0 || StrIsUINT32(value) == 0) {
        return 1;
    }
    const uint32_t read = StrToUINT32(value);
    if (NvPairListGetValue(answer, "PercentComplete", sizeof value, value) != 0 || StrIsUINT32(value) == 0) {
        return 1;
    }
    const uint32_t done = StrToUINT32(value);
    // Both conditions are needed: method status 11 together with any other state still counts as a
    // normal answer.
    if (methodStatus == kMethodFailed && read == KORVEX_FW_PREPARING) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: the KIV could not read the firmware update status\n",
                        TRACE_FILE, __LINE__);
        *unread = true;
        return 1;
    }
    *state = read;
    // In other states the caller's percentage keeps its old value, which is why callers start it
    // at 0.
    if (read == KORVEX_FW_UPDATING) {
        *percent = done;
    }
    StatusText(read, done, text, size);
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: fwupdate status = %u\n", TRACE_FILE, __LINE__, read);
    return 0;
}

// The status before an update or a rollback: 0 with the state, else the
// exit code with its message printed.
int StatusBeforeActing(KorvexExecutionContext* context, uint32_t* state)
{
    uint32_t percent = 0;
    char text[kAnswerSize];
    // Only the state matters to the callers; the percentage and the text are dropped. The result
    // code is passed on unchanged and becomes the command's exit code.
    const int result = KorvexFwupdateGetStatus(context, state, &percent, text, sizeof text);
    if (result == KORVEX_INSUFFICIENT_PRIVILEGES) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
    } else if (result != 0) {
        KorvexError("%s", KORVEX_MSG_NO_FWSTATUS);
    }
    return result;
}

// Writes 77 blanks between two carriage returns, so that the next progress text starts at the left
// edge without the tail of a longer one before it.
void EraseLine() { KorvexPrintNoNewline("\r%s\r", std::string(77, ' ').c_str()); }

// The flash tool from the build's tool directory, no shell, no search: 0
// when it ran to a zero exit within its bound.
int RunFlashTool(const char* tool, const std::string& imageArgument, bool noxml)
{
    const std::string path = std::string(KORVEX_TOOL_DIR) + "/" + tool;
    // posix_spawn takes pointers to writable characters, so the words are held in strings that
    // outlive the call. With noxml the child gets the path, -noxml, -f and the image argument;
    // without it, -noxml is skipped and the rest move up.
    std::string words[] = {path, "-noxml", "-f", imageArgument};
    // Four words at most are filled in, so the zeroed fifth entry is the null that must end the
    // list.
    char* argv[5] = {};
    int n = 0;
    argv[n++] = words[0].data();
    if (noxml) {
        argv[n++] = words[1].data();
    }
    argv[n++] = words[2].data();
    argv[n++] = words[3].data();
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so err and not errno is tested and logged.
    if (int err = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ); err != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s could not be started, errno = %d\n", TRACE_FILE,
                        __LINE__, path.c_str(), err);
        return 1;
    }
    // The steady clock does not follow changes of the system time, so setting the clock during a
    // flash neither shortens nor stretches the limit.
    const auto deadline = std::chrono::steady_clock::now() + kToolLimit;
    int status = 0;
    for (;;) {
        // WNOHANG returns at once while the child still runs. A blocking wait would never reach
        // the deadline test.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        // An interrupted wait is no failure: it goes on to the deadline test and is tried again
        // after the pause. Any other error means that the child cannot be waited for.
        if (done < 0 && errno != EINTR) {
            return 1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s did not end in time\n", TRACE_FILE, __LINE__,
                            path.c_str());
            kill(pid, SIGKILL);
            // After the kill the child is still waited for, so that it does not stay behind as a
            // zombie.
            waitpid(pid, &status, 0);
            return 1;
        }
        OSSleep(kToolPollMs);
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Returned value: %x\n", TRACE_FILE, __LINE__,
                    static_cast<unsigned>(status));
    // A tool ended by a signal has no exit code, so WIFEXITED is tested first and such an end
    // counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// The host's instrumentation drivers, through their init script; its
// output is not shown.
void HostDrivers(const char* verb)
{
    // The buffer only takes up the script's output, and the result of the command is not looked
    // at. A failing script therefore does not stop the caller.
    char discarded[256] = {};
    const char* const argv[] = {kHostDrivers, verb, nullptr};
    OSExecuteCommand(argv, 1, discarded, sizeof discarded);
}

}  // namespace

// Returns 0 in every case. Nothing is run when the init script is absent or when
// KorvexStopLUServices has not run it earlier in this process.
uint32_t KorvexStartLUServices()
{
    if (OSFileExists(kHostDrivers) == 0) {
        return 0;
    }
    if (!g_stoppedByUs) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: host drivers were not stopped here\n", TRACE_FILE,
                        __LINE__);
        return 0;
    }
    HostDrivers("startusers");
    return 0;
}

// Without the init script nothing is run and the flag stays false, so a later start does nothing
// either.
uint32_t KorvexStopLUServices()
{
    if (OSFileExists(kHostDrivers) != 0) {
        HostDrivers("stopusers");
        g_stoppedByUs = true;
    }
    return 0;
}

// The form for other callers of QueryStatus, without the unread flag: a Kiv that could not read
// its status looks like any other failure with result 1. The TFTP watch calls QueryStatus directly
// because it must tell the two apart.
int KorvexFwupdateGetStatus(KorvexExecutionContext* context, uint32_t* state, uint32_t* percent, char* text,
                            uint32_t textSize)
{
    bool unread = false;
    return QueryStatus(context, state, percent, text, textSize, &unread);
}

// Results 1 and 2 of the query both become the syntax error code here, whereas StatusBeforeActing
// passes them on as they are.
int KorvexFwupdateStatus(KorvexExecutionContext* context)
{
    uint32_t state = 0, percent = 0;
    char text[kAnswerSize];
    const int result = KorvexFwupdateGetStatus(context, &state, &percent, text, sizeof text);
    if (result == KORVEX_INSUFFICIENT_PRIVILEGES) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (result != 0) {
        KorvexError("%s", KORVEX_MSG_NO_FWSTATUS);
        return KORVEX_SYNTAX_ERROR;
    }
    KorvexPrint("%s", text);
    return KORVEX_SUCCESS;
}

// Asks for the rollback only. It prints nothing and does not reset the Kiv; Rollback does both,
// depending on the code returned here.
int KorvexFwupdateRollback(KorvexExecutionContext* context)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invoking Method ROLLBACK...\n", TRACE_FILE, __LINE__);
    char answer[kAnswerSize] = {};
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "GetFirmwareUpdateRollback", nullptr, sizeof answer,
                                     answer, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK || methodStatus != 0) {
        // A refused rollback is never followed by the reset.
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: rollback failed, status = %u, method status = %u\n",
                        TRACE_FILE, __LINE__, status, methodStatus);
        return KORVEX_FAILURE;
    }
    return KORVEX_SUCCESS;
}

// The directory must not be null, since a string is built from it at once; KorvexFwupdate passes
// "." when -d is absent. The result is kept in a variable instead of being returned early, so that
// every outcome passes through the closing steps.
int KorvexFwupdateClientUpdate(KorvexExecutionContext* /*context*/, const char* directory, uint32_t /*mask*/)
{
    // Kiv type 1 selects both the image name and the tool. For /tmp/images that is
    // /tmp/images/firmimg.imc with Peltafl32l and -noxml; any other type, or a missing type
    // function, gives /tmp/images/firmimg.d6 with fwflashtool.so.
    const bool modular = korvexLocalBinding.getKivType != nullptr && korvexLocalBinding.getKivType() == 1;
    const std::string image = std::string(directory) + "/" + (modular ? "firmimg.imc" : "firmimg.d6");
    int result = KORVEX_SUCCESS;
    if (OSFileExists(image.c_str()) == 0) {
        KorvexError("Unable to locate firmware image file in specified path.");
        result = KORVEX_FAILURE;
    } else if (RunFlashTool(modular ? "Peltafl32l" : "fwflashtool.so", "-i=" + image, modular) != 0) {
        KorvexError("%s", kFlashFailed);
        result = KORVEX_FAILURE;
    }
    KorvexPrintNoNewline("Uninitializing firmware update services. Please wait...");
    // Reached after a missing image or a failed flash too, so drivers stopped earlier by this
    // process do not stay down.
    KorvexStartLUServices();
    EraseLine();
    return result;
}

namespace {

// A null address or path means that the Kiv's own TFTP setting is read instead. The settings are
// checked before the update is requested, so a refusal up to that point leaves the firmware alone.
// Every failure has printed its message by the time this returns.
int TftpUpdate(KorvexExecutionContext* context, const char* address, const char* path)
{
    char value[kAnswerSize] = {};
    // All reads share one buffer, so a value must be copied before the next call; assigning it to
    // a string does that. Clearing the buffer first keeps the rest of a longer earlier value out
    // of a shorter one.
    auto get = [&](const char* property, uint16_t size) {
        memset(value, 0, sizeof value);
        CIM_STATUS status = context->clientInterface->getProperty(context->handle, KORVEX_KIV_CLASS, property, size,
                                                                  value);
        value[sizeof value - 1] = '\0';
        if (status != CIM_OK) {
            KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        }
        return status == CIM_OK;
    };
    if (!get("TftpEnabled", 8)) {
        return KORVEX_FAILURE;
    }
    if (StrToBoolean(value) == 0) {
        KorvexError("TFTP firmware update is currently disabled.");
        return KORVEX_REFUSED_BY_SETTINGS;
    }
    std::string server, source;
    if (address != nullptr) {
        server = address;
    } else {
        if (!get("TftpIpAddress", 64)) {
            return KORVEX_FAILURE;
        }
        server = value;
        // An all-zero address counts as not set, the same as an empty one.
        if (server.empty() || server == "0.0.0.0") {
            KorvexError("A TFTP IP address has not been specified but is required.");
            return KORVEX_SYNTAX_ERROR;
        }
    }
    if (path != nullptr) {
        source = path;
    } else {
        if (!get("TftpPath", 256)) {
            return KORVEX_FAILURE;
        }
        // With neither -d nor a stored path the Kiv is given ".", so SourcePath is not sent empty.
        source = value[0] != '\0' ? value : ".";
    }
    char input[512] = {};
    // A list that does not fit is refused here, because a cut one could lose its SID or part of
    // the path. With /tmp/images and session 7 it ends in "SourcePath=/tmp/images,SID=7".
    if (!StrFormatBounded(input, sizeof input, "IpAddress=%s,SourcePath=%s,SID=%u", server.c_str(), source.c_str(),
                          context->sessionId)) {
        KorvexError("Command line too long");
        return KORVEX_FAILURE;
    }
    uint32_t methodStatus = 0;
    CIM_STATUS status =
        KorvexInvoke(context, KORVEX_KIV_CLASS, "UpdateFirmwareFromTFTP", input, 0, nullptr, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK || methodStatus != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed for firmware update, status = %u\n",
                        TRACE_FILE, __LINE__, status != CIM_OK ? status : methodStatus);
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_SYNTAX_ERROR;
    }
    // Started: watched until the Kiv leaves the busy states, within the
    // update's bound.
    const uint32_t start = OSGetTickCount();
    OSSleep(kPollPauseMs);
    // Preset to a busy state so that the loop makes at least one query.
    uint32_t state = KORVEX_FW_UPDATING, percent = 0;
    while (Busy(state)) {
        // The limit is 30 * 60 * 1000 = 1,800,000 ms and is tested before each query. It ends only
        // the watch: no call is made to stop the update on the Kiv.
        if (OSGetTimeDiff(start) >= kUpdateLimitMs) {
            EraseLine();
            KorvexError("Timeout while waiting for firmware update to complete.");
            return KORVEX_FAILURE;
        }
        char text[kAnswerSize] = {};
        bool unread = false;
        int result = QueryStatus(context, &state, &percent, text, sizeof text, &unread);
        // QueryStatus has set neither the state nor the text in this case, so both are supplied
        // here. The preparing state counts as busy, and the time limit still ends the watch if the
        // Kiv stays like this.
        if (unread) {
            // While the update runs the Kiv may not answer its status for a
            // moment: shown as preparing, and the watch goes on.
            state = KORVEX_FW_PREPARING;
            StatusText(state, 0, text, sizeof text);
            result = 0;
        }
        // Any other failed query ends the watch at once, with the query's own code as the result.
        if (result != 0) {
            KorvexError("%s", KORVEX_MSG_NO_FWSTATUS);
            return result;
        }
        EraseLine();
        KorvexPrintNoNewline("%s", text);
        // There is no pause after the last state, so the outcome is acted on right away.
        if (Busy(state)) {
            OSSleep(kPollPauseMs);
        }
    }
    if (state == KORVEX_FW_COMPLETED) {
        EraseLine();
        KorvexPrintNoNewline("Firmware update completed successfully. The KIV is in the process of\nresetting. Your "
                             "connection will be lost. Please wait up to a minute before starting a new session.");
        OSSleep(kSettlePauseMs);
    }
    return FailedEnd(state) ? KORVEX_FAILURE : KORVEX_SUCCESS;
}

}  // namespace

// TftpUpdate has many returns, some of them while a progress text without a line end is on the
// screen. Wrapping it gives all of them the same closing print and flush.
int KorvexFwupdateTftpUpdate(KorvexExecutionContext* context, const char* address, const char* path)
{
    const int result = TftpUpdate(context, address, path);
    KorvexPrint("%s", "");
    KorvexFlushOutputBuffer();
    return result;
}

namespace {

// The order is status, rollback, reset. A busy Kiv is left alone, and the reset is sent only after
// the rollback was accepted, since it is the reset that completes it.
int Rollback(KorvexExecutionContext* context)
{
    uint32_t state = 0;
    if (int result = StatusBeforeActing(context, &state); result != 0) {
        return result;
    }
    if (Busy(state)) {
        KorvexError("%s", kBusy);
        return KORVEX_FAILURE;
    }
    const int result = KorvexFwupdateRollback(context);
    if (result != KORVEX_SUCCESS) {
        // The message is the same for denied access and for a refusal; only the exit code tells
        // them apart.
        KorvexError("Firmware rollback failed");
        return result;
    }
    KorvexPrint("Firmware rollback initiated successfully. \nThe Pelta will now reset to complete the firmware "
                "rollback operation.");
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "Reset", nullptr, 0, nullptr, &methodStatus);
    // The rollback has already been accepted at this point, so the message asks for a manual reset
    // and not for another rollback.
    if (status != CIM_OK || methodStatus != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed for KIV Reset operation, status = %d\n",
                        TRACE_FILE, __LINE__, static_cast<int>(status));
        KorvexError("Pelta reset failed. Please reset the Pelta manually to complete the firmware rollback "
                    "operation.");
        return KORVEX_FAILURE;
    }
    KorvexPrint("%s", KORVEX_MSG_RESET_DONE);
    return KORVEX_SUCCESS;
}

int Syntax()
{
    KorvexError("%s", KORVEX_MSG_SYNTAX);
    return KORVEX_SYNTAX_ERROR;
}

// Prints and returns the code in one call, so that each option test below can be a single return
// statement. Syntax does the same with the general message.
int Refuse(const char* message)
{
    KorvexError("%s", message);
    return KORVEX_SYNTAX_ERROR;
}

}  // namespace

// The option tests run from the specific to the general, and their order decides which message a
// wrong combination gets. All of them come before the first call to the Kiv, so a wrong command
// line costs no query.
int KorvexFwupdate(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_lit* p = arg_lit0("p", nullptr, "upload firmware image from the client");
    arg_lit* u = arg_lit0("u", nullptr, "perform firmware update operation");
    arg_str* d = arg_str0("d", nullptr, "<path>", "source path of the firmware image");
    arg_lit* g = arg_lit0("g", nullptr, "use TFTP download process for firmware update");
    arg_str* a = arg_str0("a", nullptr, "<ip address>", "TFTP server IP address");
    arg_lit* s = arg_lit0("s", nullptr, "query for current firmware update process status");
    arg_lit* r = arg_lit0("r", nullptr, "rollback to the standby firmware");
    // Room for 20 parse errors; argtable counts further ones without storing them.
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(p, u, d, g, a, s, r, end);
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc < 2) {
        return Syntax();
    }
    // The argtable constructors return null when memory runs out, so this must be tested before
    // parsing and before any count is read.
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        return Syntax();
    }
    const uint32_t mask = (p->count > 0 ? kOptP : 0u) | (u->count > 0 ? kOptU : 0) | (d->count > 0 ? kOptD : 0) |
                          (g->count > 0 ? kOptG : 0) | (a->count > 0 ? kOptA : 0) | (s->count > 0 ? kOptS : 0) |
                          (r->count > 0 ? kOptR : 0);
    const char* directory = d->count > 0 ? d->sval[0] : nullptr;
    const char* address = a->count > 0 ? a->sval[0] : nullptr;
    // The count stops at 65 characters, which is enough to tell: 64 pass, 65 are refused.
    if (directory != nullptr && strnlen(directory, kPathMax + 1) > kPathMax) {
        return Refuse("Specified path is too long.");
    }
    // Both travel in the method's name/value list, where ',' or '=' would
    // start another entry.
    for (const char* text : {directory, address}) {
        if (text != nullptr && std::string_view(text).find_first_of(",=") != std::string_view::npos) {
            return Syntax();
        }
    }
    if ((mask & kOptP) != 0) {
        if ((mask & kOptU) == 0) {
            return Refuse("The -p option requires -u to also be specifed.");
        }
        // -r is not listed because the -r test further down refuses it together with any other
        // option.
        if ((mask & (kOptG | kOptA | kOptS)) != 0) {
            return Syntax();
        }
    }
    if ((mask & kOptS) != 0) {
        if (mask != kOptS) {
            return Refuse("The -s option is not valid with any other option.");
        }
        return KorvexFwupdateStatus(context);
    }
    if ((mask & kOptR) != 0) {
        if (mask != kOptR) {
            return Refuse("The -r option is not valid with any other option.");
        }
        return Rollback(context);
    }
    if ((mask & kOptG) != 0 && (mask & kOptU) == 0) {
        return Refuse("The -g option requires -u to also be specifed.");
    }
    // Both bits are needed, 8 + 2 = 10. For -a -u the mask is 18, of which only 2 remains, so it
    // is refused.
    if ((mask & kOptA) != 0 && (mask & (kOptG | kOptU)) != (kOptG | kOptU)) {
        return Refuse("The -a option requires -g and -u to also be specifed.");
    }
    if ((mask & kOptD) != 0 && (mask & (kOptP | kOptG)) == 0) {
        return Refuse("The -d option requires -p or -g to also be specifed.");
    }
    uint32_t state = 0;
    if (int result = StatusBeforeActing(context, &state); result != 0) {
        return result;
    }
    if (Busy(state)) {
        KorvexError("%s", kBusy);
        return KORVEX_FAILURE;
    }
    if ((mask & kOptP) != 0) {
        // A missing -d becomes the current directory only here. The TFTP call gets the null
        // itself, which makes it read the stored path.
        return KorvexFwupdateClientUpdate(context, directory != nullptr ? directory : ".", mask);
    }
    if ((mask & kOptG) != 0) {
        return KorvexFwupdateTftpUpdate(context, address, directory);
    }
    return KORVEX_SUCCESS;
}

int KorvexFwupdateHelp(KorvexExecutionContext* /*context*/)
{
    // A missing type function counts as monolithic, so the -p lines are shown then. On any type
    // but 0 they are left out, and the -u line names -g alone.
    const bool monolithic = korvexLocalBinding.getKivType == nullptr || korvexLocalBinding.getKivType() == 0;
    KorvexPrint("%s", "");
    KorvexPrint("fwupdate -- %s\n", "update the KIV firmware");
    KorvexPrint("Usage:\n");
    if (monolithic) {
        KorvexPrint("korvex fwupdate -p -u [-d <path>]");
    }
    KorvexPrint("korvex fwupdate -g -u -a <ip address> [-d <path>]");
    KorvexPrint("korvex fwupdate -s");
    KorvexPrint("korvex fwupdate -r");
    KorvexPrint("%s", "");
    KorvexPrintRule('-');
    KorvexPrint("%s", "");
    KorvexPrint("Valid Options:\n");
    if (monolithic) {
        KorvexPrint("-p : upload firmware image from the client (KORVEX) (used with -u)");
    }
    KorvexPrint("-g : use TFTP download process for firmware update (used with -u)");
    KorvexPrint(monolithic ? "-u : perform firmware update operation (used with -p and -g)"
                           : "-u : perform firmware update operation (used with -g)");
    KorvexPrint("-a : specifies TFTP server IP address used for firmware image (used with -g)");
    KorvexPrint("-d : specifies source path where firmware image exists (default is local)");
    KorvexPrint("-s : query for current firmware update process status");
    KorvexPrint("-r : rollback to the standby firmware");
    KorvexPrint("%s", "");
    KorvexPrintRule('-');
    KorvexPrint("%s", "");
    KorvexPrint("Usage Examples:\n");
    if (monolithic) {
        KorvexPrint("- Upload a firmware image from the client and start firmware update:\n");
        KorvexPrint("  korvex fwupdate -p -u -d %s\n", "/tmp/images");
    }
    KorvexPrint("- Upload firmware image from TFTP server and start firmware update:\n");
    KorvexPrint("  korvex fwupdate -g -u -a 192.0.2.1 -d /tmp/images\n");
    KorvexPrint("- Query the current status of the firmware update process:\n");
    KorvexPrint("  korvex fwupdate -s\n");
    KorvexPrint("- Rollback to the standby firmware:\n");
    KorvexPrint("  korvex fwupdate -r\n");
    KorvexPrint("%s", "");
    KorvexPrintRule('-');
    KorvexPrint("%s", "");
    if (monolithic) {
        KorvexPrint("NOTE:");
        KorvexPrint("Please ensure the following conditions are satisfied for local firmware\nupdate operations to be "
                    "successful:\n\n1. Appropriate IPMI and managed node drivers must be installed and enabled.\n2. "
                    "On Windows, WMI services must be enabled and running.\n3. KIV Norbal must not be in use by the "
                    "operating system\n   or another application.\n4. USB must be enabled.");
    }
    return 0;
}
