// localconredirdisable: a local administrator forbids (1) or allows again
// (0) the Kiv's remote console redirection.
#include "decimal.h"
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"
#include "vmcommands.h"

// Writes the "Local_disable" property from a single word, 0 or 1, and reports the new state. The
// word is checked in full before the property is set, so a bad value changes nothing. The separate
// help function forwards to another help text.
int KorvexLocalConRedirDisable(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n Value of  argc is %d \n", TRACE_FILE, __LINE__, argc);
    // Exactly one word must follow the subcommand; argv[1] is traced and parsed only after this
    // test.
    if (argc != 2) {
        KorvexError("%s", KORVEX_MSG_SYNTAX);
        return KORVEX_SYNTAX_ERROR;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n Value of  argv[1] is %s \n", TRACE_FILE, __LINE__, argv[1]);
    // Decimal digits only: "0x1" and "0x" would read as 0 and enable.
    uint32_t value = 0;
    if (!SyscoreDecimal(argv[1], 1, value)) {
        KorvexError("The specified object value is not valid.");
        return KORVEX_SYNTAX_ERROR;
    }
    // The property is a disable flag, so 1 turns redirection off. The closing message tests the
    // same value, which keeps the printed state in step with what was written.
    CIM_STATUS status =
        context->clientInterface->setProperty(context->handle, KORVEX_CONSRED_CLASS, "Local_disable", value ? "1" : "0");
    if (status == CIM_ACCESS_DENIED) {
        KorvexError("%s", KORVEX_MSG_PRIVILEGES);
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    }
    if (status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n",
                        TRACE_FILE, __LINE__, KORVEX_CONSRED_CLASS, "Local_disable", static_cast<int>(status));
        KorvexError("%s", KORVEX_GENERIC_REFUSAL);
        return KORVEX_FAILURE;
    }
    KorvexPrint("%s", value ? "Remote console redirection is disabled\n" : "Remote console redirection is enabled\n");
    return KORVEX_SUCCESS;
}

// Forwards to KorvexLocalConRedirDisableHelp, so the help text is kept in one place for both
// names.
int KorvexVkvmConReLocalDisHelp(KorvexExecutionContext* context)
{
    return KorvexLocalConRedirDisableHelp(context);
}
