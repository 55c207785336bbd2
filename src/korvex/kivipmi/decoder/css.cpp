// Names, SDR fields and text routines of the SEL record decoder.
#include "css.h"

#include "strlib.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// Turns the numeric codes and SDR records behind a SEL entry into readable text. The lookups index
// or scan constant tables, and the SDR routines read a record through a short-lived view that can
// first run it through a conversion callback. A probe name goes from the record's ID string
// through a list of cuts and replacements into the caller's buffer. No state is kept between
// calls: results go to caller buffers, or are pointers to constant text, to a record delivered by
// a callback, or into the caller's own text. The routines may be called in any order.
const std::array<const char*, 45> g_SensorTypesTable = {
    "Unknown",        "Temperature",      "Voltage",        "Current",
    "Fan",            "Intrusion",        "Secure Mode",    "Processor",
    "Power Supply",   "Power Unit",       "Cooling Unit",   "Other Units",
    "Memory",         "Drive Slot",       "Memory Resize",  "Post",
    "Event Log",      "Watchdog",         "System Event",   "Critical Event",
    "Button",         "Module",           "Micro Controller", "Add-in Card",
    "Chassis",        "Chip Set",         "Other FRU",      "Cable",
    "Terminator",     "System Boot",      "Boot Error",     "OS Event",
    "OS Stop",        "Slot ",            "ACPI",           "Watchdog",
    "Platform",       "Presence",         "ASIC Monitor",   "LAN",
    "Health",         "Battery",          "Session Audit",  "Version Change",
    "FRU",
};

// Indexed directly by entity id, so the position of a text is its meaning: repeated and "reserved"
// entries must stay to keep later ones in place. The last index is 66 (0x42).
const std::array<const char*, 67> g_EntityTable = {
    "unspecified", "other", "unspecified", "processor", "disk area", "peripheral bay",
    "system management module", "system board", "memory area", "processor module",
    "power supply", "add-in card", "front panel", "back panel", "power system",
    "drive backplane", "internal expansion", "other system board", "processor board",
    "power unit", "power module", "power management", "chassis back panel", "chassis",
    "sub-chassis", "chassis board", "disk drive bay", "peripheral bay", "device bay", "fan",
    "cooling unit", "cable", "memory device", "system management software",
    "system firmware", "operating system", "system bus", "group", "out-of-band",
    "external environment", "battery", "server", "connectivity switch",
    "processor/memory module", "I/O module", "processor I/O module",
    "management controller firmware", "IPMI channel", "PCI bus", "PCIe bus", "SCSI bus",
    "SATA/SAS bus", "processor bus", "real time clock", "system firmware", "air inlet",
    "reserved", "reserved", "reserved", "reserved", "reserved", "reserved", "reserved",
    "reserved", "air inlet", "processor", "baseboard",
};

