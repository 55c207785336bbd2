// arp: the Kiv's "GetArpInfo" text.
#include "kivmethod.h"
#include "nicmethod.h"
#include "output.h"
#include "subcommands.h"

// Gives the shared NIC text method one constant descriptor and returns its exit code unchanged, so
// the call, its options and its failures are handled there; help is printed here.
const char KORVEX_ARP_DESCRIPTION[] = "display the networking ARP table";

namespace {
constexpr KorvexNicTextMethod kArp{"GetArpInfo", 8192, 0, KORVEX_MSG_NO_OPTIONS, nullptr};
}  // namespace

int KorvexArp(KorvexExecutionContext* context, int argc, char** argv)
{
    return KorvexNicMethodText(context, argc, argv, kArp);
}

int KorvexArpHelp(KorvexExecutionContext* /*context*/)
{
    KorvexNicMethodHelpHead("arp", KORVEX_ARP_DESCRIPTION);
    KorvexPrint("korvex arp\n");
    return 0;
}
