// SEL record decoder.
#include "cslf.h"

#include "kivext.h"
#include "strlib.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint8_t kSelTypeSystemEvent = 0x02;
constexpr uint8_t kSelTypeOemNoTimeStampFirst = 0xE0;
constexpr uint8_t kEventTypeThreshold = 0x01;
constexpr uint8_t kEventTypeRedundancy = 0x0B;
constexpr uint8_t kEventTypeSensorSpecific = 0x6F;
constexpr uint8_t kEventTypeOemDiagnostic = 0x7E;
constexpr uint8_t kSensorTypeTemperature = 0x01;
constexpr uint8_t kSensorTypeIntrusion = 0x05;
constexpr uint8_t kSensorTypeProcessor = 0x07;
constexpr uint8_t kSensorTypePowerSupply = 0x08;
constexpr uint8_t kSensorTypeMemory = 0x0C;
constexpr uint8_t kSensorTypePost = 0x0F;
constexpr uint8_t kSensorTypeEventLog = 0x10;
constexpr uint8_t kSensorTypeCriticalEvent = 0x13;
constexpr uint8_t kSensorTypeOsStop = 0x20;
constexpr uint8_t kSensorTypeVersionChange = 0x2B;
constexpr uint8_t kSensorTypeLinkTuning = 0xC1;
constexpr uint8_t kSensorTypeNonFatalIo = 0xC2;
constexpr uint8_t kSensorTypeFatalIo = 0xC3;
constexpr uint8_t kSensorTypeChassisGroup = 0xC6;
// An entity id from the SDR, not a sensor type: the processor is 0x03 here but 0x07 among the
// sensor types above. The two are compared with different fields.
constexpr uint8_t kEntityProcessor = 0x03;
constexpr uint8_t kPlatformCodeDefault = 2;
// The decoding method holds the maker's number in 16 bits.
static_assert(IPMI_KIV_ENTERPRISE_NUMBER <= 0xFFFF);
// The assertion above guarantees that this cast loses no bits.
constexpr uint16_t kMakerId = static_cast<uint16_t>(IPMI_KIV_ENTERPRISE_NUMBER);

// Time stamps up to this value count from the boot, not from 1970.
constexpr int32_t kSelTimeBootLimit = 0x20000000;

// Most SDR handles a repository can hold.
constexpr size_t kMaxSdrRecords = 0x10000;

using SdrBytes = std::array<uint8_t, kSdrRecordSize>;

// The method in force until CSLFSetDecodingMethod replaces it. Bytes not set here are zero. The
// maker's number is stored low byte first, as ManufacturerId reads it back, and a time byte order
// of 1 means the stamp is taken low byte first.
CSLFDecodingMethod DefaultDecodingMethod() {
    CSLFDecodingMethod m{};
    m.bytes[1] = 0x20;
    m.bytes[kDecodingPlatformCode] = kPlatformCodeDefault;
    m.bytes[kDecodingManufacturerId] = kMakerId & 0xFF;
    m.bytes[kDecodingManufacturerId + 1] = kMakerId >> 8;
    m.bytes[kDecodingTimeByteOrder] = 1;
    m.bytes[10] = 1;
    return m;
}

// Sensors a record stands for: 1 for a full record, the share count of a
// compact one (a count of 0 is read as 1, as for a record of one sensor).
uint32_t SensorCount(const uint8_t* sdr) {
    const uint32_t count = CSSSDRGetAttribute(sdr, kSdrAttrShareCount, nullptr);
    return count == 0 ? 1 : count;
}

// The SDR repository, walked once and looked up by owner and sensor number
// (sensor records) or by entity id and instance (FRU device locators). The
// first record of the walk wins, as a linear search would find it.
class SdrIndex {
public:
    // Invalidates the pointers that Sensor and Fru have handed out, since they point into
    // records_.
    void Reset() {
        built_ = false;
        records_.clear();
        sensors_.clear();
        frus_.clear();
    }

