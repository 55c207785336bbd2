// coredumpdelete: deletes the Kiv's last core dump.
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"

// Passes the DeleteCoredump method and its success text to the shared simple-action helper, whose
// result becomes the exit code; the help function prints the usage.
int KorvexCoredumpdelete(KorvexExecutionContext* context, int argc, char** /*argv*/)
{
    return KorvexKivSimpleAction(context, argc, "DeleteCoredump", "coredumpdelete", "Coredump request completed successfully");
}

int KorvexCoredumpdeleteHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("coredumpdelete -- %s", "delete the last KIV coredump");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex coredumpdelete\n");
    return 0;
}