// Found by scanning for the code, so gaps between codes are fine and, if a code appeared twice,
// the first entry would win. The third field is the severity handed to the caller: 2 for the codes
// below 0x80, 4 for those from 0x80 up.
const std::array<CSSPostMessage, 40> g_PostMessages = {{
    {0x00, "No POST Code", 2},
    {0x01, "System Power On", 2},
    {0x02, "CPU Microcode load", 2},
    {0x03, "Chipset Initialization", 2},
    {0x04, "Memory Configuration", 2},
    {0x05, "Shadow BIOS", 2},
    {0x06, "Multiprocessor Initialization", 2},
    {0x07, "POST processing start", 2},
    {0x08, "SMM Mode Initialization", 2},
    {0x09, "PCI Bus Enumeration & Video initialization", 2},
    {0x0A, "BMC is ready", 2},
    {0x0B, "Extended Memory test started", 2},
    {0x0C, "Extended Memory test running \\", 2},
    {0x0D, "Extended Memory test running /", 2},
    {0x0E, "Extended Memory test completed", 2},
    {0x40, "Display sign-on", 2},
    {0x41, "PCI Configuration", 2},
    {0x7F, "Given control to OS", 2},
    {0x80, "No memory is detected.", 4},
    {0x81, "Memory is detected but is not configurable.", 4},
    {0x82, "Memory is configured but not usable.", 4},
    {0x83, "System BIOS shadow failed.", 4},
    {0x84, "CMOS failed.", 4},
    {0x85, "DMA controller failed.", 4},
    {0x86, "Interrupt controller failed.", 4},
    {0x87, "Timer refresh failed.", 4},
    {0x88, "Programmable interval timer error.", 4},
    {0x89, "Parity error.", 4},
    {0x8A, "SIO failed.", 4},
    {0x8B, "Keyboard controller failed.", 4},
    {0x8C, "System management interrupt initialization failed.", 4},
    {0x8D, "QPI RC fatal error.", 4},
    {0x8E, "MRC fatal error.", 4},
    {0x8F, "TxT security violation error.", 4},
    {0xC0, "Shutdown test failed.", 4},
    {0xC1, "BIOS POST memory test failed", 4},
    {0xC2, "Kiv configuration failed.", 4},
    {0xC3, "CPU configuration failed.", 4},
    {0xC4, "Incorrect memory configuration.", 4},
    {0xFE, "General failure after video.", 4},
}};

