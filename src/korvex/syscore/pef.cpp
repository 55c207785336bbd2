/*
 * Reads and changes entries of the event filter table and derives from an entry's raw bytes a
 * readable name and whether to show it. Table access takes two paths: the Pef functions call the
 * Kiv and exchange values as text, while CPDCSetPEFConfig and the list builders use function
 * pointers held in g_cpdc. CPDCAttach must therefore come before those, which otherwise end with
 * SYSCORE_BAD_ARGUMENT, and CPDCDetach clears the pointers again. CPDCPEFDisplayable serves both
 * paths, so a filter is judged by the same rules whichever way its entry was read.
 */
#include "pef.h"

#include <array>
#include <cstring>
#include <new>

#include "css.h"
#include "groupfield.h"

namespace {

// Upper limit for the Kiv path. The list builder goes by the count its callback reports instead.
constexpr uint8_t kFilters = 39;

// Bytes of the entry, numbered as in the event filter table (byte 1 first).
constexpr size_t kSeverity = 4, kSensorType = 7, kSensorNumber = 8, kTrigger = 9, kOffsetMask = 10;
// Takes the 1-based byte number and subtracts one, so byte 4 is entry[3]. Byte 0 is not allowed:
// the subtraction would wrap.
uint8_t EntryByte(const uint8_t* entry, size_t byte)
{
    return entry[byte - 1];
}

// The severity names, chosen by the severity byte.
constexpr std::array<const char*, 6> g_StatusTable = {"Unknown",  "Informational",  "Normal",
                                                      "Warning",  "Critical",       "Non-Recoverable"};
// The severity byte must match one value exactly: 0x10 gives "Critical", while a combination such
// as 0x18 falls to "Unknown".
const char* SeverityText(uint8_t severity)
{
    switch (severity) {
        case 0x02: return g_StatusTable[1];
        case 0x04: return g_StatusTable[2];
        case 0x08: return g_StatusTable[3];
        case 0x10: return g_StatusTable[4];
        case 0x20: return g_StatusTable[5];
        default: return g_StatusTable[0];
    }
}

// The caller's site is passed in so that the log line names the calling function's place, not this
// helper's.
bool FilterOk(SyscoreSite site, uint8_t filter)
{
    if (filter >= 1 && filter <= kFilters) {
        return true;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid PEF index specified: %d\n", site.file, site.line,
                    filter);
    return false;
}

// The Kiv's own code goes to the log, and callers get SYSCORE_PEF_UNREADABLE whatever that code
// was.
SyscoreStatus ReadEntry(SyscoreSite site, uint8_t filter, uint8_t* entry)
{
    uint32_t rc = SYSCORE_KIV_CALL(getPefTblEntry, filter, entry);
    if (rc != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: IPMIGetEventFilterEntry() failed, rc = 0x%08x, index = %u\n",
                        site.file, site.line, rc, filter);
        return SYSCORE_PEF_UNREADABLE;
    }
    return SYSCORE_OK;
}

// The operations lent by CPDCAttach.
struct CPDCOperations {
    CPDCGetCountFn count = nullptr;
    CPDCGetEntryFn read = nullptr;
    CPDCSetEntryFn write = nullptr;
    CPDCOtherFn other = nullptr;
};
CPDCOperations g_cpdc;

constexpr size_t kActionByte = 2, kPolicyByte = 3;
// Filter numbers travel as uint8_t, so 255 is the highest that can be passed without wrapping to
// 0.
constexpr uint32_t kMostFilters = 255;

}  // namespace

// The order of the tests decides the name. Trigger 0xEF splits into reading type 0x6F and a set
// high bit, giving "<sensor> Absent <severity> Assert Filter"; trigger 0x6F lacks the high bit and
// goes on to the last format. False means a bad argument or a name that did not fit.
bool CPDCGetPEFName(const uint8_t* entry, char* name, size_t size)
{
    if (entry == nullptr || name == nullptr || size == 0) {
        return false;
    }
    if (EntryByte(entry, kSensorNumber) == 0) {
        return StrCopyBounded(name, size, "Unknown");
    }
    const uint8_t type = EntryByte(entry, kSensorType);
    const uint8_t trigger = EntryByte(entry, kTrigger);
    const uint8_t readingType = trigger & 0x7F;
    const uint8_t severity = EntryByte(entry, kSeverity);
    const char* sensor = type == 3 ? "System Power" : CSSGetSensorTypeStr(type, readingType);
    const char* level = SeverityText(severity);
    if ((readingType == 0x6F || readingType == 0x70) && (trigger & 0x80) != 0) {
        return StrFormatBounded(name, size, "%s Absent %s Assert Filter", sensor, level);
    }
    // Redundancy names carry neither sensor nor severity. Bit 1 of the mask decides: 0x02 gives
    // "Lost", 0x01 gives "Degraded".
    if (readingType == 0x0B) {
        return StrCopyBounded(name, size, (EntryByte(entry, kOffsetMask) & 0x02) != 0 ? "Redundancy Lost Filter"
                                                                                       : "Redundancy Degraded Filter");
    }
    const bool absent = type == 0x15 && severity == 0x02;
    return StrFormatBounded(name, size, "%s%s %s Assert Filter", sensor, absent ? " Absent" : "", level);
}

