// kivreset: restarts the Kiv. It refuses while a firmware update runs (even
// with -f) and, unless forced, while an SD-card partition is created or
// formatted. soft and hard run the same reset: the Reset method has no type.
#include <string_view>

#include "argtable_scope.h"
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {
// Restarts the Kiv through a chain of checks, each of which ends the command with its own message
// and exit code. KorvexKivreset parses the command line, asks for the firmware update state,
// checks the type word, asks for running SD card operations and only then invokes "Reset". The
// update state is judged before the type word and before -f is looked at, so -f skips the SD card
// question and nothing else. The help function prints fixed text and touches no state.
constexpr uint32_t kStatusTextSize = 256;
}  // namespace

int KorvexKivreset(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_str* type = arg_str0(nullptr, nullptr, "type", "soft or hard");
    arg_lit* force = arg_lit0("f", nullptr, "force kivreset");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(type, force, end);
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    // argc counts the subcommand word too: "kivreset soft -f" gives 3, the longest form accepted.
    // Four or more words are refused before the parser sees them.
    if (argc >= 4 || table.Parse(argc, argv) != 0) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    // A status that cannot be read is reported, never taken for "no update".
    uint32_t state = 0, percent = 0;
    char text[kStatusTextSize] = {};
    const int query = KorvexFwupdateGetStatus(context, &state, &percent, text, sizeof text);
    if (query == KORVEX_INSUFFICIENT_PRIVILEGES) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (query != 0) {
        KorvexError("%s", KORVEX_MSG_NO_FWSTATUS);
        return KORVEX_FAILURE;
    }
    // Just these three states refuse. Completed (5), ready (11) and other values let the reset go
    // on.
    if (state == KORVEX_FW_PREPARING || state == KORVEX_FW_UPDATING || state == KORVEX_FW_RESETTING) {
        KorvexError("A firmware update is currently in progress. Unable to reset the\nKIV at this time.");
        return KORVEX_FAILURE;
    }
    // arg_str0 makes the type optional for the parser, so the count must be tested before sval[0]
    // is read. The comparison is case-sensitive: "Soft" is refused as a syntax error.
    const std::string_view kind = type->count > 0 ? type->sval[0] : "";
    if (kind != "soft" && kind != "hard") {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    if (force->count == 0) {
        bool busy = false;
        // With false, a state text has to be exactly "In Progress" to count as busy; kivresetcfg
        // passes true for the wider match.
        if (int refused = KorvexNorbalBusy(context, false, &busy); refused != KORVEX_SUCCESS) {
            return refused;
        }
        if (busy) {
            KorvexError("A Norbal SD card partition operation is in progress.  Resetting the Pelta may corrupt the "
                        "Norbal SD card. Use -f flag to force kivreset.");
            return KORVEX_SYNTAX_ERROR;
        }
    }
    uint32_t methodStatus = 0;
    CIM_STATUS status = KorvexInvoke(context, KORVEX_KIV_CLASS, "Reset", nullptr, 0, nullptr, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: InvokeMethod failed for KIV Reset operation, status = %d\n",
                        TRACE_FILE, __LINE__, static_cast<int>(status));
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    // The call and the method report separately: status can be CIM_OK while the method itself
    // refused. Both must be zero before the done message is printed.
    if (methodStatus != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    KorvexPrint("%s", KORVEX_MSG_RESET_DONE);
    return KORVEX_SUCCESS;
}

int KorvexKivresetHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("%s", "");
    KorvexPrint("kivreset -- %s", "perform a KIV reset operation");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex kivreset soft");
    KorvexPrint("korvex kivreset hard");
    KorvexPrint("korvex kivreset soft -f");
    KorvexPrint("korvex kivreset hard -f");
    KorvexPrint("%s", "");
    KorvexPrintRule('-');
    KorvexPrint("Valid Options:\n");
    KorvexPrint("-f : force kivrest");
    KorvexPrint("Note: soft and hard perform the same KIV reset.");
    return 0;
}