    // Called before each sensor lookup; once records are held it returns at once, so a changed
    // repository is seen only after Reset.
    void Build(const CSLFCallbacks& cb, void* context) {
        // An empty repository is cheap to ask again: it may not have been
        // loaded yet on the first attempt.
        if (built_ && !records_.empty()) return;
        Reset();
        built_ = true;
        // Without both walk callbacks the index stays empty, and events are then decoded without
        // sensor names.
        if (cb.firstSdr == nullptr || cb.nextSdr == nullptr) return;
        const uint8_t* sdr = cb.firstSdr(context);
        // The bound ends the walk even if the callbacks run in a circle and never return null.
        for (size_t n = 0; sdr != nullptr && n < kMaxSdrRecords; ++n) {
            SdrBytes copy{};
            if (cb.convertSdr == nullptr) {
                MemCopyBounded(copy.data(), copy.size(), sdr, kSdrRecordSize);
                Add(copy);
            } else if (cb.convertSdr(sdr, copy.data()) == 0) {
                // A record whose conversion reports an error is left out, and the walk goes on
                // with the next one.
                Add(copy);
            }
            sdr = cb.nextSdr(sdr, context);
        }
    }

    // Null when no record covers this sensor. The pointer stays good until the next Reset or
    // rebuild.
    const uint8_t* Sensor(uint8_t owner, uint8_t number) const {
        return Find(sensors_, Key(owner, number));
    }
    const uint8_t* Fru(uint8_t entityId, uint8_t instance) const {
        return Find(frus_, Key(entityId, instance));
    }

private:
    // Packs two bytes into one key: owner 0x20 and number 0x31 give 0x2031. Sensors and locators
    // have separate maps because their keys could otherwise collide.
    static uint16_t Key(uint32_t high, uint32_t low) {
        return static_cast<uint16_t>(((high & 0xFF) << 8) | (low & 0xFF));
    }

    const uint8_t* Find(const std::unordered_map<uint16_t, size_t>& map, uint16_t key) const {
        auto it = map.find(key);
        return it == map.end() ? nullptr : records_[it->second].data();
    }

    // The maps hold positions, not pointers, because a growing vector moves its records. Records
    // of other types are stored but get no key.
    void Add(const SdrBytes& sdr) {
        const size_t at = records_.size();
        records_.push_back(sdr);
        const uint8_t* r = records_.back().data();
        const uint32_t type = CSSSDRGetAttribute(r, kSdrAttrRecordType, nullptr);
        if (type == kSdrTypeFullSensor || type == kSdrTypeCompactSensor) {
            const uint32_t owner = CSSSDRGetAttribute(r, kSdrAttrOwnerId, nullptr);
            const uint32_t first = CSSSDRGetAttribute(r, kSdrAttrSensorNumber, nullptr);
            // A shared record is entered once for each sensor it covers: first number 0x30 with a
            // count of 4 fills 0x30 to 0x33. The 0xFF bound keeps a count that runs too far from
            // wrapping to low numbers in Key. `emplace` leaves an existing key alone, which is
            // what makes the first record win.
            for (uint32_t n = first; n < first + SensorCount(r) && n <= 0xFF; ++n) {
                sensors_.emplace(Key(owner, n), at);
            }
        } else if (type == kSdrTypeFruLocator) {
            frus_.emplace(Key(CSSSDRGetAttribute(r, kSdrAttrEntityId, nullptr),
                              CSSSDRGetAttribute(r, kSdrAttrEntityInstance, nullptr)),
                          at);
        }
    }

    bool built_ = false;
    std::vector<SdrBytes> records_;
    std::unordered_map<uint16_t, size_t> sensors_;
    std::unordered_map<uint16_t, size_t> frus_;
};

struct DecoderState {
    CSLFCallbacks callbacks{};
    CSLFDecodingMethod method = DefaultDecodingMethod();
    SdrIndex index;
};

// The one state shared by all the entry points, built on first use with the default method and no
// callbacks.
DecoderState& State() {
    static DecoderState state;
    return state;
}

// Compared with kMakerId before OEM detail is decoded, so setting another maker's number turns
// that detail off.
uint16_t ManufacturerId() {
    const CSLFDecodingMethod& m = State().method;
    return static_cast<uint16_t>(m.bytes[kDecodingManufacturerId] |
                                 (m.bytes[kDecodingManufacturerId + 1] << 8));
}

std::string Number(uint32_t value) {
    char digits[16];
    CSSlongToAscii(static_cast<int32_t>(value), digits, sizeof digits, 10, 0);
    return digits;
}

