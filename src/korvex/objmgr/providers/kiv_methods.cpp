// Method operations: the controller's (resets, sessions, core dump, test
// alerts, firmware update, clock), the server's power actions, the SNMP
// service's and the generic console-redirection methods, and the
// controller's clock property as a date.
#include "methods.h"

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "base_provider.h"
#include "consred.h"
#include "fwupdate.h"
#include "kiv.h"
#include "objpath.h"
#include "strlib.h"
#include "system.h"
#include "tracelog.h"

namespace {

// Turns methods named by text into calls of the controller, server and console-redirection
// accessors. MeKivInvokeMethod clears the method status and picks a branch by name; a branch that
// tests a right does so before it looks at input or buffers, then runs its accessor. Two results
// travel apart: the returned status tells how the call was handled, and the method status can
// carry the accessor's own answer, so CIM_OK alone does not prove that the action succeeded. The
// server's power actions instead fold the accessor's answer into the returned status.
constexpr uint32_t kAllRights = AUTH_ADMINISTRATOR;
constexpr uint32_t kValueSize = 256;
constexpr uint32_t kStatusOutputMin = 256;    // "a size above 255"
// Also the size of the buffer that GetKivTime reads the seconds into.
constexpr uint32_t kTimeOutputMin = 255;
constexpr uint32_t kSessionOutputMin = 32;   // "NumSessions=32" and the list's end
// As in "Thu Jan  1 00:00:00 1970"; asctime_r puts a newline after it as the 25th character.
constexpr size_t kAsctimeLength = 24;

// An empty string counts as no input, just like null.
bool HasInput(const char* input) { return input != nullptr && input[0] != '\0'; }
bool HasOutput(const char* out, uint32_t outSize) { return out != nullptr && outSize > 0; }

// The value of `name` in the input list, or false when it is absent.
bool Value(const char* input, const char* name, std::string& value)
{
    if (!HasInput(input)) {
        return false;
    }
    char text[kValueSize] = {};
    // Anything but a clean read counts as absent, so an entry that is there but cannot be read
    // looks like a missing one. `value` is then left as it was.
    if (NvPairListGetValue(input, name, sizeof text, text) != NVPAIR_OK) {
        return false;
    }
    value = text;
    return true;
}

// The controller clock as the 24-character date (UTC, no newline).
bool DateText(uint32_t seconds, char (&out)[32], struct tm* utc)
{
    time_t when = seconds;
    char text[32] = {};
    // The broken-down time goes to the caller as well, for formats other than the asctime one.
    if (gmtime_r(&when, utc) == nullptr || asctime_r(utc, text) == nullptr) {
        return false;
    }
    // Proves that the newline sits at position 24 before it is overwritten.
    if (strlen(text) != kAsctimeLength + 1) {
        return false;
    }
    text[kAsctimeLength] = '\0';
    // Both arrays are 32 bytes, so the whole buffer is copied with its terminator.
    memcpy(out, text, sizeof text);
    return true;
}

CIM_STATUS Rights(const ProviderRecord* record, uint32_t rights) { return MeCheckRights(record, rights); }

// "UpdateEDID": any one of the nine rights.
CIM_STATUS AnyRight(const ProviderRecord* record)
{
    // A missing record or authority is answered as a missing right, not as a bad argument.
    if (record == nullptr || record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_ACCESS_DENIED;
    }
    // One shared bit is enough here, unlike a test that demands all the bits asked for.
    return (record->authContext->rights & kAllRights) != 0 ? CIM_OK : CIM_ACCESS_DENIED;
}

// A whole unsigned 8-bit number; a value that would be cut is refused.
bool Uint8(const std::string& text, uint8_t& value)
{
    // Tested before converting: "255" passes and "256" is refused instead of being cut to 0.
    if (StrIsUINT8(text.c_str()) == 0) {
        return false;
    }
    value = StrToUINT8(text.c_str());
    return true;
}

// Common form of the methods that take no input and give no output. A caller that wants to ignore
// what it was handed passes null and 0 in its place, which gets past the argument test.
CIM_STATUS Simple(ProviderRecord* record, uint32_t rights, const char* input, const char* out, uint32_t outSize,
                  uint32_t* status, SyscoreStatus (*accessor)())
{
    if (CIM_STATUS rc = Rights(record, rights); rc != CIM_OK) {
        return rc;
    }
    // Input with text, or an output buffer with room, means the caller expects something this
    // method does not do. A buffer of size 0 is let through.
    if (HasInput(input) || HasOutput(out, outSize)) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *status = accessor();
    return CIM_OK;
}

// Lists sessions into the caller's memory block and reports their number as text. The count
// travels both ways: it goes in as the number of rows there is room for and comes back as the
// number to report.
CIM_STATUS GetSessionInfo(ProviderRecord* record, const char* input, uint32_t outSize, char* out, uint32_t* status,
                          const ObjMgrMethodMemory* memory)
{
    if (CIM_STATUS rc = Rights(record, AUTH_READ); rc != CIM_OK) {
        return rc;
    }
    std::string number;
    // The order matters: Value must fill `number` before its digits are tested, and `memory` must
    // be known before its data is read.
    if (!HasInput(input) || out == nullptr || outSize < kSessionOutputMin || !Value(input, "NumSessions", number) ||
        StrIsUINT16(number.c_str()) == 0 || memory == nullptr || memory->data == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    uint16_t count = StrToUINT16(number.c_str());
    // The rows the caller has room for: the count and the memory agree.
    if (uint64_t{count} * sizeof(KivSessionRow) > memory->size) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Without a UserName entry the accessor gets null, not an empty name.
    std::string user;
    bool filtered = Value(input, "UserName", user);
    KivSessionListRest rest = KIV_SESSIONS_ALL;
    *status = KivGetSessionInfo(filtered ? user.c_str() : nullptr, static_cast<KivSessionRow*>(memory->data), &count,
                                &rest);
    // On any other status the output text is left untouched, and the caller learns of the failure
    // from the method status.
    if (*status == SYSCORE_OK) {
        // Rows that do not show the whole list say so beside their count.
        memset(out, 0, outSize);
        // Gives for example "NumSessions=3,More=1". The longest text,
        // "NumSessions=65535,Partial=1", takes 27 characters and its terminator, which fits the
        // 32-byte minimum.
        StrFormatBounded(out, outSize, "NumSessions=%d%s", static_cast<int>(count),
                         rest == KIV_SESSIONS_UNREADABLE ? ",Partial=1" : rest == KIV_SESSIONS_MORE ? ",More=1" : "");
    }
    return CIM_OK;
}

// Ends sessions chosen by number, by user or all at once. The accessor writes the method status
// itself, and its return value decides the returned status.
CIM_STATUS CloseSsn(ProviderRecord* record, const char* input, uint32_t* status)
{
    if (CIM_STATUS rc = Rights(record, kAllRights); rc != CIM_OK) {
        return rc;
    }
    if (!HasInput(input)) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    std::string value;
    uint8_t mode = 0;
    // The first entry found wins: with both SessionID and User in the list, the session number is
    // used and the user is ignored.
    if (Value(input, "SessionID", value)) {
        mode = KIV_CLOSE_BY_ID;
    } else if (Value(input, "User", value)) {
        mode = KIV_CLOSE_BY_USER;
    } else if (Value(input, "All", value) && value.size() <= 3) {
        // A value longer than three characters is not taken as "All", so the call is refused with
        // nothing closed.
        mode = KIV_CLOSE_ALL;
    } else {
        return CIM_INVALID_PARAMETER;
    }
    // The accessor's status is not an object-manager status: its 2 is a bad
    // argument here, not a missing right.
    switch (KivCloseSession(mode, value.c_str(), status)) {
    case SYSCORE_OK:
        return CIM_OK;
    case SYSCORE_BAD_ARGUMENT:
        return CIM_INVALID_PARAMETER;
    default:
        return CIM_FAILED;
    }
}

// Copies the core dump into the caller's memory block. The caller states the length twice, in the
// list and as the block's size, and the two are compared before the accessor runs.
CIM_STATUS GetCoredump(ProviderRecord* record, const char* input, uint32_t* status, const ObjMgrMethodMemory* memory)
{
    if (CIM_STATUS rc = Rights(record, AUTH_DIAGNOSTICS); rc != CIM_OK) {
        return rc;
    }
    std::string length;
    if (!Value(input, "Length", length) || StrIsUINT32(length.c_str()) == 0 || memory == nullptr ||
        memory->data == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    uint32_t size = StrToUINT32(length.c_str());
    // The accessor is told only `size`, so a larger one would let it write past the block: 4096
    // asked for with 1024 available is refused. A smaller one is fine.
    if (size > memory->size) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *status = KivGetCoredump(static_cast<char*>(memory->data), size);
    return CIM_OK;
}

// Shared by the e-mail and trap tests, which differ only in the accessor passed in.
CIM_STATUS TestAlert(ProviderRecord* record, const char* input, uint32_t* status, SyscoreStatus (*accessor)(uint8_t))
{
    if (CIM_STATUS rc = Rights(record, AUTH_TEST_ALERTS); rc != CIM_OK) {
        return rc;
    }
    std::string index;
    // A missing index answers "not supported", while one that is present but not an 8-bit number
    // is a bad argument.
    if (!Value(input, "Index", index)) {
        return CIM_NOT_SUPPORTED;
    }
    // Only the 0 to 255 range is settled here; whether that alert exists is left to the accessor.
    uint8_t number = 0;
    if (!Uint8(index, number)) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *status = accessor(number);
    return CIM_OK;
}

// Starts an update from a TFTP server. Address and path are completed separately, so an address
// from the input can be joined with the stored path, or the other way round.
CIM_STATUS UpdateFromTftp(ProviderRecord* record, const char* input, uint32_t* status)
{
    if (CIM_STATUS rc = Rights(record, AUTH_WRITE); rc != CIM_OK) {
        return rc;
    }
    std::string sid;
    if (Value(input, "SID", sid)) {
        (void)StrToUINT32(sid.c_str());  // the session of the update: nothing on this path uses it
    }
    std::string address, path;
    // Serves both lookups in turn, which works because each result is copied into its string
    // before the next read.
    char stored[kValueSize] = {};
    if (!Value(input, "IpAddress", address)) {
        if (KivGetFwUpdateTftpIpAddress(stored, sizeof stored) != SYSCORE_OK) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Unable to get the TFTP IP Address\n", TRACE_FILE, __LINE__);
            return CIM_FAILED;
        }
        address = stored;
    }
    if (!Value(input, "SourcePath", path)) {
        if (KivGetFwUpdateTftpPath(stored, sizeof stored) != SYSCORE_OK) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Unable to get the TFTP IP Address\n", TRACE_FILE, __LINE__);
            return CIM_FAILED;
        }
        path = stored;
    }
    // The update stores the address and the path as the Kiv's TFTP
    // settings: only what their objects take (config -o) is stored, so that
    // a saved configuration holding them loads back.
    if (address.empty() || address == "0.0.0.0" || path.empty() ||
        ObjMgrValidateProperty("OEM_QARN_KIV", "TftpIpAddress", address.c_str()) != CIM_OK ||
        ObjMgrValidateProperty("OEM_QARN_KIV", "TftpPath", path.c_str()) != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid TFTP params: IPAddress: %s, Path: %s\n", TRACE_FILE,
                        __LINE__, address.c_str(), path.c_str());
        return CIM_INVALID_PARAMETER;
    }
    *status = KivUpdateFirmwareFromTftp(address.c_str(), path.c_str());
    return CIM_OK;
}

