// kivresetcfg: restores the Kiv's factory configuration, unless forced not
// while an SD-card partition is created or formatted.
#include "argtable_scope.h"
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

// Sends "ResetConfiguration" to the Kiv after the argument checks and, without -f, after asking
// whether an SD card operation is running. A busy card or a failed busy check ends the command
// before anything is sent. The call's status and the method's own status are then both judged, and
// success means the restoration has been started, not that it has finished.
int KorvexKivresetcfg(KorvexExecutionContext* context, int argc, char** argv)
{
    arg_lit* force = arg_lit0("f", nullptr, "force kivresetcfg");
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(force, end);
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    // One word after the subcommand fits, since argc counts the subcommand itself. "kivresetcfg
    // -f" gives 2 and passes; a single wrong word also passes here and is left to Parse, which
    // leads to the other syntax message.
    if (argc > 2) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    if (argv == nullptr || table.Parse(argc, argv) != 0) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    if (force->count == 0) {
        bool busy = false;
        // With true, a state text that merely contains "In Progress" counts as busy, where
        // kivreset asks for that exact text.
        if (int refused = KorvexNorbalBusy(context, true, &busy); refused != KORVEX_SUCCESS) {
            return refused;
        }
        if (busy) {
            KorvexError("A Norbal SD card partition operation is in progress.  Resetting the Pelta may corrupt the "
                        "Norbal SD card. Use -f flag to force kivresetcfg.");
            return KORVEX_SYNTAX_ERROR;
        }
    }
    uint32_t methodStatus = 0;
    CIM_STATUS status =
        KorvexInvoke(context, KORVEX_KIV_CLASS, "ResetConfiguration", nullptr, 0, nullptr, &methodStatus);
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    // This branch only traces and falls through. The test below reports a failed call and a
    // refusing method with the same message, so the trace line is what tells them apart.
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        "ERROR: %s [%d]: InvokeMethod failed for KIV Reset Config operation, status = %d\n",
                        TRACE_FILE, __LINE__, static_cast<int>(status));
    }
    if (status != CIM_OK || methodStatus != 0) {
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    KorvexPrint("The KIV configuration has initiated restoration to factory defaults. \nPlease wait up to a minute for "
                "this process to complete before accessing \nthe KIV again.");
    return KORVEX_SUCCESS;
}

int KorvexKivresetcfgHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("%s", "");
    KorvexPrint("kivresetcfg -- %s", "restore the KIV configuration to factory defaults");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex kivresetcfg");
    KorvexPrint("korvex kivresetcfg -f");
    KorvexPrint("%s", "");
    KorvexPrintRule('-');
    KorvexPrint("Valid Options:\n");
    KorvexPrint("-f : force kivrest");
    return 0;
}