namespace {

// Texts cut out of a probe name (first occurrence each, in this order).
constexpr std::array<std::string_view, 31> kProbeRemovals = {
    "FAN ",     "FAN",      " Upgrade", " FAIL",   "CMOS ",   "ROMB ",      " Over Volt",
    " Cable",   "Cable ",   " Presence", "Presence", "_PRES_N", " Battery",  "Battery ",
    "Battery",  "BATTERY",  " PRES",    " Temp ",  "Temp ",   " Temp",      "Temp",
    "TEMP ",    "TEMP ",    " RPM",     " Pres",   " Cbl",    " Status",    "Status",
    " LAN",     "PSU ",     " Gain",
};

struct Replacement {
    std::string_view from;
    std::string_view to;
};
// Texts replaced in a probe name (first occurrence each, in this order).
constexpr std::array<Replacement, 33> kProbeReplacements = {{
    {"Machine", "machine"},
    {"Protocol", "protocol"},
    {"HEATSINK", "heatsink"},
    {"Heatsink", "heatsink"},
    {"HeatSink", "heatsink"},
    {"Planar", "planar"},
    {"Bus ", "bus "},
    {"FailSafe", "fail-safe"},
    {"Fail Safe", "fail-safe"},
    {"Ambient", "ambient"},
    {"System Board", "system board"},
    {" Init", " initialization"},
    {" Redun", " redundancy"},
    {"Redun ", "redundancy "},
    {"Memory", "memory"},
    {"Mem ", "memory "},
    {"MEM ", "memory "},
    {"Adapt", "adaptor"},
    {"Adapt ", "adaptor"},
    {"ADAPT", "adaptor"},
    {"Storage", "storage"},
    {"Stor ", "storage "},
    {"STOR ", "storage "},
    {" Err", " error"},
    {"Err ", "error "},
    {"PERR", "parity error"},
    {"Chk", "check"},
    {"Mezz ", "mezzanine card "},
    {"MEZ ", "mezzanine card "},
    {"MEZZ2_FAB_B", "mezzanine card B1"},
    {"MEZZ4_FAB_B", "mezzanine card B2"},
    {"MEZZ1_FAB_C", "mezzanine card C1"},
    {"MEZZ3_FAB_C", "mezzanine card C2"},
}};

// Longest name the clean-up accepts.
constexpr size_t kMaxProbeName = 255;

// The record as read: the caller's bytes, or a converted local copy.
class SdrView {
public:
    // A null record or a failed conversion leaves bytes_ null, so valid() must be checked before
    // at() or data(). Without a conversion the view only borrows the caller's record, which must
    // outlive it.
    SdrView(const uint8_t* record, CSSConvertSdrFn conversion) {
        if (record == nullptr) return;
        if (conversion == nullptr) {
            bytes_ = record;
        } else if (conversion(record, copy_.data()) == 0) {
            bytes_ = copy_.data();
        }
    }
    bool valid() const { return bytes_ != nullptr; }
    // An offset past the record reads as 0, but the pointer itself is not checked.
    uint8_t at(size_t offset) const { return offset < kSdrRecordSize ? bytes_[offset] : 0; }
    const uint8_t* data() const { return bytes_; }

private:
    // After a conversion this points into the view's own copy_, so hand the view on by reference:
    // a copied view would still point into the original object.
    const uint8_t* bytes_ = nullptr;
    std::array<uint8_t, kSdrRecordSize> copy_{};
};

// These two types share the layout of the leading fields, which lets the attribute reader use one
// set of offsets for both.
bool IsSensorRecord(uint8_t type) {
    return type == kSdrTypeFullSensor || type == kSdrTypeCompactSensor;
}

// Start and length of the record's ID string, bounded by the 64-byte record.
bool IdStringField(const SdrView& sdr, size_t* start, size_t* length) {
    // The start depends on the record type, and the low five bits of the byte just before the
    // string give its length, except for OEM records. Example: a full sensor record claiming 20
    // characters starts at 48 and is cut to 64 - 48 = 16.
    size_t len = 0;
    switch (sdr.at(3)) {
    case kSdrTypeFruLocator:
    case kSdrTypeControllerLocator:
        *start = 16;
        len = sdr.at(15) & 0x1F;
        break;
    case kSdrTypeFullSensor:
        *start = 48;
        len = sdr.at(47) & 0x1F;
        break;
    case kSdrTypeCompactSensor:
        *start = 32;
        len = sdr.at(31) & 0x1F;
        break;
    case kSdrTypeOem:
        *start = 10;
        // The test for more than 3 comes first because the subtraction is unsigned and would wrap
        // to a huge length for a shorter record.
        len = sdr.at(4) > 3 ? sdr.at(4) - 3u : 0u;
        break;
    default:
        // Other record types have no ID string here; start and length stay untouched.
        return false;
    }
    // A length field that claims more than the record holds is cut at its end.
    *length = std::min(len, kSdrRecordSize - *start);
    return true;
}

// Cuts one occurrence and leaves the name alone when there is none; erasing at npos would throw.
void CutFirst(std::string& name, std::string_view part) {
    size_t at = name.find(part);
    if (at != std::string::npos) name.erase(at, part.size());
}

void ReplaceFirst(std::string& name, std::string_view from, std::string_view to) {
    size_t at = name.find(from);
    if (at != std::string::npos) name.replace(at, from.size(), to);
}

// Each step works on what the earlier ones left, and matching is case-sensitive, so list order
// matters: "FAN " stands before "FAN" to take the space along. "FAN 1 RPM" loses "FAN ", then "
// RPM", and ends as "1". A name such as "Temp" ends empty. Cuts run before replacements, so
// replacement texts are never cut.
std::string CleanProbeName(std::string name) {
    for (std::string_view part : kProbeRemovals) CutFirst(name, part);
    for (const Replacement& r : kProbeReplacements) ReplaceFirst(name, r.from, r.to);
    return name;
}

}  // namespace

