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

KORVEX_PENDING(KorvexArp)
KORVEX_PENDING(KorvexGetsvctag)
KORVEX_PENDING(KorvexGetsysinfo)
KORVEX_PENDING(KorvexIfconfig)
KORVEX_PENDING(KorvexNetstat)
KORVEX_PENDING(KorvexPing)
KORVEX_PENDING(KorvexKivdump)
KORVEX_PENDING(KorvexTestemail)
KORVEX_PENDING(KorvexTesttrap)
KORVEX_PENDING(KcsPtGenericHandler)
KORVEX_PENDING(KcsPtSslcertdownload)
KORVEX_PENDING(KcsPtSslcertupload)
KORVEX_PENDING(KcsPtSslcsrgen)
KORVEX_PENDING(KcsPtSslkeyupload)

KORVEX_PENDING_HELP(KorvexArpHelp, "arp")
KORVEX_PENDING_HELP(KorvexGetsvctagHelp, "getsvctag")
KORVEX_PENDING_HELP(KorvexGetsysinfoHelp, "getsysinfo")
KORVEX_PENDING_HELP(KorvexIfconfigHelp, "ifconfig")
KORVEX_PENDING_HELP(KorvexNetstatHelp, "netstat")
KORVEX_PENDING_HELP(KorvexPingHelp, "ping")
KORVEX_PENDING_HELP(KorvexKivdumpHelp, "kivdump")
KORVEX_PENDING_HELP(KorvexTestemailHelp, "testemail")
KORVEX_PENDING_HELP(KorvexTesttrapHelp, "testtrap")
KORVEX_PENDING_HELP(KcsPtGetLedHelp, "getled")
KORVEX_PENDING_HELP(KcsPtGetVersionHelp, "getversion")
KORVEX_PENDING_HELP(KcsPtGetZelVersionHelp, "getzelversion")
KORVEX_PENDING_HELP(KcsPtSetLedHelp, "setled")
KORVEX_PENDING_HELP(KcsPtGenSslEncrStrenghtHelp, "sslencryptionstrength")
KORVEX_PENDING_HELP(KcsPtSslKeyUploadHelp, "sslkeyupload")
KORVEX_PENDING_HELP(KcsPtSslResetCfgHelp, "sslresetcfg")
