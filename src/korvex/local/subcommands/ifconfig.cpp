// ifconfig: the Kiv's "GetInterfaceInfo" text.
#include "kivmethod.h"
#include "nicmethod.h"
#include "output.h"
#include "subcommands.h"

// Hands a constant description of one NIC text method, with its messages for unwanted options and
// for failure, to KorvexNicMethodText, whose return value becomes the exit code; context and
// arguments are passed on unchecked.
const char KORVEX_IFCONFIG_DESCRIPTION[] = "display network interface information";

namespace {
constexpr KorvexNicTextMethod kIfconfig{"GetInterfaceInfo", 8192, 0, KORVEX_MSG_NO_OPTIONS,
                                        "Unable to get NIC interface information"};
}  // namespace

int KorvexIfconfig(KorvexExecutionContext* context, int argc, char** argv)
{
    return KorvexNicMethodText(context, argc, argv, kIfconfig);
}

int KorvexIfconfigHelp(KorvexExecutionContext* /*context*/)
{
    KorvexNicMethodHelpHead("ifconfig", KORVEX_IFCONFIG_DESCRIPTION);
    KorvexPrint("korvex ifconfig\n");
    return 0;
}