// The event type refines the name: sensor type 0x04 is "Fan", but with event type 0x0B it is "Fan
// Redundancy". The result is constant text, never null, and must not be freed.
const char* CSSGetSensorTypeStr(uint8_t sensorType, uint8_t eventType) {
    // The upper bound 0x2C is 44, the last index of the 45-entry table; the two must change
    // together.
    if (sensorType >= 0x01 && sensorType <= 0x2C) {
        if (eventType == 0x0B && sensorType == 0x04) return "Fan Redundancy";
        if (eventType == 0x0B && sensorType == 0x08) return "PS Redundancy";
        if (eventType == 0x70) return "Removable Flash Media";
        return g_SensorTypesTable[sensorType];
    }
    switch (sensorType) {
    case 0xC0: return "Performance status";
    case 0xC1: return eventType <= 0x6F ? "Link Tuning" : "OEM";
    case 0xC2: return "Non Fatal IO Group";
    case 0xC3: return "Fatal IO Group";
    case 0xC4: return "Upgrade";
    case 0xC5: return "Key Management";
    case 0xC6: return "Chassis Group";
    case 0xC7: return "Memory Riser";
    // Sensor type 0 also lands here, as do types between the table and 0xC0. Event types from 0x70
    // up give "OEM", lower ones "Unknown".
    default: return eventType > 0x6F ? "OEM" : "Unknown";
    }
}

const char* CSSGetEntityStr(uint8_t entityId) {
    // An id past the table falls back to entry 0, "unspecified".
    return entityId < g_EntityTable.size() ? g_EntityTable[entityId] : g_EntityTable[0];
}

// The severity is written only when the code is in the table, so the caller must preset it. Code
// 0x90 is not listed: it returns the general fatal text and leaves the severity as it was.
const char* CSSGetPostCodeString(uint8_t code, uint8_t* severity) {
    for (const CSSPostMessage& m : g_PostMessages) {
        if (m.code == code) {
            if (severity != nullptr) *severity = m.severity;
            return m.text;
        }
    }
    return code >= 0x80 ? "POST fatal error detected." : "No POST Code";
}

// Reads one field by attribute number. The result 0 is ambiguous: it stands for an unreadable
// record, an attribute the record type lacks, or a field that really is 0. Each call builds a new
// view, so a conversion callback runs once per attribute asked.
uint32_t CSSSDRGetAttribute(const uint8_t* record, uint8_t attribute, CSSConvertSdrFn conversion) {
    SdrView sdr(record, conversion);
    if (!sdr.valid()) return 0;
    const uint8_t type = sdr.at(3);
    if (attribute == kSdrAttrRecordType) return type;
    if (attribute == kSdrAttrShareCount) {
        // Only compact records carry a share count, in the low four bits of byte 23; others count
        // as one sensor.
        return type == kSdrTypeCompactSensor ? (sdr.at(23) & 0x0Fu) : 1u;
    }
    // Answered ahead of the sensor-only check below because association and FRU locator records
    // have an entity too, at other offsets. The instance is the byte after the id.
    if (attribute == kSdrAttrEntityId || attribute == kSdrAttrEntityInstance) {
        const size_t second = attribute == kSdrAttrEntityInstance ? 1 : 0;
        if (IsSensorRecord(type)) return sdr.at(8 + second);
        if (type == kSdrTypeEntityAssociation) return sdr.at(5 + second);
        if (type == kSdrTypeFruLocator) return sdr.at(12 + second);
        return 0;
    }
    // The offsets that follow hold only for full and compact sensor records; in other types those
    // bytes mean something else.
    if (!IsSensorRecord(type)) return 0;
    switch (attribute) {
    case 1: return sdr.at(25);
    case 2: return sdr.at(27);
    case 3: return sdr.at(26);
    case 4: return sdr.at(24);
    case 5: return sdr.at(29);
    case kSdrAttrEventType: return sdr.at(13);
    case kSdrAttrSensorType: return sdr.at(12);
    case kSdrAttrOwnerId: return sdr.at(5);
    case kSdrAttrReadableThresholds: return sdr.at(18);
    case kSdrAttrSettableThresholds: return sdr.at(19);
    case kSdrAttrHysteresis: return sdr.at(type == kSdrTypeFullSensor ? 46 : 30);
    case kSdrAttrSensorNumber: return sdr.at(7);
    case 16: return sdr.at(20);
    case 17: return sdr.at(21);
    case 18: return sdr.at(22);
    default: return 0;
    }
}

