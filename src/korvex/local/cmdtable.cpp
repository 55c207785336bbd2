// The command tables of local mode. Each row is defined once; the
// pass-through table reuses the local rows it does not replace.
#include "korvex.h"
#include "subcommands.h"

namespace {

// Rows are filled in the order name, handler, description, help function, support mask.
// KorvexRowSupported reads the mask in two steps: it must share a bit with the caller's interface
// id, and on the local interface KorvexKivTypeAllows must also accept it for the controller type.
// A row that fails is left out of the listing, and Dispatch answers it with a note and
// KORVEX_NOT_SUPPORTED without calling the handler.
constexpr uint32_t kAll = KORVEX_SUPPORT_ALL;

// Local rows.
constexpr KorvexCommandEntry kHelp{"help", KorvexHelp, KORVEX_HELP_DESCRIPTION, KorvexShowHelp, kAll};
// 0x3000003A has no bit 0x1, so for an interface id of 0x1 the test 0x3000003A & 0x1 gives 0 and
// the row is refused, while an id of 0x2 passes that test. The interface does not block the help
// text: KorvexHelp checks just the controller type when it looks a row up, and adds the note after
// the text.
constexpr KorvexCommandEntry kArp{"arp", KorvexArp, KORVEX_ARP_DESCRIPTION, KorvexArpHelp, 0x3000003A};
constexpr KorvexCommandEntry kClearasrscreen{"clearasrscreen", KorvexClearasrscreen,
                                             "clear the last ASR (crash) screen", KorvexClearasrscreenHelp, kAll};
constexpr KorvexCommandEntry kClosessn{"closessn", KorvexCloseSsn, "close a session", KorvexCloseSsnHelp, kAll};
constexpr KorvexCommandEntry kClrkivlog{"clrkivlog", KorvexClrkivlog, "clear the KIV log", KorvexClrkivlogHelp, kAll};
constexpr KorvexCommandEntry kClrsel{"clrsel", KorvexClrsel, "clear the System Event Log (SEL)", KorvexClrselHelp,
                                     kAll};
constexpr KorvexCommandEntry kConfig{"config", KorvexConfig, "modify KIV configuration properties", KorvexConfigHelp,
                                     kAll};
// This name is a prefix of "coredumpdelete", which does no harm: FindRow and KorvexHelp compare
// whole names, so neither row can catch the other's command, whatever their order in a table.
constexpr KorvexCommandEntry kCoredump{"coredump", KorvexCoredump, "display the last KIV coredump",
                                       KorvexCoredumpHelp, kAll};
constexpr KorvexCommandEntry kCoredumpdelete{"coredumpdelete", KorvexCoredumpdelete, "delete the last KIV coredump",
                                             KorvexCoredumpdeleteHelp, kAll};
constexpr KorvexCommandEntry kFwupdate{"fwupdate", KorvexFwupdate, "update the KIV firmware", KorvexFwupdateHelp,
                                       kAll};
constexpr KorvexCommandEntry kGetconfig{"getconfig", KorvexGetconfig, "display KIV configuration properties",
                                        KorvexGetconfigHelp, kAll};
constexpr KorvexCommandEntry kGetniccfg{"getniccfg", KorvexGetniccfg, "display current network settings",
                                        KorvexGetniccfgHelp, kAll};
constexpr KorvexCommandEntry kGetkivlog{"getkivlog", KorvexGetkivlog, "display the KIV log", KorvexGetkivlogHelp,
                                        kAll};
constexpr KorvexCommandEntry kGetkivtime{"getkivtime", KorvexGetkivtime, "display the current KIV time",
                                         KorvexGetkivtimeHelp, kAll};
constexpr KorvexCommandEntry kGetsel{"getsel", KorvexGetsel, "display records from the System Event Log (SEL)",
                                     KorvexGetselHelp, kAll};
constexpr KorvexCommandEntry kGetssninfo{"getssninfo", KorvexGetssninfo, "display session information",
                                         KorvexGetssninfoHelp, kAll};
constexpr KorvexCommandEntry kGetsvctag{"getsvctag", KorvexGetsvctag, KORVEX_GETSVCTAG_DESCRIPTION,
                                        KorvexGetsvctagHelp, kAll};
constexpr KorvexCommandEntry kGetsysinfo{"getsysinfo", KorvexGetsysinfo, KORVEX_GETSYSINFO_DESCRIPTION,
                                         KorvexGetsysinfoHelp, kAll};
constexpr KorvexCommandEntry kGettracelog{"gettracelog", KorvexGettracelog, "display the KIV diagnostic trace log",
                                          KorvexGettracelogHelp, kAll};
constexpr KorvexCommandEntry kIfconfig{"ifconfig", KorvexIfconfig, KORVEX_IFCONFIG_DESCRIPTION,
                                       KorvexIfconfigHelp, 0x3000003A};
// Unlike 0x3000003A, this mask has bit 0x1 but none of 0x08, 0x10 and 0x20. An interface id of 0x8
// gives 0x30000003 & 0x8 = 0, so the upload is refused there although arp is accepted.
constexpr KorvexCommandEntry kKrbkeytabupload{"krbkeytabupload", KorvexKrbkeytabupload,
                                              "upload kerberose keytab file to the KIV", KorvexKrbkeytabuploadHelp,
                                              0x30000003};
// Of the masks written as numbers here, this is the only one without bit 0x2: 0x30000001 & 0x2 is
// 0, where the certificate uploads with 0x30000003 would still pass.
constexpr KorvexCommandEntry kLocalconredirdisable{"localconredirdisable", KorvexLocalConRedirDisable,
                                                   "disable the Virtual Console from a local Console",
                                                   KorvexVkvmConReLocalDisHelp, 0x30000001};
constexpr KorvexCommandEntry kNetstat{"netstat", KorvexNetstat, KORVEX_NETSTAT_DESCRIPTION,
                                      KorvexNetstatHelp, 0x3000003A};
constexpr KorvexCommandEntry kPing{"ping", KorvexPing, KORVEX_PING_DESCRIPTION, KorvexPingHelp,
                                   0x3000003A};
constexpr KorvexCommandEntry kKivdump{"kivdump", KorvexKivdump, KORVEX_KIVDUMP_DESCRIPTION,
                                      KorvexKivdumpHelp, 0x3000003A};
constexpr KorvexCommandEntry kKivreset{"kivreset", KorvexKivreset, "perform a KIV reset operation", KorvexKivresetHelp,
                                       kAll};
constexpr KorvexCommandEntry kKivresetcfg{"kivresetcfg", KorvexKivresetcfg,
                                          "restore the KIV configuration to factory defaults", KorvexKivresetcfgHelp,
                                          kAll};
constexpr KorvexCommandEntry kRemoteimage{"remoteimage", KorvexRemoteImage,
                                          "Makes a remote ISO image available to the server", KorvexRemoteImageHelp,
                                          kAll};
constexpr KorvexCommandEntry kServeraction{"serveraction", KorvexServeraction,
                                           "perform system power management operations", KorvexServeractionHelp, kAll};
constexpr KorvexCommandEntry kSetniccfg{"setniccfg", KorvexSetniccfg, "modify network configuration properties",
                                        KorvexSetniccfgHelp, kAll};
constexpr KorvexCommandEntry kSshpkauth{"sshpkauth", KorvexSSHPKAuth, "manage SSH PK authentication keys on the KIV",
                                        KorvexSSHPKAuthHelp, kAll};
// The description is a constant of its own because the local row and the pass-through row of the
// same name both use it; an edit changes the listing in both modes. The other ssl texts below work
// the same way.
constexpr const char* kSslcertdownloadText = "download an SSL certificate from the KIV";
// Used in the local table only. The pass-through table has its own row under this name with
// another handler, so a change of name, mask or help here has to be repeated there to keep both
// modes alike.
constexpr KorvexCommandEntry kSslcertdownload{"sslcertdownload", KorvexSslcertdownload, kSslcertdownloadText,
                                              KorvexSslcertdownloadHelp, 0x30000003};
constexpr const char* kSslcertuploadText = "upload an SSL certificate to the KIV";
constexpr KorvexCommandEntry kSslcertupload{"sslcertupload", KorvexSslcertupload, kSslcertuploadText,
                                            KorvexSslcertuploadHelp, 0x30000003};
constexpr const char* kSslcertviewText = "view SSL certificate information";
constexpr KorvexCommandEntry kSslcertview{"sslcertview", KorvexSslcertview, kSslcertviewText, KorvexSslcertviewHelp,
                                          kAll};
constexpr const char* kSslcsrgenText = "generate a certificate CSR from the KIV";
constexpr KorvexCommandEntry kSslcsrgen{"sslcsrgen", KorvexSslcsrgen, kSslcsrgenText, KorvexSslcsrgenHelp, kAll};
constexpr const char* kSslkeyuploadText = "upload an SSL key to the KIV";
// 0x20000003 differs from the 0x30000003 of the certificate upload in one bit, 0x10000000. The
// pass-through row repeats this mask and description but has a different help function.
constexpr KorvexCommandEntry kSslkeyupload{"sslkeyupload", KorvexSslkeyupload, kSslkeyuploadText,
                                           KorvexSslkeyuploadHelp, 0x20000003};
constexpr KorvexCommandEntry kTestemail{"testemail", KorvexTestemail, KORVEX_TESTEMAIL_DESCRIPTION,
                                        KorvexTestemailHelp, kAll};
constexpr KorvexCommandEntry kTesttrap{"testtrap", KorvexTesttrap, KORVEX_TESTTRAP_DESCRIPTION,
                                       KorvexTesttrapHelp, kAll};
constexpr KorvexCommandEntry kUsercertupload{"usercertupload", KorvexUsercertupload,
                                             "upload an user certificate to the TAMB", KorvexUsercertuploadHelp,
                                             0x20000003};
// Viewing is open to more interfaces than uploading: 0x2000003B adds 0x38 to the 0x20000003 of
// usercertupload. For an interface id of 0x8 the view row gives 0x8 and passes, the upload row
// gives 0 and is refused.
constexpr KorvexCommandEntry kUsercertview{"usercertview", KorvexUsercertview, "view user certificate information",
                                           KorvexUsercertviewHelp, 0x2000003B};
// Not the same command as "getversion", which exists in the pass-through table alone; that table
// holds both rows.
constexpr KorvexCommandEntry kVersion{"version", KorvexVersion, KORVEX_VERSION_DESCRIPTION, KorvexVersionHelp, kAll};
constexpr KorvexCommandEntry kNorbalpartition{"norbalpartition", KorvexCreatepartition,
                                              "manage partitions on the Norbal SD card", KorvexCreatepartitionHelp,
                                              kAll};
constexpr KorvexCommandEntry kNorbalsd{"norbalsd", KorvexnorbalsdControl, "perform Norbal SD Card initialization",
                                       KorvexnorbalSDHelp, kAll};
constexpr KorvexCommandEntry kVmdisconnect{"vmdisconnect", KorvexVmdisconnect, "disconnect Virtual Media connections",
                                           KorvexVmdisconnectHelp, kAll};

// Rows of the pass-through table that the local table does not have or
// that hand the command to the firmware middleware.
constexpr KorvexCommandEntry kPtGetled{"getled", KcsPtGenericHandler, "get the state of the LED on a module.",
                                       KcsPtGetLedHelp, kAll};
constexpr KorvexCommandEntry kPtGetversion{"getversion", KcsPtGenericHandler, "Display the current version details",
                                           KcsPtGetVersionHelp, kAll};
// This mask lacks bit 0x10000000, which sslresetcfg below has in its 0x3000003B; the remaining
// bits of the two are equal.
constexpr KorvexCommandEntry kPtGetzelversion{"getzelversion", KcsPtGenericHandler,
                                              "display the current Zel version details", KcsPtGetZelVersionHelp,
                                              0x2000003B};
constexpr KorvexCommandEntry kPtSetled{"setled", KcsPtGenericHandler, "Set the state of the LED on a module.",
                                       KcsPtSetLedHelp, 0x2000003B};
// Replaces kSslcertdownload when the middleware is available: same name, description, help and
// mask, so only the handler differs. The upload and the CSR rows below follow the same pattern,
// each with a handler of its own rather than the generic one.
constexpr KorvexCommandEntry kPtSslcertdownload{"sslcertdownload", KcsPtSslcertdownload, kSslcertdownloadText,
                                                KorvexSslcertdownloadHelp, 0x30000003};
constexpr KorvexCommandEntry kPtSslcertupload{"sslcertupload", KcsPtSslcertupload, kSslcertuploadText,
                                              KorvexSslcertuploadHelp, 0x30000003};
// The local help function is kept although the command itself goes to the generic handler, so both
// modes print the same help for it.
constexpr KorvexCommandEntry kPtSslcertview{"sslcertview", KcsPtGenericHandler, kSslcertviewText,
                                            KorvexSslcertviewHelp, kAll};
constexpr KorvexCommandEntry kPtSslcsrgen{"sslcsrgen", KcsPtSslcsrgen, kSslcsrgenText, KorvexSslcsrgenHelp, kAll};
// At 21 characters this is the longest name in the tables. The listing pads names to 22, so a name
// of more than 22 characters would push its description out of the column.
constexpr KorvexCommandEntry kPtSslencryptionstrength{"sslencryptionstrength", KcsPtGenericHandler,
                                                      "manage ssl encryption level", KcsPtGenSslEncrStrenghtHelp, kAll};
constexpr KorvexCommandEntry kPtSslkeyupload{"sslkeyupload", KcsPtSslkeyupload, kSslkeyuploadText,
                                             KcsPtSslKeyUploadHelp, 0x20000003};
constexpr KorvexCommandEntry kPtSslresetcfg{"sslresetcfg", KcsPtGenericHandler, "resets the web certificate to default.",
                                            KcsPtSslResetCfgHelp, 0x3000003B};

// The null name is what stops FindRow, KorvexHelp and KorvexShowSubcommands; none of them knows
// the table's size. A table without this row would be read past its end. The null handler and help
// are never used, since the loops stop before the row is returned.
constexpr KorvexCommandEntry kEnd{nullptr, nullptr, nullptr, nullptr, 0};

}  // namespace

