// PENDING: subcommands whose source files are not part of this build yet.
// Each answers that it is not available, so that no command line reports
// success for work that was not done. A subcommand's own file replaces its
// lines here.
#include "output.h"
#include "subcommands.h"

namespace {

int NotBuilt(int argc, char** argv)
{
    KorvexError("The subcommand %s is not available in this build.", argc > 0 && argv[0] ? argv[0] : "");
    return KORVEX_FAILURE;
}

int HelpNotBuilt(const char* name)
{
    KorvexError("Help for the subcommand %s is not available in this build.", name);
    return KORVEX_FAILURE;
}

}  // namespace

#define KORVEX_PENDING(handler) \
    KORVEX_DECLARE_HANDLER(handler) { (void)context; return NotBuilt(argc, argv); }
#define KORVEX_PENDING_HELP(help, name) \
    KORVEX_DECLARE_HELP(help) { (void)context; return HelpNotBuilt(name); }

KORVEX_PENDING(KorvexLocalConRedirDisable)
KORVEX_PENDING(KorvexRemoteImage)
KORVEX_PENDING(KorvexVmdisconnect)
KORVEX_PENDING(KorvexVmkey)

KORVEX_PENDING_HELP(KorvexVkvmConReLocalDisHelp, "localconredirdisable")
KORVEX_PENDING_HELP(KorvexRemoteImageHelp, "remoteimage")
KORVEX_PENDING_HELP(KorvexVmdisconnectHelp, "vmdisconnect")
KORVEX_PENDING_HELP(KorvexVmkeyHelp, "vmkey")
