// ping: the Kiv sends ICMP echo requests to one IPv4 address and answers
// with the text of the run.
#include "kivmethod.h"
#include "nicmethod.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

const char KORVEX_PING_DESCRIPTION[] = "send ICMP echo packets on the network";

namespace {
constexpr KorvexNicTextMethod kPing{"SendPing", 8192, 1, KORVEX_MSG_SYNTAX, nullptr};
}  // namespace

int KorvexPing(KorvexExecutionContext* context, int argc, char** argv)
{
    // The address is checked before anything is asked of the Kiv.
    if (context != nullptr && argc == 2 && argv != nullptr && StrIsIpAddress(argv[1]) == 0) {
        KorvexError("Invalid IP address specified.");
        return KORVEX_SYNTAX_ERROR;
    }
    return KorvexNicMethodText(context, argc, argv, kPing);
}

int KorvexPingHelp(KorvexExecutionContext* /*context*/)
{
    KorvexNicMethodHelpHead("ping", KORVEX_PING_DESCRIPTION);
    KorvexPrint("korvex ping <ipaddress>\n");
    KorvexPrint("ipaddress : the IP address of the remote endpoint to ping\n");
    return 0;
}
