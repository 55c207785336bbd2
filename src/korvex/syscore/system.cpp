/*
 * Answers questions about the host system and switches its power. Most getters check the buffer,
 * fetch a record or text from the controller, bound it to its field and write it with
 * SyscorePutText. The MAC getters instead search one list for a kind and an index, and the power
 * functions send a code through Chassis. One piece of state is shared: SystemGetServiceTag stores
 * the tag that SystemGetExprSvcCode later converts, so the tag has to be read first.
 * SystemForgetServiceTag empties it again.
 */
#include "system.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "groupfield.h"
#include "kivext.h"

namespace {

constexpr const char* kPowerStatusName = "SystemGetPowerStatus()";

// Hands the status back after tracing it, so a return statement can wrap its result and no path
// leaves without the exit line.
SyscoreStatus Exit(const char* name, SyscoreStatus status)
{
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "EXIT:  [%s] retcode: %d\n", name, static_cast<int>(status));
    return status;
}

}  // namespace

SyscoreStatus SystemGetPowerStatus(char* out, uint16_t size)
{
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "ENTER: [%s]\n", kPowerStatusName);
    if (out == nullptr || size <= 2) {
        return Exit(kPowerStatusName, SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT));
    }
    uint8_t chassis[4] = {};
    if (SYSCORE_KIV_CALL(getChassisStatus, chassis) != 0) {
        return Exit(kPowerStatusName, SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED));
    }
    // Only bit 0 of the first status byte counts: 0x21 gives "ON" and 0x20 gives "OFF".
    return Exit(kPowerStatusName, SyscorePutText(SYSCORE_SITE, out, size, (chassis[0] & 0x01) ? "ON" : "OFF"));
}

// ---- System information ---------------------------------------------------------

