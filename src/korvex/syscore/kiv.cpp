/*
 * Answers requests about the controller as text: identity and firmware fields, clock and time
 * zone, the last-crash screen flag, the core dump, and the listing and closing of sessions. Plain
 * fields pass through the group bindings and the Syscore field helpers; actions, the clock, the
 * dump and the sessions call an interface slot directly. A slot's own error code is not returned:
 * it becomes SYSCORE_FAILED, except that a session list which merely ended early still yields its
 * rows. Numbers given as text are checked before they are narrowed to their field.
 */
#include "kiv.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "groupfield.h"
#include "kivext.h"

namespace {

using Info = SyscoreGroup<KivInfo, KIVIPMI_SLOT_getKivInfo, KIVIPMI_SLOT_getKivInfo>;
using FwUpdate = SyscoreGroup<KivFwUpdate, KIVIPMI_SLOT_getKivFwUpdate, KIVIPMI_SLOT_setKivFwUpdate>;
using TimeZone = SyscoreGroup<KivTimeZoneGroup, KIVIPMI_SLOT_getKivTimeZoneGroup, KIVIPMI_SLOT_setKivTimeZoneGroup>;

// The last-crash screen flag lives in the console-redirection group
// (token 0x0D, byte 6, mask 32).
using Cr = SyscoreGroup<KivCrCfg, KIVIPMI_SLOT_getKivCrCfg, KIVIPMI_SLOT_setKivCrCfg>;
constexpr uint16_t kAsrMask = 32;

// The session records of slots 166 and 296, as those slots hand them over.
#pragma pack(push, 1)
struct SessionRecord {
    uint32_t type;
    // Seconds since 1 January 1970, turned into UTC text by KivGetSessionInfo.
    uint32_t loginTime;
    uint8_t ipv4[4];
    uint8_t media;
    uint8_t userNameLen;
    char userName[257];
    // Zero here makes KivGetSessionInfo fall back to the four bytes of ipv4.
    uint8_t addressLen;
    char address[40];
    uint16_t sessionId;
};
// The mask passed beside this record tells which part is filled: 0x01 goes with sessionId, 0x02
// with the user name.
struct SessionClose {
    uint16_t sessionId;
    uint8_t userNameLen;
    char userName[257];
};
#pragma pack(pop)
// One packed record is 4 + 4 + 4 + 1 + 1 + 257 + 1 + 40 + 2 = 314 bytes, and 32 rows make 10048.
// The slot fills this memory directly, so a changed layout must stop the build.
static_assert(sizeof(SessionRecord) * KIV_SESSION_ROWS == 10048);
static_assert(sizeof(SessionClose) == 260);
constexpr uint16_t kCloseAllSessions = 0xFFFF;
using SessionInfoFn = uint32_t (*)(KivIpmi*, uint16_t*, SessionRecord*);
using SessionCloseFn = uint32_t (*)(KivIpmi*, uint16_t, const SessionClose*, uint32_t*);

// An action slot, which takes the interface alone; an empty slot answers as
// a failed request.
#define SYSCORE_KIV_CALL0(name)                                   \
    (SyscoreSlot(KIVIPMI_SLOT_##name) != nullptr                  \
         ? KIVIPMI_OP(g_pKivIpmi, name)(g_pKivIpmi)               \
         : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED))

constexpr uint16_t kTimeBufferMin = 9;
constexpr uint32_t kCoredumpMin = 65535;
constexpr uint8_t kDaylightMax = 60;

template <class G, size_t N>
SyscoreStatus RecordText(SyscoreSite site, char* out, uint16_t size, uint16_t minSize, SyscoreField<uint8_t> length,
                         SyscoreField<char[N]> text)
{
    return SyscoreGetText<G>(site, out, size, minSize, length, text);
}

// Reduces any nonzero slot result to SYSCORE_FAILED, so the caller cannot tell an empty slot from
// a refused request.
SyscoreStatus Action(SyscoreSite site, uint32_t rc)
{
    return rc == 0 ? SYSCORE_OK : SyscoreFail(site, SYSCORE_FAILED);
}

// Types count from 1 and the table from 0: type 1 gives "Serial", type 12 "SOL", and 0 or 13
// "Unknown". A new name needs the bound raised with it.
const char* SessionTypeName(uint32_t type)
{
    static const char* const kNames[] = {"Serial",  "Telnet", "SSH",           "GUI",
                                         "KORVEX",  "Local",  "SM-SP",         "SM-CLP",
                                         "Serial (No Auth)",  "Virtual Media", "Virtual Console", "SOL"};
    return type >= 1 && type <= 12 ? kNames[type - 1] : "Unknown";
}

// Bit 0 stands for virtual media and bit 1 for the virtual console, so 3 is both. From 4 up the
// text is empty, not "None".
const char* MediaText(uint8_t flags)
{
    switch (flags) {
    case 0: return "None";
    case 1: return "Virtual Media";
    case 2: return "Virtual Console";
    case 3: return "Virtual Media/Virtual Console";
    default: return "";
    }
}

// The whole text as a decimal or "0x" number no larger than max.
bool WholeNumber(const char* text, uint32_t max, uint32_t& value)
{
    // Ten characters are enough for both 4294967295 and 0xFFFFFFFF.
    if (text == nullptr || text[0] == '\0' || strnlen(text, 12) > 10) {
        return false;
    }
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // The conditional binds more loosely than ||, so the minus test belongs to the decimal branch.
    if (hex ? StrIsHexValue(text) == 0 : StrIsNumeric(text) == 0 || text[0] == '-') {
        return false;
    }
    // StrToUINT32 returns only the number and a failure shows in errno; without this reset an
    // older error would refuse a good value.
    errno = 0;
    uint32_t v = StrToUINT32(text);
    if (errno != 0 || v > max) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace

// Pastes Len onto the member, so name is paired with nameLen. It uses out and size by name and
// works only in functions with those parameters.
#define KIV_TEXT(G, R, min, member) \
    RecordText<G>(SYSCORE_SITE, out, size, min, SYSCORE_FIELD(R, member##Len), SYSCORE_FIELD(R, member))

SyscoreStatus KivGetName(char* out, uint16_t size) { return KIV_TEXT(Info, KivInfo, 32, name); }
SyscoreStatus KivGetDescription(char* out, uint16_t size) { return KIV_TEXT(Info, KivInfo, 256, description); }
SyscoreStatus KivGetProductInfo(char* out, uint16_t size) { return KIV_TEXT(Info, KivInfo, 64, productInfo); }
SyscoreStatus KivGetHardwareVersion(char* out, uint16_t size)
{
    return KIV_TEXT(Info, KivInfo, 10, hardwareVersion);
}
SyscoreStatus KivGetType(char* out, uint16_t size) { return KIV_TEXT(Info, KivInfo, 10, type); }
SyscoreStatus KivGetFirmwareVersion(char* out, uint16_t size) { return KIV_TEXT(FwUpdate, KivFwUpdate, 17, version); }
SyscoreStatus KivGetFirmwareBuildVersion(char* out, uint16_t size)
{
    return KIV_TEXT(FwUpdate, KivFwUpdate, 32, build);
}
SyscoreStatus KivGetFirmwareLastUpdate(char* out, uint16_t size)
{
    return KIV_TEXT(FwUpdate, KivFwUpdate, 32, lastUpdate);
}

#undef KIV_TEXT

SyscoreStatus KivGetTime(char* out, uint16_t size)
{
    if (out == nullptr || size < kTimeBufferMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Cleared before the request, so a failed one leaves an empty text and not old content.
    memset(out, 0, size);
    uint32_t seconds = 0;
    if (SYSCORE_KIV_CALL(getSelTime, &seconds) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    if (!StrFormatBounded(out, size, "%u", seconds)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SYSCORE_OK;
}

SyscoreStatus KivGetTimezoneOffset(char* out, uint16_t size)
{
    if (out == nullptr || size < kTimeBufferMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivTimeZoneGroup> record;
    if (SyscoreStatus status = SyscoreGroupRead<TimeZone>(SYSCORE_SITE, record); status != SYSCORE_OK) {
        return status;
    }
    char text[16];
    if (!StrFormatBounded(text, sizeof text, "%d", static_cast<int>(SyscoreLoad(record.get(), SYSCORE_FIELD(KivTimeZoneGroup, offset))))) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus KivSetTimezoneOffset(const char* value)
{
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Reset first, because errno is the only sign of a failed conversion: 0 is also a valid
    // offset.
    errno = 0;
    int32_t offset = StrToINT32(value);
    if (errno != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscoreSetField<TimeZone, int32_t>(SYSCORE_SITE, SYSCORE_FIELD(KivTimeZoneGroup, offset), offset, 0x01);
}

SyscoreStatus KivGetDaylightSavingsOffset(char* out, uint16_t size)
{
    return SyscoreGetNumber<TimeZone>(SYSCORE_SITE, out, size, kTimeBufferMin,
                                      SYSCORE_FIELD(KivTimeZoneGroup, daylightOffset));
}

SyscoreStatus KivSetDaylightSavingsOffset(const char* value)
{
    // The whole value is checked: "300" is refused, not cut to 44.
    uint32_t minutes = 0;
    // Both "60" and "0x3C" pass and "61" does not, so the cast below loses nothing.
    if (!WholeNumber(value, kDaylightMax, minutes)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<TimeZone, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(KivTimeZoneGroup, daylightOffset),
                                              static_cast<uint8_t>(minutes), 0x02);
}

SyscoreStatus KivAsrEnabled(char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivCrCfg> record;
    if (SyscoreStatus status = SyscoreGroupRead<Cr>(SYSCORE_SITE, record); status != SYSCORE_OK) {
        return status;
    }
    return SyscorePutText(SYSCORE_SITE, out, size, record->asrEnabled != 0 ? "1" : "0");
}

SyscoreStatus KivAsrEnable(const char* value)
{
    if (value == nullptr || StrIsBoolean(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<Cr, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(KivCrCfg, asrEnabled),
                                        static_cast<uint8_t>(value[0] == '1' ? 1 : 0), kAsrMask);
}

// For these actions SYSCORE_OK means only that the slot returned 0; nothing here waits for the
// effect or checks it.
SyscoreStatus KivReset() { return Action(SYSCORE_SITE, SYSCORE_KIV_CALL0(kivHardReset)); }
SyscoreStatus KivResetConfiguration() { return Action(SYSCORE_SITE, SYSCORE_KIV_CALL0(kivResetCfgToDefault)); }
SyscoreStatus KivDeleteCoredump() { return Action(SYSCORE_SITE, SYSCORE_KIV_CALL0(kivClearCoredump)); }
SyscoreStatus KivClearAsrScreen() { return Action(SYSCORE_SITE, SYSCORE_KIV_CALL0(kivClrAsrScreen)); }
SyscoreStatus KivTestEmail(uint8_t alert) { return Action(SYSCORE_SITE, SYSCORE_KIV_CALL(kivTestEmailAlert, alert)); }
SyscoreStatus KivTestTrap(uint8_t destination)
{
    return Action(SYSCORE_SITE, SYSCORE_KIV_CALL(initiatePetAlertImmed, destination, static_cast<uint8_t>(0)));
}

SyscoreStatus KivGetCoredump(char* out, uint32_t size)
{
    if (out == nullptr || size < kCoredumpMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::vector<uint8_t> answer;
    try {
        answer.assign(2 + size_t{kKivLogTextMax} + 1, 0);
    } catch (const std::bad_alloc&) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    if (SYSCORE_KIV_CALL(getKivCoredump, answer.data()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // The low byte comes first: 0x34, 0x12 gives 0x1234, or 4660.
    size_t length = answer[0] | (answer[1] << 8);
    // The text up to its terminator must fit the caller's buffer.
    if (length + 1 > size) {
        // The smallest accepted buffer, 65535 bytes, holds 65534 characters; a length of 65535
        // ends here with nothing copied.
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_ROOM);
    }
    memcpy(out, answer.data() + 2, length);
    out[length] = '\0';
    return SYSCORE_OK;
}

SyscoreStatus KivGetBuildLog() { return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT); }
SyscoreStatus KivGetProcessInfo() { return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT); }

// count goes in as the number of rows available and comes out as the number filled; on failure it
// keeps its value. SYSCORE_OK does not prove a complete list, so a caller who needs one must pass
// rest and look at it.
SyscoreStatus KivGetSessionInfo(const char* userName, KivSessionRow* rows, uint16_t* count, KivSessionListRest* rest)
{
    KivSessionListRest ignored = KIV_SESSIONS_ALL;
    if (rest == nullptr) {
        rest = &ignored;
    }
    *rest = KIV_SESSIONS_ALL;
    // The whole table must fit, as the loop below writes rows without checking the capacity again.
    if (rows == nullptr || count == nullptr || *count < KIV_SESSION_ROWS) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::vector<SessionRecord> records;
    try {
        records.assign(KIV_SESSION_ROWS, SessionRecord{});
    } catch (const std::bad_alloc&) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    uint16_t found = 0;
    auto list = reinterpret_cast<SessionInfoFn>(SyscoreSlot(KIVIPMI_SLOT_getKivSessionInfo));
    const uint32_t listed = list != nullptr ? list(g_pKivIpmi, &found, records.data()) : KIVIPMI_FUNCTION_FAILED;
    // A list that did not end whole still hands over the entries before its end.
    if (listed == KIVIPMI_INVALID_DATA_FORMAT) {
        *rest = KIV_SESSIONS_UNREADABLE;
    } else if (listed == KIVIPMI_BUFFER_TOO_SMALL) {
        *rest = KIV_SESSIONS_MORE;
    } else if (listed != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // A larger count would run the loop past the end of both records and rows.
    if (found > KIV_SESSION_ROWS) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // A null name or "*" takes every session; otherwise the name must match exactly, including
    // case.
    const bool all = userName == nullptr || std::string_view(userName) == "*";
    uint16_t filled = 0;
    for (uint16_t i = 0; i < found; ++i) {
        // Clears the row at the read position, also for records that are skipped. filled never
        // passes i, so finished rows are not touched: with three records and the second skipped,
        // the third goes to rows[1] and rows[2] stays empty.
        memset(&rows[i], 0, sizeof rows[i]);
        const SessionRecord& r = records[i];
        // The name ends at its stated length or at a zero byte, whichever comes first. It is
        // compared in full, before it is cut for the row.
        std::string_view name(r.userName, strnlen(r.userName, std::min<size_t>(r.userNameLen, sizeof r.userName)));
        if (!all && name != userName) {
            continue;
        }
        KivSessionRow& row = rows[filled];
        memset(&row, 0, sizeof row);
        // A name too long for its field is cut to the field.
        StrCopyBounded(row.userName, name.substr(0, KIV_SESSION_FIELD - 1));
        StrCopyBounded(row.sessionType, SessionTypeName(r.type));
        // The length byte can say up to 255 but the field has 40 bytes, hence the std::min.
        size_t addressLen = strnlen(r.address, std::min<size_t>(r.addressLen, sizeof r.address));
        bool ok = addressLen != 0 ? StrCopyBounded(row.clientAddress, std::string_view(r.address, addressLen))
                                  : SprintfIPaddress(row.clientAddress, r.ipv4) == SYSCORE_OK;
        time_t when = r.loginTime;
        struct tm utc{};
        // struct tm counts months from 0 and years from 1900, so a login time of 86400 prints as
        // 01/02/1970 00:00:00. Once ok is false, && skips the remaining calls.
        ok = ok && gmtime_r(&when, &utc) != nullptr &&
             StrFormatBounded(row.loginTime, sizeof row.loginTime, "%02d/%02d/%04d %02d:%02d:%02d", utc.tm_mon + 1,
                              utc.tm_mday, utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
        // The row is emptied and filled is not advanced, so the caller gets the complete rows
        // before it. Later records are not tried.
        if (!ok) {
            memset(&row, 0, sizeof row);
            TRACE_ASSERT_FAILED();
            *rest = KIV_SESSIONS_UNREADABLE;
            break;
        }
        StrCopyBounded(row.mediaInUse, MediaText(r.media));
        StrFormatBounded(row.sessionId, sizeof row.sessionId, "%d", static_cast<int>(r.sessionId));
        ++filled;
    }
    *count = filled;
    return SYSCORE_OK;
}

// Sends one close request by session id, by user name or for all sessions. closeStatus is required
// and receives the slot's own word even when the call fails; it is 0 when the mode or text is
// refused.
SyscoreStatus KivCloseSession(uint8_t mode, const char* text, uint32_t* closeStatus)
{
    if (closeStatus == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    *closeStatus = 0;
    // Zeroed, so the part that the mask does not select and the bytes after the user name stay 0.
    SessionClose request{};
    uint16_t mask = 0;
    uint32_t id = 0;
    switch (mode) {
    case KIV_CLOSE_BY_ID:
        // 65535 would close every session: only a real id is taken.
        if (text == nullptr || StrIsNumeric(text) == 0 || text[0] == '-' || strnlen(text, 7) > 5 ||
            !WholeNumber(text, kCloseAllSessions - 1, id) || id == 0) {
            return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
        }
        request.sessionId = static_cast<uint16_t>(id);
        mask = 0x01;
        break;
    case KIV_CLOSE_BY_USER: {
        // A null text is given the length 257, so the range test below refuses it together with
        // empty and overlong names.
        size_t n = text != nullptr ? strnlen(text, sizeof request.userName) : sizeof request.userName;
        if (n == 0 || n > 255) {
            return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
        }
        // The test above keeps n within one byte; 256 would be stored as 0.
        request.userNameLen = static_cast<uint8_t>(n);
        memcpy(request.userName, text, n);
        mask = 0x02;
        break;
    }
    case KIV_CLOSE_ALL:
        request.sessionId = kCloseAllSessions;
        mask = 0x01;
        break;
    default:
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t word = 0;
    auto close = reinterpret_cast<SessionCloseFn>(SyscoreSlot(KIVIPMI_SLOT_setKivSessionClose));
    uint32_t rc = close != nullptr ? close(g_pKivIpmi, mask, &request, &word)
                                   : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    *closeStatus = word;
    return rc == 0 ? SYSCORE_OK : SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
}