// Serves both the status and the rollback query, which share the right and the demand for an
// output buffer of at least 256 bytes.
CIM_STATUS FirmwareProgress(ProviderRecord* record, uint32_t outSize, char* out, uint32_t* status, bool rollback)
{
    if (CIM_STATUS rc = Rights(record, AUTH_WRITE); rc != CIM_OK) {
        return rc;
    }
    if (out == nullptr || outSize < kStatusOutputMin) {
        return CIM_NOT_SUPPORTED;
    }
    memset(out, 0, outSize);
    // Preset because the text below is written even when the accessor fails to supply the values.
    uint32_t state = 0, percent = 0;
    if (rollback) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Inside KIV_METHOD_GETFWUPDATEROLLBACK\n", TRACE_FILE, __LINE__);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Before KivGetFirmwareUpdateRollback()\n", TRACE_FILE, __LINE__);
        *status = KivGetFirmwareUpdateRollback(&state, &percent);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: After KivGetFirmwareUpdateRollback()\n", TRACE_FILE, __LINE__);
        return CIM_OK;
    }
    // A status that could not be read keeps the preset state 0 in the text;
    // the method status (11) tells it from a real state 0.
    *status = KivGetFirmwareUpdateStatus(&state, &percent);
    // Two ten-digit numbers make 44 characters, well within the demanded 256.
    StrFormatBounded(out, outSize, "Status=%u,PercentComplete=%u", state, percent);
    return CIM_OK;
}

