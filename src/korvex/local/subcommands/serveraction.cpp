// serveraction: powers the server down, up, cycles or resets it, or shows
// its power state, through the methods of the system class.
#include <cstring>
#include <string>
#include <string_view>

#include "argtable_scope.h"
#include "kivmethod.h"
#include "oslib.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

struct KorvexServeractionRow {
    const char* action;
    const char* method;
    const char* input;
};

// Maps the word on the command line to a method and its input. "powercycle" and "hardreset" share
// Reset and differ only in the input. The row of nulls ends the search and must stay last.
// "powerstatus" has no row because it is answered before the search.
const KorvexServeractionRow korvexServeractionTable[] = {
    {"powercycle", "Reset", "PowerCycle"},
    {"powerdown", "Stop", nullptr},
    {"powerup", "Start", nullptr},
    {"hardreset", "Reset", nullptr},
    {nullptr, nullptr, nullptr},
};

constexpr uint16_t kPowerSize = 32;
constexpr int kPowerReads = 30;
constexpr uint32_t kPowerPauseMs = 1000;

// "PowerStatus" of the system: CIM status, the value in `power`.
CIM_STATUS PowerStatus(KorvexExecutionContext* context, char (&power)[kPowerSize])
{
    // Clearing first and terminating afterwards, whatever the status, keeps `power` a valid string
    // even when the read fails.
    memset(power, 0, sizeof power);
    CIM_STATUS status =
        context->clientInterface->getProperty(context->handle, KORVEX_SYSTEM_CLASS, "PowerStatus", sizeof power, power);
    power[sizeof power - 1] = '\0';
    return status;
}

// Off the local command line the power state is watched until the action
// shows: at most 30 reads a second apart.
int AwaitPower(KorvexExecutionContext* context, std::string_view action)
{
    const bool cycle = action == "powercycle";
    // The state that ends the wait, or for a power cycle its first half. A cycle that reads ON,
    // OFF, ON passes over the first ON, changes its target at OFF and succeeds at the last.
    // "hardreset" looks for ON from the start, so it can succeed on the first read.
    std::string_view target = action == "powerup" || action == "hardreset" ? "ON" : "OFF";
    // Both halves of a power cycle share the 30 reads; the count does not start again when the
    // target changes. The pauses alone add up to 30 seconds before the timeout, and the time of
    // the reads comes on top.
    for (int read = 0; read < kPowerReads; ++read) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Getting the current power state...\n", TRACE_FILE,
                        __LINE__);
        char power[kPowerSize];
        // One failed read ends the wait with an error; it is not retried on the next round.
        if (PowerStatus(context, power) != CIM_OK) {
            KorvexPrint("%s", KORVEX_GENERIC_REFUSAL);
            return KORVEX_FAILURE;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: System power state: %s\n", TRACE_FILE, __LINE__, power);
        if (target == power) {
            if (!cycle || target == "ON") {
                KorvexPrint("Server power operation successful");
                return KORVEX_SUCCESS;
            }
            target = "ON";   // a power cycle goes on to the power coming back
        }
        OSSleep(kPowerPauseMs);
    }
    KorvexError("Timeout while waiting for server to perform requested power action.");
    return KORVEX_POWER_TIMEOUT;
}

}  // namespace

int KorvexServeraction(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* action = arg_str1(nullptr, nullptr, "action", "server power management operation");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(action, end);
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    // Tested before the parse because the action is a mandatory argument: its absence would
    // otherwise come out as a general syntax error.
    if (argc < 2) {
        KorvexError("A server action command must be specified.");
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    if (action->count == 0) {
        KorvexError("A server action command must be specified.");
        return KORVEX_SYNTAX_ERROR;
    }
    char power[kPowerSize];
    // The state is read before the word is looked at, since both "powerstatus" and the choice of
    // method need it. An unknown action therefore reports missing privileges or a failed read
    // first.
    CIM_STATUS status = PowerStatus(context, power);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        KorvexPrint("Unable to get the current server power status.");
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(status));
        return KORVEX_SYNTAX_ERROR;
    }
    const std::string_view word(action->sval[0]);
    if (word == "powerstatus") {
        KorvexPrint("Server power status: %s", power);
        return KORVEX_SUCCESS;
    }
    const KorvexServeractionRow* row = korvexServeractionTable;
    // The null test comes first, as a string_view must not be compared with a null pointer.
    while (row->action != nullptr && word != row->action) {
        ++row;
    }
    if (row->action == nullptr) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    // Only the exact text "ON" counts as on; any other value, an empty one included, is treated as
    // off.
    const bool on = std::string_view(power) == "ON";
    const char* method = row->method;
    const char* input = row->input;
    // An action whose goal is already reached succeeds without a call.
    if (on && std::string_view(method) == "Start") {
        KorvexPrint("Server is already powered ON.");
        return KORVEX_SUCCESS;
    }
    if (!on && std::string_view(method) == "Stop") {
        KorvexPrint("Server is already powered OFF.");
        return KORVEX_SUCCESS;
    }
    if (!on && std::string_view(method) == "Reset") {
        // Cycling or resetting a switched-off server powers it up.
        method = "Start";
        // The input goes together with the method: "powercycle" on a server that is off changes
        // from Reset with "PowerCycle" to Start with none.
        input = nullptr;
    }
    uint32_t methodStatus = 0;
    status = KorvexInvoke(context, KORVEX_SYSTEM_CLASS, method, input, 0, nullptr, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // The call has to get through and the method has to answer 0; either one failing gives the
    // same refusal, and the trace tells them apart.
    if (status != CIM_OK || methodStatus != 0) {
        TRACE_ASSERT_FAILED();
        KorvexPrint("%s", KORVEX_GENERIC_REFUSAL);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: CIM_STATUS = %d, method status = %u\n", TRACE_FILE,
                        __LINE__, static_cast<int>(status), methodStatus);
        return KORVEX_FAILURE;
    }
    // On the local interface an accepted call is the end: success here means that the action was
    // taken on, not that the new state was seen.
    if (context->interfaceId == KORVEX_INTERFACE_LOCAL) {
        KorvexPrint("Server power operation successful");
        return KORVEX_SUCCESS;
    }
    // The typed word is passed, not the method, because Start may stand in for a cycle or a reset
    // by now.
    return AwaitPower(context, word);
}

int KorvexServeractionHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("serveraction -- %s", "perform system power management operations");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex serveraction <action>\n");
    KorvexPrint("action    server power management operation to peform\n");
    KorvexPrint("Valid actions:\n");
    KorvexPrint("powerdown       - power server off");
    KorvexPrint("powerup         - power server on");
    KorvexPrint("powercycle      - perform server power cycle");
    KorvexPrint("hardreset       - force hard server power reset");
    KorvexPrint("powerstatus     - display current power status of server\n");
    return 0;
}