// Severity 0x04 is hidden, and 0x02 is shown just for type 0x15 with trigger 0xF0. For other
// severities a set high trigger bit hides the entry unless the type is 7 or 8: with severity 0x10
// and trigger 0xEF, type 4 is hidden and type 7 is shown.
bool CPDCPEFDisplayable(const uint8_t* entry)
{
    const uint8_t severity = EntryByte(entry, kSeverity);
    const uint8_t type = EntryByte(entry, kSensorType);
    const uint8_t trigger = EntryByte(entry, kTrigger);
    if (severity == 0x04) {
        return false;
    }
    if (severity == 0x02) {
        return trigger == 0xF0 && type == 0x15;
    }
    return !((trigger & 0x80) != 0 && type != 7 && type != 8);
}

SyscoreStatus PefGetEventFilterAction(uint8_t filter, char* out, uint16_t size)
{
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // FilterOk has already logged the bad number, so the status is returned directly.
    if (!FilterOk(SYSCORE_SITE, filter)) {
        return SYSCORE_BAD_ARGUMENT;
    }
    if (size < 4) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid PEF Action buffer length\n", TRACE_FILE,
                        __LINE__);
        return SYSCORE_BAD_ARGUMENT;
    }
    uint32_t action = 0;
    if (SYSCORE_KIV_CALL(getPefTblEntryAction, filter, &action) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    char text[SYSCORE_U32_TEXT];
    if (!StrFormatBounded(text, sizeof text, "%u", action)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus PefSetEventFilterAction(uint8_t filter, const char* value)
{
    if (value == nullptr || !FilterOk(SYSCORE_SITE, filter)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The class's value map keeps the action to 0 to 3.
    if (SYSCORE_KIV_CALL(setPefTblEntryAction, filter, static_cast<uint8_t>(StrToUINT32(value))) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus PefGetFilterEnabled(uint8_t filter, char* out, uint16_t size)
{
    if (out == nullptr || size < 2 || !FilterOk(SYSCORE_SITE, filter)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t state = 0;
    if (SYSCORE_KIV_CALL(getPefTblEntryState, filter, &state) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // A state other than 1 reads as "0".
    return SyscorePutText(SYSCORE_SITE, out, size, state == 1 ? "1" : "0");
}

SyscoreStatus PefSetFilterEnable(uint8_t filter, const char* value)
{
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The filter number goes to the Kiv unchecked: it refuses one it lacks.
    if (SYSCORE_KIV_CALL(setPefTblEntryState, filter, value[0] == '1' ? 1u : 0u) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus PefGetFilterName(uint8_t filter, char* out, uint16_t size)
{
    // The 64-byte minimum applies however short the name turns out to be.
    if (out == nullptr || size < 64 || !FilterOk(SYSCORE_SITE, filter)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t entry[PEF_ENTRY_SIZE] = {};
    if (SyscoreStatus status = ReadEntry(SYSCORE_SITE, filter, entry); status != SYSCORE_OK) {
        return status;
    }
    // Built in this call's own storage; the caller's buffer is written only
    // when the whole name and its NUL fit.
    char name[PEF_NAME_SIZE];
    if (!CPDCGetPEFName(entry, name, sizeof name)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_ROOM);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, name);
}

// The buffer is left untouched, so a caller must check the status before reading it.
SyscoreStatus PefGetFilterKeyValue(uint8_t, char*, uint16_t)
{
    return SYSCORE_NOT_SUPPORTED;
}

SyscoreStatus PefGetFilterDisplayable(uint8_t filter, char* out, uint16_t size)
{
    if (out == nullptr || size < 2 || filter > kFilters) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t entry[PEF_ENTRY_SIZE] = {};
    if (SyscoreStatus status = ReadEntry(SYSCORE_SITE, filter, entry); status != SYSCORE_OK) {
        return status;
    }
    return SyscorePutText(SYSCORE_SITE, out, size, CPDCPEFDisplayable(entry) ? "1" : "0");
}

SyscoreStatus PefGetEventFilterIndex(uint8_t filter, char* out, uint16_t size)
{
    // The answer comes from the argument alone, without asking the Kiv. More than 32 bytes are
    // demanded although the text is at most two digits and a NUL.
    if (out == nullptr || size <= 32 || filter < 1 || filter > kFilters) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    char text[4];
    if (!StrFormatBounded(text, sizeof text, "%d", filter)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus PefSetEventFilterAlert(uint8_t, const char*)
{
    return SYSCORE_NOT_SUPPORTED;
}

SyscoreStatus PefGetEventFilterAlert(uint8_t, char*, uint16_t)
{
    return SYSCORE_NOT_SUPPORTED;
}

SyscoreStatus PefSetAlerts(const char*)
{
    return SYSCORE_NOT_SUPPORTED;
}

SyscoreStatus PefGetAlerts(char*, uint16_t)
{
    return SYSCORE_NOT_SUPPORTED;
}

// Replaces all four pointers together. Null ones are accepted here and caught by the functions
// that need them, and the functions lent must stay callable until CPDCDetach.
uint32_t CPDCAttach(CPDCGetCountFn count, CPDCGetEntryFn read, CPDCSetEntryFn write, CPDCOtherFn other)
{
    g_cpdc = CPDCOperations{count, read, write, other};
    return 0;
}

uint32_t CPDCDetach()
{
    g_cpdc = CPDCOperations{};
    return 0;
}

// Reads the entry, replaces bytes 2 and 3 and writes the whole entry back, so the other bytes keep
// the values just read. If the read fails, nothing is written.
SyscoreStatus CPDCSetPEFConfig(uint8_t filter, uint8_t action, uint8_t policy)
{
    if (g_cpdc.read == nullptr || g_cpdc.write == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t entry[PEF_ENTRY_SIZE] = {};
    if (g_cpdc.read(filter, entry) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_PEF_UNREADABLE);
    }
    entry[kActionByte - 1] = action;
    entry[kPolicyByte - 1] = policy;
    if (g_cpdc.write(filter, entry) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Builds a uint32_t count in native byte order, followed by the kept entries. Option 1 keeps every
// filter, option 0 those CPDCPEFDisplayable accepts. With three filters, one of them hidden,
// option 0 gives a count of 2 and 4 + 2 * PEF_LIST_ENTRY_SIZE bytes.
SyscoreStatus CPDCGetPEFListTobeDisplayedOption(uint32_t option, std::vector<uint8_t>* list)
{
    if (list == nullptr || option > 1 || g_cpdc.count == nullptr || g_cpdc.read == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t filters = 0;
    if (g_cpdc.count(&filters) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // Checked before the loop, whose cast to uint8_t would otherwise read the wrong filters.
    if (filters > kMostFilters) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid PEF filter count: %u\n", TRACE_FILE, __LINE__,
                        filters);
        return SyscoreFail(SYSCORE_SITE, SYSCORE_UNEXPECTED);
    }
    std::vector<uint8_t> built;
    try {
        // Reserving for the case where all filters are kept means the later resizes cannot
        // allocate, so this is the one place that must catch bad_alloc.
        built.reserve(sizeof(uint32_t) + filters * PEF_LIST_ENTRY_SIZE);
        built.resize(sizeof(uint32_t));
    } catch (const std::bad_alloc&) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    uint32_t kept = 0;
    for (uint32_t filter = 1; filter <= filters; ++filter) {
        uint8_t entry[PEF_LIST_ENTRY_SIZE] = {};
        // The filter number leads and the table entry follows from the second byte, so
        // PEF_LIST_ENTRY_SIZE must leave room for a whole entry after it.
        entry[0] = static_cast<uint8_t>(filter);
        if (g_cpdc.read(static_cast<uint8_t>(filter), entry + 1) != 0) {
            return SyscoreFail(SYSCORE_SITE, SYSCORE_PEF_UNREADABLE);
        }
        if (option == 1 || CPDCPEFDisplayable(entry + 1)) {
            built.resize(built.size() + PEF_LIST_ENTRY_SIZE);   // within the room reserved
            std::memcpy(built.data() + built.size() - PEF_LIST_ENTRY_SIZE, entry, sizeof entry);
            ++kept;
        }
    }
    // The count is known just now, so it fills the four bytes set aside at the start. The caller's
    // list is replaced after this, which leaves it unchanged on every failure above; zero filters
    // give a list holding just the count 0.
    std::memcpy(built.data(), &kept, sizeof kept);
    *list = std::move(built);
    return SYSCORE_OK;
}

SyscoreStatus CPDCGetPEFListTobeDisplayed(std::vector<uint8_t>* list)
{
    return CPDCGetPEFListTobeDisplayedOption(0, list);
}