// Reads the clock as text, converts it and writes it in the form the input names. Without input
// the form is the 24-character date.
CIM_STATUS GetKivTime(ProviderRecord* record, const char* input, uint32_t outSize, char* out, uint32_t* status)
{
    if (CIM_STATUS rc = Rights(record, 0); rc != CIM_OK) {
        return rc;
    }
    if (out == nullptr || outSize < kTimeOutputMin) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: No output buffer specified or buffer too small\n",
                        TRACE_FILE, __LINE__);
        return CIM_NOT_SUPPORTED;
    }
    char seconds[kTimeOutputMin] = {};
    // Here the accessor's status goes to the method status and the call itself fails as well,
    // unlike in the methods that return CIM_OK after running their accessor.
    if (SyscoreStatus rc = KivGetTime(seconds, sizeof seconds); rc != SYSCORE_OK) {
        *status = rc;
        return CIM_FAILED;
    }
    char date[32];
    struct tm utc{};
    if (!DateText(StrToUINT32(seconds), date, &utc)) {
        return CIM_FAILED;
    }
    // The plain date is written first as the default; the numeric form below clears and replaces
    // it.
    memset(out, 0, outSize);
    StrCopyBounded(out, outSize, date);
    // The whole input must equal the text, so a list with a further entry beside the format is not
    // recognised.
    if (!HasInput(input) || std::string_view(input) == "Format=UTC") {
        return CIM_OK;
    }
    if (std::string_view(input) == "Format=YYYYMMDDHHMMSS") {
        memset(out, 0, outSize);
        // tm_year counts from 1900 and tm_mon from 0, hence the additions. A clock of 86400
        // seconds gives "19700102000000.000000".
        StrFormatBounded(out, outSize, "%04d%02d%02d%02d%02d%02d.000000", utc.tm_year + 1900, utc.tm_mon + 1,
                         utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        return CIM_OK;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid input params: %s\n", TRACE_FILE, __LINE__, input);
    return CIM_NOT_SUPPORTED;
}

}  // namespace

