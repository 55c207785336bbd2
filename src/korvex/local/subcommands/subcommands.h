// Handlers and help printers of the command tables, one source file per
// subcommand in this folder.
#pragma once

#include "korvex.h"

// Declares the functions that command tables can point to, giving all handlers one signature and
// all help printers another. The two macros keep those signatures in a single place, so a change
// here reaches every declaration, and a definition that no longer matches becomes a different
// overload instead of the declared function. The macros leave out the semicolon, which each use
// supplies. Two plain functions that are not handlers are declared among them, because their
// parameters differ.
#define KORVEX_DECLARE_HANDLER(name) int name(KorvexExecutionContext* context, int argc, char** argv)
// Help printers take the context but no arguments. A printer that has no use for it, such as the
// one for setniccfg, leaves the parameter unnamed and still fits the type.
#define KORVEX_DECLARE_HELP(name) int name(KorvexExecutionContext* context)

// Descriptions that a row and its help printer share.
extern const char KORVEX_VERSION_DESCRIPTION[];
// The source file that defines one of these has to include this header: a const array at namespace
// scope has internal linkage in C++ unless an extern declaration comes first. Their length is
// unknown here, so sizeof cannot be applied to them. Not every command has an entry; setniccfg,
// for one, spells its description out in its help printer.
extern const char KORVEX_HELP_DESCRIPTION[];
extern const char KORVEX_ARP_DESCRIPTION[];
extern const char KORVEX_GETSVCTAG_DESCRIPTION[];
extern const char KORVEX_GETSYSINFO_DESCRIPTION[];
extern const char KORVEX_IFCONFIG_DESCRIPTION[];
extern const char KORVEX_KIVDUMP_DESCRIPTION[];
extern const char KORVEX_NETSTAT_DESCRIPTION[];
extern const char KORVEX_PING_DESCRIPTION[];
extern const char KORVEX_TESTEMAIL_DESCRIPTION[];
extern const char KORVEX_TESTTRAP_DESCRIPTION[];

// Handlers return the exit code as an int. The name passed to the macro is the function's exact
// name, so a new command needs a line here as well as a definition.
KORVEX_DECLARE_HANDLER(KorvexArp);
KORVEX_DECLARE_HANDLER(KorvexClearasrscreen);
KORVEX_DECLARE_HANDLER(KorvexCloseSsn);
KORVEX_DECLARE_HANDLER(KorvexClrkivlog);
KORVEX_DECLARE_HANDLER(KorvexClrsel);
KORVEX_DECLARE_HANDLER(KorvexConfig);
KORVEX_DECLARE_HANDLER(KorvexCoredump);
KORVEX_DECLARE_HANDLER(KorvexCoredumpdelete);
KORVEX_DECLARE_HANDLER(KorvexFwupdate);
KORVEX_DECLARE_HANDLER(KorvexGetconfig);
KORVEX_DECLARE_HANDLER(KorvexGetniccfg);
// No command-table row reaches it.
KORVEX_DECLARE_HANDLER(KorvexGetteaminfo);
KORVEX_DECLARE_HANDLER(KorvexGetkivlog);
KORVEX_DECLARE_HANDLER(KorvexGetkivtime);
KORVEX_DECLARE_HANDLER(KorvexGetsel);
KORVEX_DECLARE_HANDLER(KorvexGetssninfo);
// No command-table row reaches it.
KORVEX_DECLARE_HANDLER(KorvexGetsensors);
KORVEX_DECLARE_HANDLER(KorvexGetsvctag);
KORVEX_DECLARE_HANDLER(KorvexGetsysinfo);
// The report of the sections in the mask; without headers it is one line
// of quoted titles and values.
int KorvexShowSysinfo(KorvexExecutionContext* context, uint8_t sectionMask, bool noHeaders);
KORVEX_DECLARE_HANDLER(KorvexGettracelog);
KORVEX_DECLARE_HANDLER(KorvexIfconfig);
KORVEX_DECLARE_HANDLER(KorvexKrbkeytabupload);
KORVEX_DECLARE_HANDLER(KorvexLocalConRedirDisable);
KORVEX_DECLARE_HANDLER(KorvexNetstat);
KORVEX_DECLARE_HANDLER(KorvexPing);
KORVEX_DECLARE_HANDLER(KorvexKivdump);
// kivdump's heading: a rule of '=', " TITLE", a rule; nothing for null.
int KorvexKivdumpDisplayHeader(const char* title);
KORVEX_DECLARE_HANDLER(KorvexKivreset);
KORVEX_DECLARE_HANDLER(KorvexKivresetcfg);
KORVEX_DECLARE_HANDLER(KorvexRemoteImage);
KORVEX_DECLARE_HANDLER(KorvexServeraction);
KORVEX_DECLARE_HANDLER(KorvexSetniccfg);
KORVEX_DECLARE_HANDLER(KorvexSSHPKAuth);
KORVEX_DECLARE_HANDLER(KorvexSslcertdownload);
KORVEX_DECLARE_HANDLER(KorvexSslcertupload);
KORVEX_DECLARE_HANDLER(KorvexSslcertview);
// Unlike the certificate commands beside it, this one accepts a call with no options and then
// generates a CSR.
KORVEX_DECLARE_HANDLER(KorvexSslcsrgen);
// Defined in sslcertupload.cpp together with KorvexSslcertupload, because both build their
// parameters with the same helper.
KORVEX_DECLARE_HANDLER(KorvexSslkeyupload);
KORVEX_DECLARE_HANDLER(KorvexTestemail);
KORVEX_DECLARE_HANDLER(KorvexTesttrap);
KORVEX_DECLARE_HANDLER(KorvexUsercertupload);
KORVEX_DECLARE_HANDLER(KorvexUsercertview);
KORVEX_DECLARE_HANDLER(KorvexVersion);
KORVEX_DECLARE_HANDLER(KorvexCreatepartition);
KORVEX_DECLARE_HANDLER(KorvexnorbalsdControl);
KORVEX_DECLARE_HANDLER(KorvexVmdisconnect);
KORVEX_DECLARE_HANDLER(KorvexVmkey);
// The KcsPt handlers and help printers do not pair up by name: there are help printers for LED and
// version commands below, but no handler named after them.
KORVEX_DECLARE_HANDLER(KcsPtGenericHandler);
KORVEX_DECLARE_HANDLER(KcsPtSslcertdownload);
KORVEX_DECLARE_HANDLER(KcsPtSslcertupload);
KORVEX_DECLARE_HANDLER(KcsPtSslcsrgen);
KORVEX_DECLARE_HANDLER(KcsPtSslkeyupload);

