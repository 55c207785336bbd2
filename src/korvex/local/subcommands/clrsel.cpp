// clrsel: clears the IPMI system event log.
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

// Refuses a null argv itself, because the shared log-clearing helper is given only argc, then
// passes on the log name with both result texts and returns the helper's exit code; the help text
// stands apart.
int KorvexClrsel(KorvexExecutionContext* context, int argc, char** argv)
{
    if (argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    return KorvexClearMessageLog(
        context, argc, "SEL", "The SEL was cleared successfully",
        "Unable to clear the SEL. \nPossible reason may be that Local Configuration using KORVEX is disabled.", false);
}

int KorvexClrselHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("clrsel -- %s", "clear the System Event Log (SEL)");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex clrsel\n");
    return 0;
}