// Fills with leading zeros but does not cut longer numbers: 9 at width 2 becomes "09".
void AppendPadded(std::string& out, uint32_t value, size_t width) {
    std::string digits = Number(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

// Copies a constant text whole into the caller's buffer; 2 when it does not fit.
int PutText(char* buffer, uint16_t size, std::string_view text) {
    return StrCopyBounded(buffer, size, text) ? 0 : 2;
}

// --- time stamp --------------------------------------------------------

std::string SelTimeText(int32_t seconds) {
    // The caller passes only values above kSelTimeBootLimit, so the sign is gone and the unsigned
    // divisions hold.
    uint32_t t = static_cast<uint32_t>(seconds);
    const uint32_t second = t % 60;
    t /= 60;
    const uint32_t minute = t % 60;
    t /= 60;
    const uint32_t hour = t % 24;
    uint32_t days = t / 24;
    // Four years from 1970 hold 365 + 365 + 366 + 365 = 1461 days, so whole cycles are skipped in
    // one step and the loop below runs at most three times. For 1000000000 seconds there are 11574
    // days: 7 cycles lead to 1998 with 1347 days left, the loop reaches 2001 with 251, and the
    // months leave September 9. The result is "20010909014640.000000".
    uint32_t year = 1970 + 4 * (days / 1461);
    days %= 1461;
    // Division by four is enough here: a signed 32-bit time ends in 2038, and 2000 was a leap
    // year.
    auto leap = [](uint32_t y) { return y % 4 == 0; };
    while (days >= (leap(year) ? 366u : 365u)) {
        days -= leap(year) ? 366u : 365u;
        ++year;
    }
    static constexpr uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint32_t month = 0;
    // Stops at index 11, so the days left over after November belong to December.
    for (; month < 11; ++month) {
        const uint32_t length = kMonthDays[month] + (month == 1 && leap(year) ? 1 : 0);
        if (days < length) break;
        days -= length;
    }
    std::string text;
    AppendPadded(text, year, 4);
    AppendPadded(text, month + 1, 2);
    AppendPadded(text, days + 1, 2);
    AppendPadded(text, hour, 2);
    AppendPadded(text, minute, 2);
    AppendPadded(text, second, 2);
    text += ".000000";
    return text;
}

// Returns 2 for a buffer below the minimum, even if the text itself would fit.
int FormatTimeStamp(const SelEventRecord& rec, char* buffer, uint16_t size) {
    if (size < kCslfTimeBufferMin) return 2;
    // Record types from 0xE0 up carry no time stamp; those bytes hold other data and must not be
    // read as a time.
    if (rec.recordType >= kSelTypeOemNoTimeStampFirst) return PutText(buffer, size, "Not Applicable");
    uint32_t raw = static_cast<uint32_t>(rec.timeStamp[0]) | (rec.timeStamp[1] << 8) |
                   (rec.timeStamp[2] << 16) | (static_cast<uint32_t>(rec.timeStamp[3]) << 24);
    // The bytes were joined low byte first; any setting other than 1 means the opposite order, so
    // they are swapped.
    if (State().method.bytes[kDecodingTimeByteOrder] != 1) raw = __builtin_bswap32(raw);
    const int32_t seconds = static_cast<int32_t>(raw);
    // The comparison is signed: a stamp with the top bit set, such as 0xFFFFFFFF, turns negative
    // and also reads as "System Boot".
    if (seconds <= kSelTimeBootLimit) return PutText(buffer, size, "System Boot");
    return PutText(buffer, size, SelTimeText(seconds));
}

// --- names of the sensor ---------------------------------------------------

struct SensorNames {
    // Stays false when the SDR has no record for the sensor; the names are then empty and the
    // entity rules in ChooseTemplate do not apply.
    bool haveRecord = false;
    char probe[kCslfNameMax + 1] = "";
    char entity[kCslfNameMax + 1] = "";
    // A separate flag, because instance 0 is a real value: the first sensor of a shared record.
    bool haveSensorInstance = false;
    uint32_t sensorInstance = 0;
    uint32_t entityId = 0;
    // Zero means that no number is to be shown.
    uint32_t entityInstance = 0;
    uint32_t thresholdMask = 0;
};

// Fills everything but the threshold mask, which DecodeMessage adds. A nonzero status from the
// name lookup is passed up and ends the decoding of the message.
int NameSensor(const uint8_t* sdr, const SelEventRecord& rec, SensorNames* names) {
    const SdrIndex& index = State().index;
    names->haveRecord = true;
    int rc = CSSGetProbeName(sdr, nullptr, names->probe, sizeof names->probe, nullptr);
    if (rc != 0) return rc;
    if (SensorCount(sdr) > 1) {
        names->haveSensorInstance = true;
        // The position within the shared record: first sensor 0x30 and an event from 0x32 give 2.
        names->sensorInstance = rec.sensorNumber - CSSSDRGetAttribute(sdr, kSdrAttrSensorNumber, nullptr);
    }
    names->entityId = CSSSDRGetAttribute(sdr, kSdrAttrEntityId, nullptr);
    const uint32_t instance = CSSSDRGetAttribute(sdr, kSdrAttrEntityInstance, nullptr);
    const bool boardLike = names->entityId == 0x07 || names->entityId == 0x08 || names->entityId == 0x10;
    // For these entity ids the number is kept out of the text. The locator lookup below must still
    // use the instance as the SDR gives it, which is why both values are kept.
    names->entityInstance = boardLike ? 0 : instance;
    // The locator's own name is preferred; the generic entity name serves when the repository has
    // no locator for this entity.
    if (const uint8_t* fru = index.Fru(static_cast<uint8_t>(names->entityId), static_cast<uint8_t>(instance))) {
        return CSSGetProbeName(fru, nullptr, names->entity, sizeof names->entity, nullptr);
    }
    return PutText(names->entity, sizeof names->entity,
                   CSSGetEntityStr(static_cast<uint8_t>(names->entityId)));
}

// --- template choice ---------------------------------------------------------

struct TemplateChoice {
    // These three fields start as the record's values and are then rewritten into the key for the
    // message tables. Later steps that need the original offset must take it from the record.
    uint8_t sensorType;
    uint8_t eventType;
    uint8_t offset;
    std::string text;
    uint8_t severity = kSelSeverityNormal;
    uint16_t flags = 0;
};

// A row for the exact sensor type is preferred; the general rows match on event type alone. The
// count test is what allows the caller to index messages[o], and it also lets the search pass over
// a matching row that is too short.
const SelMessageRow* FindRow(uint8_t s, uint8_t t, uint8_t o) {
    for (const SelMessageRow& row : g_SelSpecificMessages) {
        if (row.sensorType == s && row.eventType == t && row.messageCount > o) return &row;
    }
    for (const SelMessageRow& row : g_SelGeneralMessages) {
        if (row.eventType == t && row.messageCount > o) return &row;
    }
    return nullptr;
}

// First adjusts the table key from event data, probe name and entity, then looks up the row, then
// picks the assertion or deassertion text. The order matters: a rule that changes the event type
// keeps later rules that test for the old one from applying.
TemplateChoice ChooseTemplate(const SelEventRecord& rec, const SensorNames& names) {
    const uint8_t ed1 = rec.eventData1;
    const uint8_t ed2 = rec.eventData2;
    // Bit 7 of the direction byte tells assertion from deassertion and is masked off here; the low
    // four bits of event data 1 are the event offset.
    TemplateChoice c{rec.sensorType, static_cast<uint8_t>(rec.eventDirType & 0x7F),
                     static_cast<uint8_t>(ed1 & 0x0F), {}};
    const bool deassertion = (rec.eventDirType & 0x80) != 0;
    const std::string_view probe = names.probe;

    if (c.sensorType == kSensorTypeMemory && c.eventType == kEventTypeRedundancy) {
        const bool bits = c.offset == 0 && (ed1 & 0x80) != 0;
        // The kind of redundancy comes from bits in event data 2 or from words in the probe name,
        // and the first match wins. With ed1 0x80 and ed2 0x06 both of the first two bits are set,
        // and the first branch is taken.
        if ((bits && (ed2 & 0x04)) || probe.find("Spared") != std::string_view::npos) {
            c.eventType = kSelEventTypeOwn1;
        } else if ((bits && (ed2 & 0x02)) || probe.find("RAID") != std::string_view::npos) {
            c.eventType = kSelEventTypeOwn3;
        } else if ((bits && (ed2 & 0x01)) || probe.find("Mirrored") != std::string_view::npos) {
            c.eventType = kSelEventTypeOwn2;
        }
    }
    if (c.sensorType == kSensorTypePowerSupply && c.eventType == kEventTypeSensorSpecific) {
        // True only for ed1 0x81. Event data 2 then becomes the offset; it can be as high as 255,
        // and FindRow's count test handles values beyond the table.
        if ((ed1 >> 4) == 0x8 && c.offset == 1) {
            c.eventType = kSelEventTypeOwn1;
            c.offset = ed2;
        } else if (c.offset == 6) {
            // Offset 6 gets an event type of its own with a single starting offset of 0, so
            // OemDetailText has to look at event data 1 to recognise it.
            c.eventType = kSelEventTypeOwn6;
            c.offset = 0;
        }
    }
    // The top two bits being 10 mark event data 2 as an OEM code.
    if (c.sensorType == kSensorTypeIntrusion && c.offset == 0 && (ed1 >> 6) == 0x2) {
        c.eventType = kSelEventTypeOwn1;
    }
    if (c.sensorType == kSensorTypeOsStop && c.eventType == kEventTypeSensorSpecific && (ed1 >> 4) == 0xA) {
        // An upper nibble of 0xA marks both further bytes as OEM data; the third byte selects the
        // message.
        c.offset = rec.eventData3;
        c.eventType = kSelEventTypeOwn1;
    }
    uint32_t mask = 0;
    if (names.haveRecord) {
        if (c.eventType == kEventTypeThreshold) {
            mask = names.thresholdMask;
            if (c.sensorType == kSensorTypeTemperature && names.entityId == kEntityProcessor) {
                // A temperature event on a processor is looked up under the processor type.
                // OemDetailText sees the changed type too, but ProcessorText returns nothing for a
                // threshold event, so the ordinary names are used.
                c.sensorType = kSensorTypeProcessor;
            }
        } else if (c.sensorType == kSensorTypePowerSupply && c.eventType == kEventTypeSensorSpecific &&
                   names.entityId == kEntityProcessor) {
            c.eventType = kSelEventTypeOwn2;
        }
    }

    const SelMessageRow* row = FindRow(c.sensorType, c.eventType, c.offset);
    if (row == nullptr) {
        // Flags stay 0 and severity stays normal, so the text gets no substitution value.
        c.text = CSSGetSensorTypeStr(c.sensorType, c.eventType);
        c.text += ": unknown event";
        return c;
    }
    c.flags = row->flags;
    const SelMessage* message = &row->messages[c.offset];
    if (!deassertion) {
        c.severity = message->assertSeverity;
        c.text = message->assertText;
        return c;
    }
    // Leaving a critical threshold normally means dropping to the warning level. Offset 9 depends
    // on mask bit 3 and offset 2 on bit 0, the readable upper and lower warning thresholds.
    // Without an SDR the mask is 0, so both cases count as back in range.
    if (c.eventType == kEventTypeThreshold &&
        ((c.offset == 9 && !(mask & 0x08)) || (c.offset == 2 && !(mask & 0x01)))) {
        // The warning threshold it falls back to cannot be read: back in range.
        message = &row->messages[0];
    }
    c.severity = message->deassertSeverity;
    c.text = message->deassertText;
    return c;
}

// --- OEM detail texts --------------------------------------------------------

// "Memory Board B DIMM1,DIMM3" and its kin.
std::string MemoryLocationText(uint8_t ed1, uint8_t ed2, uint8_t ed3) {
    std::string text;
    const uint32_t board = ed2 >> 4;
    uint32_t base = 0;
    if ((ed1 >> 6) == 0x2) {
        if (board < 8) {
            text = "Memory Board ";
            text += static_cast<char>('A' + board);
        }
        // The low nibble counts groups of eight modules: 1 starts at the ninth. The value 0x0F
        // gives no group and leaves the base at 0.
        if ((ed2 & 0x0F) != 0x0F) base = 8 * (ed2 & 0x0Fu);
    }
    // Bits 5 and 4 being 10 mark event data 3 as a bit map of modules; otherwise the text ends
    // with the board, if there is one.
    if (((ed1 >> 4) & 0x3) == 0x2) {
        const bool plain = board < 8 || board == 15;
        if (plain && !text.empty() && ed3 != 0) text += ' ';
        // How many modules share a letter depends on the board nibble. With ed1 0xA0, ed2 0x91 and
        // ed3 0x01 the base is 8 and six share a letter: 8 / 6 gives B, 8 % 6 + 1 gives 3, so
        // "DIMM_B3".
        uint32_t perLetter = 4;
        if (board == 9) perLetter = 6;
        if (board == 10) perLetter = 8;
        if (board == 11) perLetter = 9;
        bool first = true;
        for (uint32_t i = 0; i < 8; ++i) {
            if (!(ed3 & (1u << i))) continue;
            if (!first) text += ',';
            first = false;
            if (plain) {
                text += "DIMM";
                text += Number(base + i + 1);
            } else {
                text += "DIMM_";
                text += static_cast<char>('A' + (base + i) / perLetter);
                text += Number((base + i) % perLetter + 1);
            }
        }
    }
    return text;
}

// Returns an empty text when the event bytes hold no location, which makes the caller fall back to
// the names.
std::string PciLocationText(uint8_t ed1, uint8_t ed2, uint8_t ed3, uint8_t offset) {
    if (!((ed1 >> 4) == 0xA || ((ed1 & 0x80) && offset == 4))) return {};
    // Bit 7 chooses between the two forms: 0x85 is "slot 5", while 0x02 with ed2 0x1A is "bus 2
    // device 3 function 2".
    if (ed3 & 0x80) return "slot " + Number(ed3 & 0x7F);
    return "bus " + Number(ed3 & 0x7F) + " device " + Number(ed2 >> 3) + " function " + Number(ed2 & 0x07);
}

// One party of a version mismatch; the second party is written a little
// differently from the first. Empty for an unknown party.
std::string VersionParty(uint8_t data, bool second) {
    // The upper three bits name the party and the lower five its number: 0x45 is "Pelta in slot
    // 5".
    const uint32_t number = data & 0x1F;
    switch (data >> 5) {
    case 0: {
        std::string text = "system BIOS ";
        // The number 31 means that no slot is known.
        if (number < 31) text += "in slot " + Number(number);
        return text;
    }
    case 1: return (second ? "BMC" : "BMC ") + Number(number);
    case 2: return "Pelta in slot " + Number(number);
    case 3: return (second ? "Wuk" : "Wuk ") + Number(number);
    case 4: return "NIC " + Number(number);
    default: return {};
    }
}

std::string VersionChangeText(uint8_t ed1, uint8_t ed2, uint8_t ed3, uint8_t offset) {
    // Tested first because the next rule would also accept some of these events. One unknown party
    // empties the whole text, so half a comparison is not shown.
    if (offset == 3 && (ed1 >> 4) == 0xA) {
        const std::string first = VersionParty(ed2, false);
        const std::string second = VersionParty(ed3, true);
        if (first.empty() || second.empty()) return {};
        return "between " + first + " and " + second;
    }
    if ((ed1 >> 4) == 0xA && (ed2 & 0x0F) == 2 && offset != 6) {
        std::string text = "between BMC Firmware ";
        if ((ed3 & 0x0F) == 0) text += "and other hardware mismatch";
        if ((ed3 & 0x0F) == 1) text += "and CPU mismatch";
        return text;
    }
    // Matches offset 6 with event data 3 marked as OEM data, whatever the top two bits are: ed1
    // 0xA6 with ed3 0x83 gives "device slot 3".
    if ((ed1 & 0x3F) == 0x26 && (ed3 & 0x80)) return "device slot " + Number(ed3 & 0x7F);
    return {};
}

// Offset 1 names a PCI location and offset 2 a card; other offsets give no detail.
std::string LinkTuningText(uint8_t ed1, uint8_t ed2, uint8_t ed3, uint8_t offset) {
    if ((ed1 >> 4) != 0xA) return {};
    if (offset == 1) {
        return "bus " + Number(ed3 & 0x7F) + " device " + Number(ed2 / 8) + " function " + Number(ed2 % 8);
    }
    if (offset != 2) return {};
    if (!(ed3 & 0x80)) return "embedded";
    std::string text = "mezzanine card ";
    text += (ed3 & 0x01) ? 'B' : 'C';
    // The number of slots that share one card number; at 1 the letter stands alone. With ed2 0x40
    // and ed3 0x85 it is 2, and slot 5 gives 1 + (5 - 1) / 2 = 3: "mezzanine card B3".
    int32_t slots = 1;
    if ((ed2 >> 6) == 0x1) slots = 2;
    if ((ed2 >> 6) == 0x2) slots = 4;
    if (slots > 1) {
        // Slot 0 counts as the first slot (the division rounds toward zero).
        const int32_t slot = 1 + (static_cast<int32_t>(ed3 & 0x7F) - 1) / slots;
        text += Number(static_cast<uint32_t>(slot));
    }
    return text;
}

std::string ProcessorText(const TemplateChoice& c, uint8_t ed1, uint8_t ed2, std::string_view probe) {
    // The zero test must stay ahead of __builtin_ctz, whose result is undefined for 0.
    if (!(ed1 & 0x80) || ed2 == 0) return {};
    // The lowest set bit names the processor, counted from 1: 0x04 gives 3.
    const std::string number = Number(static_cast<uint32_t>(__builtin_ctz(ed2)) + 1);
    if (c.eventType == 0x6F) return number;
    if (c.eventType != 0x07) return {};
    const size_t at = probe.find("CPU");
    const std::string_view rest = at == std::string_view::npos ? probe : probe.substr(at + 3);
    // Puts the number behind "CPU" and keeps the rest of the probe name: "CPU Status" with number
    // 3 becomes "CPU 3 Status".
    return "CPU " + number + std::string(rest);
}

// An empty result means that there is no detail, and SubstitutionText then builds the value from
// the names. Cases are chosen by the adjusted sensor type, while the bytes come from the record
// unchanged.
std::string OemDetailText(const SelEventRecord& rec, const TemplateChoice& c, const SensorNames& names) {
    if (ManufacturerId() != kMakerId) return {};
    const uint8_t ed1 = rec.eventData1;
    const uint8_t ed2 = rec.eventData2;
    const uint8_t ed3 = rec.eventData3;
    switch (c.sensorType) {
    case kSensorTypeProcessor:
        return ProcessorText(c, ed1, ed2, names.probe);
    case kSensorTypeMemory:
        return MemoryLocationText(ed1, ed2, ed3);
    case kSensorTypeEventLog:
        return c.offset == 0 ? MemoryLocationText(ed1, ed2, ed3) : std::string();
    case kSensorTypeNonFatalIo:
        return c.offset != 2 ? PciLocationText(ed1, ed2, ed3, c.offset) : std::string();
    case kSensorTypeCriticalEvent:
    case kSensorTypeFatalIo:
        return PciLocationText(ed1, ed2, ed3, c.offset);
    case kSensorTypeVersionChange:
        // These texts belong to the default platform code; with another code the ordinary names
        // are used.
        if (State().method.bytes[kDecodingPlatformCode] != kPlatformCodeDefault) return {};
        return VersionChangeText(ed1, ed2, ed3, c.offset);
    case kSensorTypeLinkTuning:
        return LinkTuningText(ed1, ed2, ed3, c.offset);
    case kSensorTypePowerSupply: {
        // The record's own offset: the wattage event has been moved to offset 0.
        if ((ed1 & 0x0F) != 6 || names.entityInstance == 0) return {};
        std::string text = "Power Supply " + Number(names.entityInstance) + " is rated for ";
        // The rating is a 12-bit number: all of ed2 followed by the upper nibble of ed3. 0x2E and
        // 0xE3 give 46 * 16 + 14 = 750.
        if (ed1 == 0xA6 && (ed3 & 0x0F) == 3) text += Number(ed2 * 16u + ed3 / 16u);
        return text + " watts.";
    }
    case kSensorTypeChassisGroup: {
        // Two bytes, high byte first: 0x01 and 0x02 give 258. Zero counts as no member.
        const uint32_t member = ed2 * 256u + ed3;
        return member > 0 ? Number(member) : std::string();
    }
    default:
        return {};
    }
}

// Builds the one value that goes into the message template. OEM detail replaces the names
// altogether; otherwise the parts follow in the order entity, entity number, probe and sensor
// number, for example "System Board 1 Temp".
std::string SubstitutionText(const SelEventRecord& rec, const TemplateChoice& c, const SensorNames& names) {
    if (c.flags & kSelSubstOemDetail) {
        std::string detail = OemDetailText(rec, c, names);
        if (!detail.empty()) return detail;
    }
    std::string text;
    if (c.flags & kSelSubstEntityName) text = names.entity;
    if ((c.flags & kSelSubstEntityInstance) && names.entityInstance != 0) {
        if (!text.empty()) text += ' ';
        text += Number(names.entityInstance);
    }
    if ((c.flags & kSelSubstProbeName) && names.probe[0] != '\0') {
        if ((c.flags & (kSelSubstEntityName | kSelSubstEntityInstance)) && !text.empty()) {
            text += ' ';
            text += names.probe;
        } else {
            text = names.probe;
        }
    }
    if ((c.flags & kSelSubstSensorInstance) && names.haveSensorInstance) {
        if (!text.empty()) text += ' ';
        // Instance 0 is written here, unlike the entity number above, where 0 means none.
        text += Number(names.sensorInstance);
    }
    return text;
}

int DecodeMessage(const SelEventRecord& rec, char* buffer, uint16_t size, uint8_t* severity, void* context) {
    // This and the next two cases need no sensor names, so they return before the SDR repository
    // is walked. The first two leave the severity as the caller set it.
    if (rec.recordType != kSelTypeSystemEvent) return PutText(buffer, size, "This is an OEM record.");
    const uint8_t eventType = rec.eventDirType & 0x7F;
    if (eventType == kEventTypeOemDiagnostic) {
        return PutText(buffer, size, "An OEM diagnostic event has occurred.");
    }
    if (rec.sensorType == kSensorTypePost && (rec.eventData1 & 0x0F) == 0x0F) {
        // An offset of 0x0F marks a POST code in event data 2; the lookup is given the severity
        // pointer as well.
        return PutText(buffer, size, CSSGetPostCodeString(rec.eventData2, severity));
    }

    DecoderState& state = State();
    // Must come before the lookup: the index is filled lazily, with the context of the current
    // call.
    state.index.Build(state.callbacks, context);
    SensorNames names;
    // A sensor missing from the repository is no error; the message is then chosen from the record
    // alone, with empty names.
    if (const uint8_t* sdr = state.index.Sensor(rec.generatorId[0], rec.sensorNumber)) {
        int rc = NameSensor(sdr, rec, &names);
        if (rc != 0) return rc;
        names.thresholdMask = CSSSDRGetAttribute(sdr, kSdrAttrReadableThresholds, nullptr);
    }
    TemplateChoice choice = ChooseTemplate(rec, names);
    // Both length limits are checked before formatting; a template or value beyond its limit ends
    // with 2, as does a failed format.
    if (choice.text.size() > kCslfTemplateMax) return 2;
    const std::string value = SubstitutionText(rec, choice, names);
    if (value.size() > kCslfNameMax) return 2;
    if (CSSFormatString(buffer, size, choice.text.c_str(), value.c_str()) == 0) return 2;
    *severity = choice.severity;
    return 0;
}

}  // namespace

// Copies the callback table, so the caller's structure need not outlive the call. The index is
// dropped because its records came from the earlier callbacks.
int CSLFAttach(const CSLFCallbacks* callbacks) {
    if (callbacks == nullptr) return 1;
    State().callbacks = *callbacks;
    State().index.Reset();
    return 0;
}

// Drops the cached records but leaves the callbacks and the decoding method in place.
void CSLFDetach() { State().index.Reset(); }

// Takes effect with the next decoded record. The index can stay, since the method plays no part in
// building it.
int CSLFSetDecodingMethod(const CSLFDecodingMethod* method) {
    if (method == nullptr) return 1;
    State().method = *method;
    return 0;
}

int CSLFGetDecodingMethod(CSLFDecodingMethod* method) {
    if (method == nullptr) return 1;
    *method = State().method;
    return 0;
}

// Returns 0 on success, 2 when a text does not fit, or the status of a failed name lookup. Each
// text is optional: it is skipped when its buffer or its size is null.
int CSLFSELEntryToStr(const uint8_t* record, void* /*ignored*/, char* timeBuffer,
                      const uint16_t* timeSize, char* messageBuffer,
                      const uint16_t* messageSize, uint8_t* severity, void* context) {
    if (record == nullptr) {
        // A null record counts as success: the severity is normal and the text buffers are not
        // touched.
        if (severity != nullptr) *severity = kSelSeverityNormal;
        return 0;
    }
    SelEventRecord rec;
    MemCopyBounded(&rec, sizeof rec, record, kSelRecordSize);
    uint8_t result = kSelSeverityNormal;
    if (timeBuffer != nullptr && timeSize != nullptr) {
        int rc = FormatTimeStamp(rec, timeBuffer, *timeSize);
        // The time comes first, so its failure leaves the message buffer untouched.
        if (rc != 0) return rc;
    }
    if (messageBuffer != nullptr && messageSize != nullptr) {
        int rc = DecodeMessage(rec, messageBuffer, *messageSize, &result, context);
        if (rc != 0) return rc;
    }
    // Written only after both texts have succeeded; on an error the caller's value stays as it
    // was.
    if (severity != nullptr) *severity = result;
    return 0;
}
