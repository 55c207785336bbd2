// SNMP settings: trap throttle, trap start delay and SMUX password in the
// SNMP component's INI file, and SNMP and SNMP sets switched on and off
// through libsetupeng.
#include <cstring>
#include <iterator>

#include "setupeng.h"
#include "vanconf.hpp"

namespace {

// Changes settings in one of two ways. The trap and password commands check their value and pass
// it to WriteMibManagerKey, which makes sure of the component and writes the key within one edit.
// The commands that query or switch SNMP and SNMP sets go through Snmp or SnmpSets, which pick a
// library call by Action and turn its status into a message. Both ways share PrintMissing for the
// two "not installed" results and return the status to the caller.
constexpr char kSnmpIni[] = "vansnmp.ini";
constexpr char kMibManager[] = "MIB Manager";
// Lower bound of both trap settings; the upper bounds differ, one minute for the throttle and five
// minutes for the start delay.
constexpr u32 kMinTrapMsecs = 100;
constexpr u32 kMaxTrapThrottleMsecs = 60000;
constexpr u32 kMaxTrapStartDelayMsecs = 300000;
constexpr size_t kMaxPasswordLen = 255;

// Shared by both trap commands, so a change of wording here shows in the help of each.
const VNCmdParamRow kValueRows[] = {{"value", SM_VT_U32, "(required) number of milliseconds to delay or 'default'"}};
const VNCmdHelpRecord kTrapThrottleHelp = {
    "Sets trap throttle value used by Vantor SNMP",
    "Vantor SNMP will not send another trap to the SNMP master agent\n"
    "for this amount of time after Vantor SNMP sends a trap.\n"
    "Specify 'value=default' to reset to default value.",
    kValueRows, 1};
const VNCmdHelpRecord kTrapStartDelayHelp = {
    "Sets trap start delay value used by Vantor SNMP",
    "Vantor SNMP will not send traps to the SNMP master agent\n"
    "for this amount of time after Vantor SNMP starts.\n"
    "Specify 'value=default' to reset to default value.",
    kValueRows, 1};

const VNCmdParamRow kPasswordRows[] = {{"password", SM_VT_ASTRING, "(required) SMUX password for Vantor SNMP to use"}};
const VNCmdHelpRecord kSmuxPasswordHelp = {
    "Sets SMUX password used by Vantor SNMP",
    "Vantor SNMP will send this password to the SNMP master agent\n"
    "when it connects to the SNMP master agent using the SMUX protocol.\n"
    "The default SMUX password used by Vantor SNMP is no password.\n"
    "Setting password to empty string clears the password.",
    kPasswordRows, 1};

const VNCmdParamRow kGetForceRows[] = {{"force", SM_VT_BOOLN, "INI file not needed if TRUE, default is FALSE"}};
const VNCmdParamRow kSetForceRows[] = {{"force", SM_VT_BOOLN, "create INI file when needed if TRUE, default is FALSE"}};
const VNCmdHelpRecord kGetSetsHelp = {"Gets status of SNMP Sets in Vantor SNMP", nullptr, kGetForceRows, 1};
const VNCmdHelpRecord kDisableSetsHelp = {
    "Disables SNMP Sets in Vantor SNMP",
    "Vantor SNMP will not allow SNMP Set requests to MIB Implementers and\n"
    "will return an error for all SNMP Set requests that it receives.\n"
    "Vantor SNMP must be restarted to activate new setting.",
    kSetForceRows, 1};
const VNCmdHelpRecord kEnableSetsHelp = {
    "Enables SNMP Sets in Vantor SNMP",
    "Vantor SNMP will allow SNMP Set requests to MIB Implementers.\n"
    "Vantor SNMP must be restarted to activate new setting.",
    kSetForceRows, 1};
const VNCmdHelpRecord kGetSnmpHelp = {"Gets Vantor SNMP status", nullptr, nullptr, 0};
const VNCmdHelpRecord kDisableSnmpHelp = {"Disables Vantor SNMP", nullptr, nullptr, 0};
const VNCmdHelpRecord kEnableSnmpHelp = {"Enables Vantor SNMP", nullptr, nullptr, 0};

// The messages of 300 and 301, shared by every SNMP command; false for
// another status.
bool PrintMissing(VNCmdControl* pCtl, s32 status) {
    if (status == ECFL_STATUS_OS_SNMP_MISSING) VNCmdOutf(pCtl, "OS SNMP support not installed\n");
    else if (status == ECFL_STATUS_VANTOR_SNMP_MISSING) VNCmdOutf(pCtl, "Vantor SNMP not installed\n");
    else return false;
    return true;
}

// Prints one message for the status and hands the same status back, so that callers can print and
// return in one statement.
s32 PrintIniResult(VNCmdControl* pCtl, s32 status) {
    if (status == SM_STATUS_SUCCESS) VNCmdOutf(pCtl, "Command completed successfully\n");
    else if (!PrintMissing(pCtl, status)) VNCmdOutf(pCtl, "Command failed\n");
    return status;
}

// Writes (value none: deletes) one key of [MIB Manager], once the file shows
// that the SNMP component is installed; prints the result message.
s32 WriteMibManagerKey(VNCmdControl* pCtl, const char* key, u32 iniType, const void* pValue, u32 size) {
    const std::string path = vanconf::IniPath(kSnmpIni);
    if (path.empty()) {
        VNCmdOutf(pCtl, "Command failed\n");
        return VNCMD_STATUS_FAILURE;
    }
    // The check and the write are one edit.
    vncmdutil::IniEdit edit;
    s32 st = edit.Begin(pCtl, path, true);
    // A file that is not there is taken to mean that the component is not installed, and is
    // reported as such instead of as a file error.
    if (st == SM_STATUS_INI_FILE_NOT_FOUND) return PrintIniResult(pCtl, ECFL_STATUS_VANTOR_SNMP_MISSING);
    if (st != SM_STATUS_SUCCESS) return PrintIniResult(pCtl, st);
    booln enabled = FALSE;
    u32 enabledSize = sizeof enabled;
    // Only the presence of this key matters: it marks an installed component, and the value read
    // into enabled is not used. The read goes to the edit's own path, so it looks at the same file
    // that the write below changes.
    st = SMReadINIPathFileValue(kMibManager, "snmpsets.enabled", SM_INI_TYPE_BOOLN, &enabled, &enabledSize, nullptr,
                                0, edit.Path(), TRUE);
    // Leaves without a commit, so nothing is written for a component that is not there.
    if (st == SM_STATUS_NOT_FOUND || st == SM_STATUS_INI_FILE_NOT_FOUND)
        return PrintIniResult(pCtl, ECFL_STATUS_VANTOR_SNMP_MISSING);
    // A null value with size 0 asks for deletion, which brings the default back.
    st = edit.Write(kMibManager, key, iniType, pValue, size);
    // Back to the default when it already is the default.
    if (pValue == nullptr && st == SM_STATUS_INI_NOTHING_TO_DELETE) st = SM_STATUS_SUCCESS;
    // Reached with success also when the key to delete was absent, so a repeated reset still
    // reports success.
    if (st == SM_STATUS_SUCCESS) st = edit.Commit();
    return PrintIniResult(pCtl, st);
}

s32 SetTrapMsecs(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord* pHelp, const char* key,
                 u32 maximum) {
    if (VNCmdPrintHelpCmdParamList(pCtl, pHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, pHelp)) return SM_STATUS_BAD_PARAMETER;
    const astring* text = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "value", TRUE);
    if (text == nullptr) {
        VNCmdErrf(pCtl, "Error! Value not specified\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    // Has to be tested before the conversion, since the word is no number and would be refused
    // there. The comparison is exact, so "Default" is not a reset.
    const bool reset = std::strcmp(text, "default") == 0;
    u32 msecs = 0;
    if (!reset) {
        u32 size = sizeof msecs;
        if (SMXLTUTF8ToTypeValue(text, &msecs, &size, SM_VT_U32) != SM_STATUS_SUCCESS) {
            VNCmdErrf(pCtl, "Error! Invalid value\n");
            return SM_STATUS_BAD_PARAMETER;
        }
        // Both bounds are inclusive. For the throttle, 100 and 60000 pass while 99 and 60001 are
        // refused; the message names the maximum of the setting in question.
        if (msecs < kMinTrapMsecs || msecs > maximum) {
            VNCmdErrf(pCtl, "Error! Invalid value; minimum value is %u; maximum value is %u\n", kMinTrapMsecs, maximum);
            return SM_STATUS_BAD_PARAMETER;
        }
    }
    // Pointer and size must agree: null and 0 for a reset, the number and its size otherwise. The
    // 0 that msecs keeps after a reset is therefore never written.
    return WriteMibManagerKey(pCtl, key, SM_INI_TYPE_U32, reset ? nullptr : &msecs, reset ? 0 : sizeof msecs);
}

// get/enable/disable of SNMP sets: the library's status.
enum class Action { Get, Enable, Disable };

s32 SnmpSets(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord* pHelp, Action action) {
    if (VNCmdPrintHelpCmdParamList(pCtl, pHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, pHelp)) return SM_STATUS_BAD_PARAMETER;
    // FALSE is also the default handed to BoolParam, in line with the help text of the force rows.
    booln force = FALSE;
    if (!vanconf::BoolParam(pCtl, n, pp, "force", FALSE, &force)) return SM_STATUS_BAD_PARAMETER;
    // Chooses the success message below. Disabling leaves it at 0, enabling sets it to 1, and a
    // query has it filled in by the library.
    booln state = 0;
    s32 st;
    const char* failure;
    switch (action) {
    case Action::Get:
        st = ECFLGetSNMPSetsStatus(force, &state);
        failure = "Failed to get Vantor SNMP Sets status\n";
        break;
    case Action::Enable:
        st = ECFLEnableSNMPSets(force);
        // Can be set before the outcome is known, because state is read only when the call
        // succeeded.
        state = 1;
        failure = "Failed to enable Vantor SNMP Sets\n";
        break;
    // Disable is handled as the default branch so that st and failure have a value on every path
    // through the switch.
    default:
        st = ECFLDisableSNMPSets(force);
        failure = "Failed to disable Vantor SNMP Sets\n";
        break;
    }
    // Just the value 1 reads as enabled; any other state prints the disabled message.
    if (st == SM_STATUS_SUCCESS) VNCmdOutf(pCtl, state == 1 ? "Vantor SNMP Sets enabled\n" : "Vantor SNMP Sets disabled\n");
    else if (!PrintMissing(pCtl, st)) VNCmdOutf(pCtl, "%s", failure);
    return st;
}

// get/enable/disable of SNMP itself: the library says whether to print.
s32 Snmp(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord* pHelp, Action action) {
    if (VNCmdPrintHelpCmdParamList(pCtl, pHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, pHelp)) return SM_STATUS_BAD_PARAMETER;
    // Both start at 0, so the command stays silent unless the library sets print to 1.
    u16 print = 0, state = 0;
    s32 st;
    const char* failure;
    switch (action) {
    case Action::Get:
        st = ECFLGetSNMPStatus(&print, &state);
        failure = "Failed to get Vantor SNMP status\n";
        break;
    case Action::Enable:
        st = ECFLEnableSNMP(&print);
        state = 1;
        failure = "Failed to enable Vantor SNMP\n";
        break;
    // Takes Disable, and as the default branch makes sure that st and failure are set. The state
    // stays 0, which selects the disabled message.
    default:
        st = ECFLDisableSNMP(&print);
        failure = "Failed to disable Vantor SNMP\n";
        break;
    }
    // Without the library's consent neither success nor failure prints anything here; the caller
    // has only the returned status to go by.
    if (print != 1) return st;
    if (st == SM_STATUS_SUCCESS) VNCmdOutf(pCtl, state == 1 ? "Vantor SNMP enabled\n" : "Vantor SNMP disabled\n");
    else if (!PrintMissing(pCtl, st)) VNCmdOutf(pCtl, "%s", failure);
    return st;
}

}  // namespace

s32 CmdSetTrapThrottle(VNCmdControl* pCtl, s32 n, astring** pp) {
    return SetTrapMsecs(pCtl, n, pp, &kTrapThrottleHelp, "trapthrottle.msecs", kMaxTrapThrottleMsecs);
}

s32 CmdSetTrapStartDelay(VNCmdControl* pCtl, s32 n, astring** pp) {
    return SetTrapMsecs(pCtl, n, pp, &kTrapStartDelayHelp, "trapstartdelay.msecs", kMaxTrapStartDelayMsecs);
}

// The password is copied out of the argument vector and wiped there at
// once; it reaches no output, message or log.
s32 CmdSetSmuxPassword(VNCmdControl* pCtl, s32 n, astring** pp) {
    // The check, the lookup and the wipe must all name the same parameter, or the secret would
    // stay in the argument vector.
    constexpr char kName[] = "password";
    vncmdutil::SecretCopy<kMaxPasswordLen> password;
    // Copied and wiped before anything else, the help included.
    const bool help = (pCtl->flags & VNCMD_FLAG_HELP) != 0;
    // A help request skips the check and then the lookup, so text stays null and no password is
    // copied. The result is only remembered here, since returning now would skip the wipe.
    const bool valid = help || VNCmdValidateSecretInputParameter(pCtl, n, pp, &kSmuxPasswordHelp, kName);
    const astring* text = valid ? SMNVPGetUTF8ParamValueByUTF8Name(n, pp, kName, TRUE) : nullptr;
    // False for an absent password as well as for one that is too long, which is why the absent
    // case is tested first further down.
    const bool fits = text != nullptr && password.Assign(text);
    // Measured on the copy, because the original is about to be wiped.
    const size_t len = std::strlen(password.c_str());
    // Comes before the first return so that help, failed checks and success all pass through it.
    // From here on text may be compared with null but no longer read.
    VNCmdWipeParamValues(n, pp, kName);
    if (VNCmdPrintHelpCmdParamList(pCtl, &kSmuxPasswordHelp)) return 0;
    // No message is printed here for a failed check or an absent password; the status alone tells
    // the caller.
    if (!valid || text == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (!fits) {
        VNCmdErrf(pCtl, "Error! Password too long; maximum length is %u\n", static_cast<u32>(kMaxPasswordLen));
        return SM_STATUS_BAD_PARAMETER;
    }
    // An empty password deletes the key instead of storing an empty text, which is the same as
    // going back to the default of no password.
    if (len == 0) return WriteMibManagerKey(pCtl, "smux.password", SM_INI_TYPE_ASTRING, nullptr, 0);
    // The size includes the terminator: a password of 8 bytes is passed with 9.
    return WriteMibManagerKey(pCtl, "smux.password", SM_INI_TYPE_ASTRING, password.data(), static_cast<u32>(len + 1));
}

s32 CmdGetSnmpSetsStatus(VNCmdControl* pCtl, s32 n, astring** pp) {
    return SnmpSets(pCtl, n, pp, &kGetSetsHelp, Action::Get);
}
s32 CmdEnableSnmpSets(VNCmdControl* pCtl, s32 n, astring** pp) {
    return SnmpSets(pCtl, n, pp, &kEnableSetsHelp, Action::Enable);
}
s32 CmdDisableSnmpSets(VNCmdControl* pCtl, s32 n, astring** pp) {
    return SnmpSets(pCtl, n, pp, &kDisableSetsHelp, Action::Disable);
}
s32 CmdGetSnmpStatus(VNCmdControl* pCtl, s32 n, astring** pp) { return Snmp(pCtl, n, pp, &kGetSnmpHelp, Action::Get); }
s32 CmdEnableSnmp(VNCmdControl* pCtl, s32 n, astring** pp) { return Snmp(pCtl, n, pp, &kEnableSnmpHelp, Action::Enable); }
s32 CmdDisableSnmp(VNCmdControl* pCtl, s32 n, astring** pp) {
    return Snmp(pCtl, n, pp, &kDisableSnmpHelp, Action::Disable);
}