// 44 commands and the end row. The order here is the order of the listing and has no effect on the
// lookup, because no name occurs twice. A new row needs a larger KORVEX_LOCAL_TABLE_SLOTS: too
// many initializers do not compile, while spare slots are zeroed and just look like further end
// rows.
const KorvexCommandEntry korvexCommandTable[KORVEX_LOCAL_TABLE_SLOTS] = {
    kHelp,        kArp,          kClearasrscreen, kClosessn,     kClrkivlog,       kClrsel,
    kConfig,      kCoredump,     kCoredumpdelete, kFwupdate,     kGetconfig,       kGetniccfg,
    kGetkivlog,   kGetkivtime,   kGetsel,         kGetssninfo,   kGetsvctag,       kGetsysinfo,
    kGettracelog, kIfconfig,     kKrbkeytabupload, kLocalconredirdisable, kNetstat, kPing,
    kKivdump,     kKivreset,     kKivresetcfg,    kRemoteimage,  kServeraction,    kSetniccfg,
    kSshpkauth,   kSslcertdownload, kSslcertupload, kSslcertview, kSslcsrgen,      kSslkeyupload,
    kTestemail,   kTesttrap,     kUsercertupload, kUsercertview, kVersion,         kNorbalpartition,
    kNorbalsd,    kVmdisconnect, kEnd,
};

