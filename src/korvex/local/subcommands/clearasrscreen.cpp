// clearasrscreen: clears the server's last captured crash screen.
#include "kivmethod.h"
#include "output.h"
#include "subcommands.h"

// Leaves the whole action to the shared helper, which gets the method name and the success text,
// and returns its exit code unchanged; argv is not looked at.
int KorvexClearasrscreen(KorvexExecutionContext* context, int argc, char** /*argv*/)
{
    return KorvexKivSimpleAction(context, argc, "ClearAsrScreen", "clearasr", "ASR request completed successfully");
}

int KorvexClearasrscreenHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("clearasrscreen -- %s", "clear the last ASR (crash) screen");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex clearasrscreen\n");
    return 0;
}
