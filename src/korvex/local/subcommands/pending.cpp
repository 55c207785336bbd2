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
KORVEX_PENDING(KorvexClearasrscreen)
KORVEX_PENDING(KorvexClrkivlog)
KORVEX_PENDING(KorvexClrsel)
KORVEX_PENDING(KorvexCoredump)
KORVEX_PENDING(KorvexCoredumpdelete)
KORVEX_PENDING(KorvexFwupdate)
KORVEX_PENDING(KorvexGetkivlog)
KORVEX_PENDING(KorvexGetkivtime)
KORVEX_PENDING(KorvexGetsel)
KORVEX_PENDING(KorvexGetsvctag)
KORVEX_PENDING(KorvexGetsysinfo)
KORVEX_PENDING(KorvexGettracelog)
KORVEX_PENDING(KorvexIfconfig)
KORVEX_PENDING(KorvexKrbkeytabupload)
KORVEX_PENDING(KorvexLocalConRedirDisable)
KORVEX_PENDING(KorvexNetstat)
KORVEX_PENDING(KorvexPing)
KORVEX_PENDING(KorvexKivdump)
KORVEX_PENDING(KorvexKivreset)
KORVEX_PENDING(KorvexKivresetcfg)
KORVEX_PENDING(KorvexRemoteImage)
KORVEX_PENDING(KorvexServeraction)
KORVEX_PENDING(KorvexSSHPKAuth)
KORVEX_PENDING(KorvexSslcertdownload)
KORVEX_PENDING(KorvexSslcertupload)
KORVEX_PENDING(KorvexSslcertview)
KORVEX_PENDING(KorvexSslcsrgen)
KORVEX_PENDING(KorvexSslkeyupload)
KORVEX_PENDING(KorvexTestemail)
KORVEX_PENDING(KorvexTesttrap)
KORVEX_PENDING(KorvexUsercertupload)
KORVEX_PENDING(KorvexUsercertview)
KORVEX_PENDING(KorvexVmdisconnect)
KORVEX_PENDING(KorvexVmkey)
KORVEX_PENDING(KcsPtGenericHandler)
KORVEX_PENDING(KcsPtSslcertdownload)
KORVEX_PENDING(KcsPtSslcertupload)
KORVEX_PENDING(KcsPtSslcsrgen)
KORVEX_PENDING(KcsPtSslkeyupload)

KORVEX_PENDING_HELP(KorvexArpHelp, "arp")
KORVEX_PENDING_HELP(KorvexClearasrscreenHelp, "clearasrscreen")
KORVEX_PENDING_HELP(KorvexClrkivlogHelp, "clrkivlog")
KORVEX_PENDING_HELP(KorvexClrselHelp, "clrsel")
KORVEX_PENDING_HELP(KorvexCoredumpHelp, "coredump")
KORVEX_PENDING_HELP(KorvexCoredumpdeleteHelp, "coredumpdelete")
KORVEX_PENDING_HELP(KorvexFwupdateHelp, "fwupdate")
KORVEX_PENDING_HELP(KorvexGetkivlogHelp, "getkivlog")
KORVEX_PENDING_HELP(KorvexGetkivtimeHelp, "getkivtime")
KORVEX_PENDING_HELP(KorvexGetselHelp, "getsel")
KORVEX_PENDING_HELP(KorvexGetsvctagHelp, "getsvctag")
KORVEX_PENDING_HELP(KorvexGetsysinfoHelp, "getsysinfo")
KORVEX_PENDING_HELP(KorvexGettracelogHelp, "gettracelog")
KORVEX_PENDING_HELP(KorvexIfconfigHelp, "ifconfig")
KORVEX_PENDING_HELP(KorvexKrbkeytabuploadHelp, "krbkeytabupload")
KORVEX_PENDING_HELP(KorvexVkvmConReLocalDisHelp, "localconredirdisable")
KORVEX_PENDING_HELP(KorvexNetstatHelp, "netstat")
KORVEX_PENDING_HELP(KorvexPingHelp, "ping")
KORVEX_PENDING_HELP(KorvexKivdumpHelp, "kivdump")
KORVEX_PENDING_HELP(KorvexKivresetHelp, "kivreset")
KORVEX_PENDING_HELP(KorvexKivresetcfgHelp, "kivresetcfg")
KORVEX_PENDING_HELP(KorvexRemoteImageHelp, "remoteimage")
KORVEX_PENDING_HELP(KorvexServeractionHelp, "serveraction")
KORVEX_PENDING_HELP(KorvexSSHPKAuthHelp, "sshpkauth")
KORVEX_PENDING_HELP(KorvexSslcertdownloadHelp, "sslcertdownload")
KORVEX_PENDING_HELP(KorvexSslcertuploadHelp, "sslcertupload")
KORVEX_PENDING_HELP(KorvexSslcertviewHelp, "sslcertview")
KORVEX_PENDING_HELP(KorvexSslcsrgenHelp, "sslcsrgen")
KORVEX_PENDING_HELP(KorvexSslkeyuploadHelp, "sslkeyupload")
KORVEX_PENDING_HELP(KorvexTestemailHelp, "testemail")
KORVEX_PENDING_HELP(KorvexTesttrapHelp, "testtrap")
KORVEX_PENDING_HELP(KorvexUsercertuploadHelp, "usercertupload")
KORVEX_PENDING_HELP(KorvexUsercertviewHelp, "usercertview")
KORVEX_PENDING_HELP(KorvexVmdisconnectHelp, "vmdisconnect")
KORVEX_PENDING_HELP(KorvexVmkeyHelp, "vmkey")
KORVEX_PENDING_HELP(KcsPtGetLedHelp, "getled")
KORVEX_PENDING_HELP(KcsPtGetVersionHelp, "getversion")
KORVEX_PENDING_HELP(KcsPtGetZelVersionHelp, "getzelversion")
KORVEX_PENDING_HELP(KcsPtSetLedHelp, "setled")
KORVEX_PENDING_HELP(KcsPtGenSslEncrStrenghtHelp, "sslencryptionstrength")
KORVEX_PENDING_HELP(KcsPtSslKeyUploadHelp, "sslkeyupload")
KORVEX_PENDING_HELP(KcsPtSslResetCfgHelp, "sslresetcfg")