// 50 commands and the end row: the 44 names of the local table, five of them (the sslcert,
// sslcsrgen and sslkeyupload rows) with pass-through versions, plus getled, getversion,
// getzelversion, setled, sslencryptionstrength and sslresetcfg. A command added to the local table
// must be added here too, or it disappears as soon as the middleware is available.
const KorvexCommandEntry Kcs_Pt_CommandTable[KORVEX_PASSTHROUGH_TABLE_SLOTS] = {
    kHelp,        kArp,          kClearasrscreen, kClosessn,     kClrkivlog,       kClrsel,
    kConfig,      kCoredump,     kCoredumpdelete, kFwupdate,     kGetconfig,       kPtGetled,
    kGetniccfg,   kGetkivlog,    kGetkivtime,     kGetsel,       kGetssninfo,      kGetsvctag,
    kGetsysinfo,  kGettracelog,  kPtGetversion,   kPtGetzelversion, kIfconfig,     kKrbkeytabupload,
    kLocalconredirdisable, kNetstat, kPing,       kKivdump,      kKivreset,        kKivresetcfg,
    kRemoteimage, kServeraction, kSetniccfg,      kPtSetled,     kSshpkauth,       kPtSslcertdownload,
    kPtSslcertupload, kPtSslcertview, kPtSslcsrgen, kPtSslencryptionstrength, kPtSslkeyupload, kPtSslresetcfg,
    kTestemail,   kTesttrap,     kUsercertupload, kUsercertview, kVersion,         kNorbalpartition,
    kNorbalsd,    kVmdisconnect, kEnd,
};

// Commands that run but are not listed. Dispatch searches this table after the active one, so a
// visible row of the same name would win. KorvexHelp does not look here, which is why Dispatch
// answers "help vmkey" itself.
const KorvexCommandEntry korvexCommandTableInternal[KORVEX_INTERNAL_TABLE_SLOTS] = {
    {"vmkey", KorvexVmkey, "perform Norbal operations", KorvexVmkeyHelp, kAll},
    kEnd,
};