// Most printers are named after their handler with Help appended, but nothing enforces it, so look
// a name up here before using it.
KORVEX_DECLARE_HELP(KorvexArpHelp);
KORVEX_DECLARE_HELP(KorvexClearasrscreenHelp);
KORVEX_DECLARE_HELP(KorvexCloseSsnHelp);
KORVEX_DECLARE_HELP(KorvexClrkivlogHelp);
KORVEX_DECLARE_HELP(KorvexClrselHelp);
KORVEX_DECLARE_HELP(KorvexConfigHelp);
KORVEX_DECLARE_HELP(KorvexCoredumpHelp);
KORVEX_DECLARE_HELP(KorvexCoredumpdeleteHelp);
KORVEX_DECLARE_HELP(KorvexFwupdateHelp);
KORVEX_DECLARE_HELP(KorvexGetconfigHelp);
KORVEX_DECLARE_HELP(KorvexGetniccfgHelp);
KORVEX_DECLARE_HELP(KorvexGetteaminfoHelp);
KORVEX_DECLARE_HELP(KorvexGetkivlogHelp);
KORVEX_DECLARE_HELP(KorvexGetkivtimeHelp);
KORVEX_DECLARE_HELP(KorvexGetselHelp);
KORVEX_DECLARE_HELP(KorvexGetssninfoHelp);
KORVEX_DECLARE_HELP(KorvexGetsensorsHelp);
KORVEX_DECLARE_HELP(KorvexGetsvctagHelp);
KORVEX_DECLARE_HELP(KorvexGetsysinfoHelp);
KORVEX_DECLARE_HELP(KorvexGettracelogHelp);
KORVEX_DECLARE_HELP(KorvexIfconfigHelp);
KORVEX_DECLARE_HELP(KorvexKrbkeytabuploadHelp);
// No handler above shares this stem, so it cannot be found by the usual naming pattern.
KORVEX_DECLARE_HELP(KorvexVkvmConReLocalDisHelp);
KORVEX_DECLARE_HELP(KorvexNetstatHelp);
KORVEX_DECLARE_HELP(KorvexPingHelp);
KORVEX_DECLARE_HELP(KorvexKivdumpHelp);
KORVEX_DECLARE_HELP(KorvexKivresetHelp);
KORVEX_DECLARE_HELP(KorvexKivresetcfgHelp);
KORVEX_DECLARE_HELP(KorvexRemoteImageHelp);
KORVEX_DECLARE_HELP(KorvexServeractionHelp);
KORVEX_DECLARE_HELP(KorvexSetniccfgHelp);
KORVEX_DECLARE_HELP(KorvexSSHPKAuthHelp);
KORVEX_DECLARE_HELP(KorvexSslcertdownloadHelp);
KORVEX_DECLARE_HELP(KorvexSslcertuploadHelp);
KORVEX_DECLARE_HELP(KorvexSslcertviewHelp);
KORVEX_DECLARE_HELP(KorvexSslcsrgenHelp);
KORVEX_DECLARE_HELP(KorvexSslkeyuploadHelp);
KORVEX_DECLARE_HELP(KorvexTestemailHelp);
KORVEX_DECLARE_HELP(KorvexTesttrapHelp);
KORVEX_DECLARE_HELP(KorvexUsercertuploadHelp);
KORVEX_DECLARE_HELP(KorvexUsercertviewHelp);
KORVEX_DECLARE_HELP(KorvexVersionHelp);
KORVEX_DECLARE_HELP(KorvexCreatepartitionHelp);
// Differs from KorvexnorbalsdControl in letter case as well as ending, so a case-sensitive search
// for one misses the other.
KORVEX_DECLARE_HELP(KorvexnorbalSDHelp);
KORVEX_DECLARE_HELP(KorvexVmdisconnectHelp);
KORVEX_DECLARE_HELP(KorvexVmkeyHelp);
KORVEX_DECLARE_HELP(KcsPtGetLedHelp);
KORVEX_DECLARE_HELP(KcsPtGetVersionHelp);
KORVEX_DECLARE_HELP(KcsPtGetZelVersionHelp);
KORVEX_DECLARE_HELP(KcsPtSetLedHelp);
// The spelling is part of the linked name; declaration, definition and every use have to change
// together.
KORVEX_DECLARE_HELP(KcsPtGenSslEncrStrenghtHelp);
KORVEX_DECLARE_HELP(KcsPtSslKeyUploadHelp);
KORVEX_DECLARE_HELP(KcsPtSslResetCfgHelp);