namespace {

// 256 characters and the NUL.
constexpr uint16_t kLongTextMin = 257;
constexpr uint16_t kResellerMin = 65;
constexpr uint16_t kServiceTagMin = 7;
constexpr size_t kServiceTagChars = 7;
// Set in the first byte of a list entry that belongs to an iSCSI address.
constexpr uint8_t kIscsiFlag = 0x10;
constexpr uint8_t kRevisionUnread = 255;
constexpr uint32_t kMacListSize = 256;
// One entry is a flag byte, an index byte and the six address bytes.
constexpr size_t kMacEntry = 8;

// The numbers go to the controller as they are, so they must not be renumbered.
enum ChassisControl : uint32_t {
    CHASSIS_POWER_DOWN = 0,
    CHASSIS_POWER_UP = 1,
    CHASSIS_POWER_CYCLE = 2,
    CHASSIS_HARD_RESET = 3,
};

// The last service tag read in this process.
char szGlobalServiceTag[256] = {};

// The system information, for a getter whose buffer holds minSize bytes.
SyscoreStatus ReadSysInfo(SyscoreSite site, const char* out, uint16_t size, uint16_t minSize, SysInfoRecord& record)
{
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // The record starts as zeros, so fields that the operation leaves alone read as empty text or
    // 0.
    memset(&record, 0, sizeof record);
    if (SYSCORE_KIV_CALL(getSysInfo, &record) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// A text of at most 256 bytes up to its NUL.
std::string_view Bounded(const char* text, size_t capacity) { return {text, strnlen(text, capacity)}; }

using HostTextFn = uint32_t (*)(KivIpmi*, uint32_t*, char*);

// Shared by the BIOS version, host name and OS name getters, which differ only in the slot.
SyscoreStatus HostText(SyscoreSite site, uint32_t slot, char* out, uint16_t size)
{
    if (out == nullptr || size < kLongTextMin) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    char text[256] = {};
    uint32_t encoding = 0;
    // The cast drops type checking: a slot passed here must hold an operation with exactly the
    // HostTextFn signature.
    auto op = reinterpret_cast<HostTextFn>(SyscoreSlot(slot));
    if (op == nullptr || op(g_pKivIpmi, &encoding, text) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // Only encoding 0 is passed on as text; another encoding is reported, not converted.
    if (encoding != 0) {
        return SyscoreFail(site, SYSCORE_UNEXPECTED);
    }
    return SyscorePutText(site, out, size, Bounded(text, sizeof text));
}

// Looks up one address by kind and zero-based index and writes it in upper case. Only a null
// buffer is refused at once; whether the text fits is left to SyscorePutText.
SyscoreStatus Mac(const char* name, bool iscsi, uint8_t index, char* out, uint16_t size)
{
    char entry[64];
    StrFormatBounded(entry, sizeof entry, "ENTERED %s ()", name);
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "ENTER: [%s]\n", entry);
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t list[kMacListSize] = {};
    uint8_t count = 0;
    // A direct call of the extension layer, not a slot.
    uint32_t rc = getMacAddress(g_pKivIpmi, &count, list, sizeof list);
    if (rc != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: getMacAddress failed with Status: %d\n", TRACE_FILE,
                        __LINE__, static_cast<int>(rc));
        return SYSCORE_FAILED;
    }
    bool found = false;
    uint8_t mac[6] = {};
    // The count is in bytes, and a partial entry at the end is skipped: with 20 bytes, the entries
    // at 0 and 8 are read and the last four bytes are not.
    for (size_t at = 0; at + kMacEntry <= count; at += kMacEntry) {
        const uint8_t* e = list + at;
        if (((e[0] & kIscsiFlag) != 0) != iscsi || e[1] != index) {
            continue;
        }
        memcpy(mac, e + 2, sizeof mac);
        // Judged afresh for each match, so the last matching entry decides. An address of six zero
        // bytes counts as not found.
        found = false;
        for (uint8_t b : mac) {
            found = found || b != 0;
        }
    }
    // A missing address is still a success, with "N/A" as its text.
    if (!found) {
        return SyscorePutText(SYSCORE_SITE, out, size, "N/A");
    }
    // Six pairs of digits, five colons and the NUL make 18.
    char text[18];
    StrFormatBounded(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    StrToUpper(text);
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus Chassis(SyscoreSite site, uint32_t control)
{
    if (SYSCORE_KIV_CALL(executeChassisCtrl, control) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus SystemGetDescription(char* out, uint16_t size)
{
    SysInfoRecord record;
    if (SyscoreStatus status = ReadSysInfo(SYSCORE_SITE, out, size, kLongTextMin, record); status != SYSCORE_OK) {
        return status;
    }
    // The reseller name is written without such a test; the description is passed on only with
    // encoding 0.
    if (record.descriptionEncoding != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_UNEXPECTED);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, Bounded(record.description, sizeof record.description));
}

SyscoreStatus SystemGetResellerName(char* out, uint16_t size)
{
    SysInfoRecord record;
    if (SyscoreStatus status = ReadSysInfo(SYSCORE_SITE, out, size, kResellerMin, record); status != SYSCORE_OK) {
        return status;
    }
    return SyscorePutText(SYSCORE_SITE, out, size, Bounded(record.resellerName, sizeof record.resellerName));
}

SyscoreStatus SystemGetBiosVersion(char* out, uint16_t size)
{
    return HostText(SYSCORE_SITE, KIVIPMI_SLOT_getBiosVersion, out, size);
}
SyscoreStatus SystemGetHostName(char* out, uint16_t size)
{
    return HostText(SYSCORE_SITE, KIVIPMI_SLOT_getHostname, out, size);
}
SyscoreStatus SystemGetOsName(char* out, uint16_t size)
{
    return HostText(SYSCORE_SITE, KIVIPMI_SLOT_getOsName, out, size);
}

SyscoreStatus SystemGetServiceTag(char* out, uint16_t size)
{
    SysInfoRecord record;
    if (SyscoreStatus status = ReadSysInfo(SYSCORE_SITE, out, size, kServiceTagMin, record); status != SYSCORE_OK) {
        return status;
    }
    // The field is cut at seven characters even when no NUL follows them.
    std::string_view tag = Bounded(record.serviceTag, kServiceTagChars);
    if (SyscoreStatus status = SyscorePutText(SYSCORE_SITE, out, size, tag); status != SYSCORE_OK) {
        return status;
    }
    // Clears the rest of the buffer, which also removes anything the caller had behind the text.
    memset(out + tag.size(), 0, size - tag.size());
    // Stored only after the caller has received the tag, so a failed read or a short buffer leaves
    // the earlier tag in place.
    StrCopyBounded(szGlobalServiceTag, tag);
    return SYSCORE_OK;
}

// Works from the stored tag alone and does not ask the controller.
SyscoreStatus SystemGetExprSvcCode(char* out, uint16_t size)
{
    if (out == nullptr || size == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::string_view tag(szGlobalServiceTag);
    // No tag has been stored, or it was forgotten: the answer is an empty text and success.
    if (tag.empty()) {
        memset(out, 0, size);
        return SYSCORE_OK;
    }
    // The tag read as a base-36 number, digits 0-9 and A-Z.
    double sum = 0;
    // Grows by 36 for each character, starting from the right. The tag "1A" gives 10 * 1 + 1 * 36
    // = 46. Seven characters stay below 36 to the seventh, about 78 billion, which a double holds
    // exactly.
    double place = 1;
    for (size_t k = 0; k < tag.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(tag[tag.size() - 1 - k]);
        // 'A' is 65 and becomes 10, 'Z' becomes 35, and '0' is 48 and becomes 0.
        int digit = isalpha(c) ? c - 55 : c - 48;
        sum += digit * place;
        place *= 36;
    }
    char text[64];
    if (!StrFormatBounded(text, sizeof text, "%.0f", sum)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    if (SyscoreStatus status = SyscorePutText(SYSCORE_SITE, out, size, text); status != SYSCORE_OK) {
        return status;
    }
    memset(out + strlen(text), 0, size - strlen(text));
    return SYSCORE_OK;
}

// The buffer is left untouched, so callers must look at the status first.
SyscoreStatus SystemGetNumNics(char*, uint16_t) { return SYSCORE_NOT_SUPPORTED; }
SyscoreStatus SystemGetOemStatus(char*, uint16_t) { return SYSCORE_NOT_SUPPORTED; }

SyscoreStatus SystemGetSysRevision(char* out, uint16_t size)
{
    SysInfoRecord record;
    // A minimum of 1 only rules out an empty buffer, because the texts differ in length;
    // SyscorePutText decides on the fit.
    if (SyscoreStatus status = ReadSysInfo(SYSCORE_SITE, out, size, 1, record); status != SYSCORE_OK) {
        return status;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Revision Number is %d\n\n", TRACE_FILE, __LINE__,
                    static_cast<int>(record.systemRevision));
    // Stays in place for revisions from 3 to 254.
    const char* text = "UNKNOWN";
    switch (record.systemRevision) {
    case kRevisionUnread: text = "[N/A]"; break;
    case 0: text = "I"; break;
    case 1: text = "II"; break;
    case 2: text = "III"; break;
    default: break;
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

// Port numbers in the names start at 1, list indexes at 0. The flag keeps the two kinds apart, so
// the first network port and the first iSCSI port can both use index 0.
SyscoreStatus SystemGetEth1Mac(char* out, uint16_t size) { return Mac("SystemGetEth1Mac", false, 0, out, size); }
SyscoreStatus SystemGetEth2Mac(char* out, uint16_t size) { return Mac("SystemGetEth2Mac", false, 1, out, size); }
SyscoreStatus SystemGetEth3Mac(char* out, uint16_t size) { return Mac("SystemGetEth3Mac", false, 2, out, size); }
SyscoreStatus SystemGetEth4Mac(char* out, uint16_t size) { return Mac("SystemGetEth4Mac", false, 3, out, size); }
SyscoreStatus SystemGetiSCSI1(char* out, uint16_t size) { return Mac("SystemGetiSCSI1", true, 0, out, size); }
SyscoreStatus SystemGetiSCSI2(char* out, uint16_t size) { return Mac("SystemGetiSCSI2", true, 1, out, size); }
SyscoreStatus SystemGetiSCSI3(char* out, uint16_t size) { return Mac("SystemGetiSCSI3", true, 2, out, size); }
SyscoreStatus SystemGetiSCSI4(char* out, uint16_t size) { return Mac("SystemGetiSCSI4", true, 3, out, size); }

SyscoreStatus SystemStart() { return Chassis(SYSCORE_SITE, CHASSIS_POWER_UP); }
SyscoreStatus SystemShutdown() { return Chassis(SYSCORE_SITE, CHASSIS_POWER_DOWN); }

SyscoreStatus SystemReboot(uint32_t powerCycle)
{
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "ENTER: [%s]\n", "ENTERED SystemReboot()");
    // Any value other than 0 asks for a power cycle; 0 asks for a hard reset.
    SyscoreStatus status = Chassis(SYSCORE_SITE, powerCycle != 0 ? CHASSIS_POWER_CYCLE : CHASSIS_HARD_RESET);
    char exit[64];
    StrFormatBounded(exit, sizeof exit, "EXITING SystemReboot(), status = %d\n", static_cast<int>(status));
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "EXIT:  [%s] retcode: %d\n", exit, static_cast<int>(status));
    return status;
}

// After this, SystemGetExprSvcCode gives an empty text until SystemGetServiceTag has succeeded
// again.
void SystemForgetServiceTag() { szGlobalServiceTag[0] = '\0'; }
