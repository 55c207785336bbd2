// clrkivlog: clears the Kiv's own log. Its failure is a note on standard
// output, without "ERROR: ".
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"

int KorvexClrkivlog(KorvexExecutionContext* context, int argc, char** /*argv*/)
{
    return KorvexClearMessageLog(
        context, argc, "KIVLOG", "The KIV log was cleared successfully",
        "Unable to clear the KIV log. \nPossible reason may be that Local Configuration using KORVEX is disabled.",
        true);
}

int KorvexClrkivlogHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("clrkivlog -- %s", "clear the KIV log");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex clrkivlog\n");
    return 0;
}