// Walks the repository from the start and returns the first FRU locator with the same entity id
// and instance as the given record. The pointer is the one the callback delivered, unconverted, so
// the caller must pass the conversion again when reading it. Null means no match or a missing
// argument.
const uint8_t* CSSFindEntitySDRRecord(CSSFirstSdrFn first, CSSNextSdrFn next,
                                      CSSConvertSdrFn conversion, const uint8_t* record,
                                      void* context) {
    if (first == nullptr || next == nullptr || record == nullptr) return nullptr;
    const uint32_t entity = CSSSDRGetAttribute(record, kSdrAttrEntityId, conversion);
    const uint32_t instance = CSSSDRGetAttribute(record, kSdrAttrEntityInstance, conversion);
    // SDR handles are 16 bits: a walk longer than that is a broken callback.
    size_t steps = 0;
    // The step limit ends the walk after 65536 records even if the callbacks loop.
    for (const uint8_t* sdr = first(context); sdr != nullptr && steps <= 0xFFFF;
         sdr = next(sdr, context), ++steps) {
        // The type is tested first, so other records cost one conversion instead of three.
        if (CSSSDRGetAttribute(sdr, kSdrAttrRecordType, conversion) == kSdrTypeFruLocator &&
            CSSSDRGetAttribute(sdr, kSdrAttrEntityId, conversion) == entity &&
            CSSSDRGetAttribute(sdr, kSdrAttrEntityInstance, conversion) == instance) {
            return sdr;
        }
    }
    return nullptr;
}

// Returns 0 with the cleaned name, 1 for a null argument, failed conversion or record type without
// an ID string, and 2 when something does not fit. The size includes the terminator.
int CSSGetProbeName(const uint8_t* record, void* /*unused*/, char* buffer, uint16_t size,
                    CSSConvertSdrFn conversion) {
    if (record == nullptr || buffer == nullptr) return 1;
    SdrView sdr(record, conversion);
    size_t start = 0;
    size_t length = 0;
    if (!sdr.valid() || !IdStringField(sdr, &start, &length)) return 1;
    // Compares the length field, not the text up to an early terminator: a field of 16 holding a
    // 4-character name still needs a buffer of at least 17. Nothing has been written at this
    // point.
    if (length >= size) return 2;
    // The ID string may carry a terminator of its own before its length.
    const char* id = reinterpret_cast<const char*>(sdr.data() + start);
    std::string name(id, strnlen(id, length));
    StrCopyBounded(buffer, size, name);
    if (name.size() > kMaxProbeName) return 2;
    // A cleaned name that grew too long leaves the name as it was.
    std::string cleaned = CleanProbeName(std::move(name));
    // Replacements can lengthen a name: "MEZZ2_FAB_B" has 11 characters and fits a buffer of 16,
    // but becomes "mezzanine card B1" with 17. The result is then 2, with the uncleaned name in
    // the buffer.
    if (cleaned.size() >= size) return 2;
    StrCopyBounded(buffer, size, cleaned);
    return 0;
}