// Selects by exact, case-sensitive name. The method status is cleared before the name is looked
// at, so it is 0 whenever a call is refused before an accessor runs.
CIM_STATUS MeKivInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char* input,
                             uint32_t outSize, char* out, uint32_t* methodStatus, const ObjMgrMethodMemory* memory)
{
    if (methodStatus == nullptr || methodName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *methodStatus = 0;
    const std::string_view m(methodName);
    // Passes no input or output on, so whatever the caller supplied is ignored rather than
    // refused.
    if (m == "Reset") {
        return Simple(record, AUTH_WRITE, nullptr, nullptr, 0, methodStatus, KivReset);
    }
    if (m == "ResetConfiguration") {
        // Either right serves.
        if (Rights(record, AUTH_WRITE) != CIM_OK && Rights(record, AUTH_USERS) != CIM_OK) {
            return CIM_ACCESS_DENIED;
        }
        *methodStatus = KivResetConfiguration();
        return CIM_OK;
    }
    if (m == "GetSessionInfo") {
        return GetSessionInfo(record, input, outSize, out, methodStatus, memory);
    }
    if (m == "CloseSsn") {
        return CloseSsn(record, input, methodStatus);
    }
    if (m == "GetCoredump") {
        return GetCoredump(record, input, methodStatus, memory);
    }
    if (m == "DeleteCoredump") {
        return Simple(record, AUTH_DIAGNOSTICS, input, out, outSize, methodStatus, KivDeleteCoredump);
    }
    if (m == "ClearAsrScreen") {
        return Simple(record, AUTH_CLEAR_LOGS, input, out, outSize, methodStatus, KivClearAsrScreen);
    }
    // Input is refused, but an output buffer is tolerated: null and 0 stand in for it.
    if (m == "GetProcessInfo" || m == "GetBuildLog") {
        return Simple(record, AUTH_DIAGNOSTICS, input, nullptr, 0, methodStatus,
                      m == "GetBuildLog" ? KivGetBuildLog : KivGetProcessInfo);
    }
    if (m == "TestEmail") {
        return TestAlert(record, input, methodStatus, KivTestEmail);
    }
    if (m == "TestTrap") {
        return TestAlert(record, input, methodStatus, KivTestTrap);
    }
    if (m == "InitFirmwareUpdate" || m == "UpdateFirmware") {
        if (CIM_STATUS rc = Rights(record, AUTH_WRITE); rc != CIM_OK) {
            return rc;
        }
        std::string value;
        // The entry only has to be present; its text is not handed to the accessor.
        if (!Value(input, m == "UpdateFirmware" ? "FileName" : "Type", value)) {
            return CIM_NOT_SUPPORTED;
        }
        *methodStatus = m == "UpdateFirmware" ? KivUpdateFirmware() : KivInitFirmwareUpdate();
        return CIM_OK;
    }
    if (m == "CancelFirmwareUpdate") {
        if (CIM_STATUS rc = Rights(record, 0); rc != CIM_OK) {
            return rc;
        }
        std::string reason;
        // The reason is optional. When given it must be a 32-bit number, though the accessor is
        // called without it.
        if (Value(input, "ReasonCode", reason) && StrIsUINT32(reason.c_str()) == 0) {
            return CIM_INVALID_PARAMETER;
        }
        *methodStatus = KivCancelFirmwareUpdate();
        return CIM_OK;
    }
    if (m == "UpdateFirmwareFromTFTP") {
        return UpdateFromTftp(record, input, methodStatus);
    }
    if (m == "GetFirmwareUpdateStatus" || m == "GetFirmwareUpdateRollback") {
        return FirmwareProgress(record, outSize, out, methodStatus, m == "GetFirmwareUpdateRollback");
    }
    if (m == "UninitFirmwareUpdate") {
        if (CIM_STATUS rc = Rights(record, 0); rc != CIM_OK) {
            return rc;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: KIV Provider: calling KivUninitFirmwareUpdate()..\n",
                        TRACE_FILE, __LINE__);
        *methodStatus = KivUninitFirmwareUpdate();
        return CIM_OK;
    }
    if (m == "UpdateEDID") {
        if (CIM_STATUS rc = AnyRight(record); rc != CIM_OK) {
            return rc;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: KIV Provider: calling EdidUpdate()..\n", TRACE_FILE,
                        __LINE__);
        *methodStatus = KivUpdateEdid();
        return CIM_OK;
    }
    if (m == "GetKivTime") {
        return GetKivTime(record, input, outSize, out, methodStatus);
    }
    // An unknown name is told from a failed method by this status; no right has been tested for
    // it.
    return CIM_NOT_SUPPORTED;
}

// Carries out the power actions of the server. The method status stays 0 throughout, so the
// returned status is the one to read.
CIM_STATUS MeSystemInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char* input,
                                uint32_t, char*, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (methodStatus == nullptr || methodName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *methodStatus = 0;
    // One right covers all three actions and is tested before the name, so a caller lacking it is
    // denied even for an unknown method.
    if (CIM_STATUS rc = Rights(record, AUTH_POWER); rc != CIM_OK) {
        return rc;
    }
    const std::string_view m(methodName);
    SyscoreStatus status;
    if (m == "Reset") {
        // No input asks for SystemReboot(0), and "PowerCycle" anywhere in the input for
        // SystemReboot(1).
        if (!HasInput(input)) {
            status = SystemReboot(0);
        } else if (strstr(input, "PowerCycle") != nullptr) {
            status = SystemReboot(1);
        } else {
            // Neither form asked for: nothing is done.
            TRACE_ASSERT_FAILED();
            return CIM_INVALID_PARAMETER;
        }
    } else if (m == "Stop") {
        status = SystemShutdown();
    } else if (m == "Start") {
        status = SystemStart();
    } else {
        return CIM_NOT_SUPPORTED;
    }
    // The accessor's reason for failing is not passed on.
    return status == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

// Knows three method names and answers them with CIM_OK and a method status of 0; no accessor is
// called.
CIM_STATUS MeSnmpInvokeMethod(ProviderRecord*, const char*, const char* methodName, const char*, uint32_t, char*,
                              uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    if (methodStatus == nullptr || methodName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *methodStatus = 0;
    const std::string_view m(methodName);
    return m == "Start" || m == "Stop" || m == "Reset" ? CIM_OK : CIM_NOT_SUPPORTED;
}

// Offers the two console-redirection methods. Their result goes into the method status, so the
// call returns CIM_OK even when that result is not 0.
CIM_STATUS MeInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char* input, uint32_t,
                          char*, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    if (methodStatus == nullptr || methodName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    *methodStatus = 0;
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The read right is tested before the name, for unknown methods too.
    if (CIM_STATUS rc = Rights(record, AUTH_READ); rc != CIM_OK) {
        return rc;
    }
    const std::string_view m(methodName);
    if (m == "Post_vKVM_disable") {
        *methodStatus = Post_vKVM_disable(input);
        return CIM_OK;
    }
    if (m == "Local_vKVM_disable") {
        *methodStatus = Local_vKVM_disable(input);
        return CIM_OK;
    }
    return CIM_NOT_SUPPORTED;
}

uint32_t Post_vKVM_disable(const char* value)
{
    return PostConsredDisable(value);
}

uint32_t Local_vKVM_disable(const char* value)
{
    return LocalConsredDisable(value);
}

// Lets the base provider read the property, then rewrites KivTime in place: the seconds it left as
// text in `out` become the 24-character date. Other properties pass through unchanged, as does a
// failed read.
CIM_STATUS MeKivGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                            char* out)
{
    CIM_STATUS rc = MeGetProperty(record, path, propertyName, size, out);
    if (rc != CIM_OK || propertyName == nullptr || std::string_view(propertyName) != "KivTime") {
        return rc;
    }
    // The date and its newline must be shorter than the output.
    if (size <= kAsctimeLength + 1) {
        // A size of 25 is refused and 26 is the smallest accepted, although the date without its
        // newline needs only 25 bytes.
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // The date is built apart because `out` still holds the seconds. If the conversion fails,
    // `out` keeps those digits and the status tells that they are not a date.
    char date[32];
    struct tm utc{};
    if (!DateText(StrToUINT32(out), date, &utc)) {
        return CIM_FAILED;
    }
    StrCopyBounded(out, size, date);
    return CIM_OK;
}
