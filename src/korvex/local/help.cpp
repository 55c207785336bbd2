// The help subcommand and the listing of the active command table.
#include <strings.h>

#include "korvex.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

// A namespace-scope const has internal linkage unless an extern declaration comes first, so the
// header declaration must stay for the command table to link to this text.
const char KORVEX_HELP_DESCRIPTION[] = "display usage summary for a subcommand";

// Lists just the rows the context's interface and controller type allow. Dispatch must have chosen
// the table before this is called.
void KorvexShowSubcommands(KorvexExecutionContext* context)
{
    if (context == nullptr || pCommandTableTemp == nullptr) {
        TRACE_ASSERT_FAILED();
        return;
    }
    for (uint16_t i = 0; pCommandTableTemp[i].name != nullptr; ++i) {
        const KorvexCommandEntry& row = pCommandTableTemp[i];
        if (!KorvexRowSupported(row, context->interfaceId)) continue;
        const char* name = strcasecmp(row.name, "help") == 0 ? "help [subcommand]" : row.name;
        KorvexPrint(" %-22s -- %s", name, row.description);
    }
}

int KorvexHelp(KorvexExecutionContext* context, int argc, char** argv)
{
    if (context == nullptr || pCommandTableTemp == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    // argv[0] is the subcommand itself, so an argc of 1 means no name was given. A plain "korvex
    // help" is answered in Dispatch; "korvex -d help" and "korvex HELP" arrive here.
    if (argc < 2) {
        KorvexPrint("\n");
        KorvexShowSubcommands(context);
        KorvexPrint("\n");
        return KORVEX_FAILURE;
    }
    if (argc > 2) {
        KorvexError("Invalid syntax. Too many options specified.");
        return KORVEX_FAILURE;
    }
    // Exact names here, unlike the dispatcher; the hidden table is not searched.
    uint32_t kivType = korvexLocalBinding.getKivType();
    const KorvexCommandEntry* found = nullptr;
    for (const KorvexCommandEntry* row = pCommandTableTemp; row->name != nullptr; ++row) {
        // The interface is left out of this test on purpose of the note below: a command refused
        // on this interface still gets its help text.
        if (StrEqual(row->name, argv[1]) && KorvexKivTypeAllows(row->supportMask, kivType)) {
            found = row;
            break;
        }
    }
    if (found == nullptr || found->help == nullptr) {
        KorvexError("Invalid subcommand specified.");
        return KORVEX_FAILURE;
    }
    // A help text the middleware could not give ends with its status.
    const int helped = found->help(context);
    if ((found->supportMask & context->interfaceId) == 0) {
        KorvexPrint("%s", "");
        KorvexPrint("%s", KORVEX_NOT_SUPPORTED_NOTE);
        KorvexPrint("%s", "");
    }
    // Returns the larger of the two, so a printed help text does not by itself give
    // KORVEX_SUCCESS, and Dispatch then runs its BMC probe.
    return helped > KORVEX_FAILURE ? helped : KORVEX_FAILURE;
}

int KorvexShowHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("help -- %s", KORVEX_HELP_DESCRIPTION);
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex help <subcommand>\n");
    return 0;
}
