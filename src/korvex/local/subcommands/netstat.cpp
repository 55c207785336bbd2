// netstat: the Kiv's "GetNetworkInfo" text.
#include "kivmethod.h"
#include "nicmethod.h"
#include "output.h"
#include "subcommands.h"

// Describes one NIC method as a constant entry and leaves the argument check, the call and the
// printing to KorvexNicMethodText.
const char KORVEX_NETSTAT_DESCRIPTION[] = "display routing table and network statistics";

namespace {
// Zero arguments means argc must be 1; the null last field selects the generic refusal for a
// failed call.
constexpr KorvexNicTextMethod kNetstat{"GetNetworkInfo", 16384, 0, KORVEX_MSG_NO_OPTIONS, nullptr};
}  // namespace

int KorvexNetstat(KorvexExecutionContext* context, int argc, char** argv)
{
    return KorvexNicMethodText(context, argc, argv, kNetstat);
}

int KorvexNetstatHelp(KorvexExecutionContext* /*context*/)
{
    KorvexNicMethodHelpHead("netstat", KORVEX_NETSTAT_DESCRIPTION);
    KorvexPrint("korvex netstat\n");
    return 0;
}