// Copies the template, putting the value in place of each "%s". Returns the bytes left, counting
// the terminator's, so a text that fits gives at least 1 and 0 means it was cut or there was no
// buffer. Example: size 10, "Fan %s" and "2" give "Fan 2" and return 5.
uint16_t CSSFormatString(char* buffer, uint16_t size, const char* tmpl, const char* value) {
    if (buffer == nullptr || size == 0) return 0;
    size_t room = size - 1u;  // characters that fit before the terminator
    size_t out = 0;
    bool cut = false;
    auto put = [&](char c) {
        if (out < room) {
            buffer[out++] = c;
        } else {
            // Set only when a character finds no room, so a text of exactly size - 1 characters
            // does not count as cut.
            cut = true;
        }
    };
    for (const char* p = tmpl != nullptr ? tmpl : ""; *p != '\0' && !cut; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        ++p;
        if (*p == '\0') break;  // a lone '%' at the end is dropped
        // Any other character after '%' is written without the '%': "%%" gives one '%', and "%d"
        // gives "d".
        if (*p != 's') {
            put(*p);
            continue;
        }
        // A null value drops just the "%s" and keeps the character after it, unlike an empty
        // value.
        if (value == nullptr) continue;
        // This avoids a double space: "The %s fan" with an empty value gives "The fan". Looking at
        // the next character first keeps the loop from stepping past the terminator.
        if (*value == '\0') {
            // An empty value takes the character after "%s" with it.
            if (p[1] != '\0') ++p;
            continue;
        }
        for (const char* v = value; *v != '\0' && !cut; ++v) put(*v);
    }
    // Reached on a cut as well, so the buffer then holds the terminated beginning of the text.
    buffer[out] = '\0';
    return cut ? 0 : static_cast<uint16_t>(size - out);
}

// Writes the value in base 2 to 36 with lower-case digits and returns the length without the
// terminator. On failure it returns 0, with an empty string if there is a buffer. The sign comes
// from the flag, not the value: -5 gives "-5" with the flag set, while -1 in base 16 gives
// "ffffffff" without it.
int CSSlongToAscii(int32_t value, char* buffer, size_t size, uint32_t base, int negative) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    if (base < 2 || base > 36) return 0;
    // The negation is done on the 32-bit pattern, as the value is a machine word.
    uint32_t magnitude = static_cast<uint32_t>(value);
    // Unsigned negation is defined for every pattern, including INT32_MIN, where negating the
    // signed value would overflow.
    if (negative != 0) magnitude = 0u - magnitude;
    // Base 2 needs the most digits, 32 for a 32-bit value.
    char digits[33];
    size_t n = 0;
    // Digits come out lowest first and are copied back in reverse. The loop body runs at least
    // once so that 0 gives "0".
    do {
        const uint32_t d = magnitude % base;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
        magnitude /= base;
    } while (magnitude != 0);
    const size_t total = n + (negative != 0 ? 1 : 0);
    // Checked before any digit is written, so a number is never cut short; equality fails too
    // because the terminator needs a byte.
    if (total >= size) return 0;
    size_t out = 0;
    if (negative != 0) buffer[out++] = '-';
    while (n > 0) buffer[out++] = digits[--n];
    buffer[out] = '\0';
    return static_cast<int>(out);
}

// Skips blanks and tabs, takes one optional sign and stops at the first non-digit: " -12abc" gives
// -12. Text without digits gives 0, the same as a real zero.
int32_t CSSAsciiToLong(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool minus = false;
    if (*text == '+' || *text == '-') minus = *text++ == '-';
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Summed unsigned so that too many digits wrap modulo 2^32 instead of overflowing a signed
        // value: "4294967295" gives -1.
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    if (minus) value = 0u - value;
    return static_cast<int32_t>(value);
}

// Quotients round toward zero and the remainder takes the dividend's sign: -7 by 2 gives -3 and
// -1. A zero divisor returns 1 but still fills the result, with quotient 0 and the dividend as
// remainder.
int CSSLongDiv(CSSLongDivResult* result, int32_t dividend, int32_t divisor) {
    if (result == nullptr) return 1;
    if (divisor == 0) {
        result->quot = 0;
        result->rem = dividend;
        return 1;
    }
    // Must come before the plain division, where this pair is undefined behaviour in C++ and traps
    // on some processors.
    if (dividend == INT32_MIN && divisor == -1) {
        // The one quotient that does not fit wraps, as the machine division does.
        result->quot = INT32_MIN;
        result->rem = 0;
        return 0;
    }
    result->quot = dividend / divisor;
    result->rem = dividend % divisor;
    return 0;
}

// The result points into the given text and lives as long as it does. An empty pattern matches at
// the start; null means no match or a null argument.
const char* FindSubString(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    return std::strstr(text, pattern);
}
