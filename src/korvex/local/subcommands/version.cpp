// The version subcommand.
#include "output.h"
#include "subcommands.h"
#include "version.h"

const char KORVEX_VERSION_DESCRIPTION[] = "display the version info of KORVEX";

int KorvexVersion(KorvexExecutionContext* /*context*/, int argc, char** /*argv*/)
{
    // argc counts the subcommand name too, so a plain "version" has 1 and one further word makes
    // 2.
    if (argc >= 2) {
        KorvexError("The specified subcommand does not take any options");
        return KORVEX_SYNTAX_ERROR;
    }
    // The single spaces put a visually empty line before and after the version block.
    KorvexPrint(" ");
    KorvexShowVersionInfo();
    KorvexPrint(" ");
    return KORVEX_SUCCESS;
}

int KorvexVersionHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("version -- %s", KORVEX_VERSION_DESCRIPTION);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex version\n");
    return 0;
}
