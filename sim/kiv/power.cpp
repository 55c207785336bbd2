/*
 * Describes each power record as named fields at fixed byte offsets and writes single fields by
 * name. FindPowerRecord gives the layout for a kind; SetPowerField then reads the record from the
 * area, changes the field's bytes and stores the whole record again. PowerDefaults seeds through
 * the same two calls, so defaults and later settings share one encoding.
 */
#include "power.hpp"

#include <array>
#include <iterator>

namespace kivsim::kiv {

namespace {

// System Info parameters keep their data under sysinfo.N.0.0; the reply
// puts the parameter revision before it.
constexpr PowerFieldSpec kCap[] = {{"cap", 0, 2}, {"max", 3, 2}, {"min", 5, 2}};
constexpr PowerFieldSpec kAvg[] = {{"minute", 0, 2}, {"hour", 2, 2}, {"day", 4, 2}, {"week", 6, 2}};
// Shared by the max and min records. Each time lies in the same order as its value: hour at 2 goes
// with hourtime at 12.
constexpr PowerFieldSpec kExtreme[] = {{"hour", 2, 2},      {"day", 4, 2},      {"week", 6, 2},
                                       {"hourtime", 12, 4}, {"daytime", 16, 4}, {"weektime", 20, 4}};
constexpr PowerFieldSpec kHeadroom[] = {{"inst", 0, 2}, {"peak", 2, 2}};
constexpr PowerFieldSpec kEnable[] = {{"on", 0, 1}};
// ClearTotals in raw.cpp works on these offsets directly: it resets bytes 0 to 7 for the
// cumulative value and 12 to 23 for the peaks. A field moved here has to move there too.
constexpr PowerFieldSpec kTotals[] = {{"start", 0, 4},    {"cuml", 4, 4},      {"peakamptime", 12, 4},
                                      {"peakamp", 16, 2}, {"peaktime", 18, 4}, {"peak", 22, 2}};
constexpr PowerFieldSpec kReading[] = {{"watts", 0, 2}, {"amps", 2, 2}};
constexpr PowerFieldSpec kPsu[] = {{"in", 0, 2},   {"amps", 2, 2}, {"fw", 10, 8},
                                   {"type", 18, 1}, {"out", 19, 2}, {"status", 21, 1}};

// Takes the field count from the array itself, so the two cannot drift apart.
#define POWER_FIELDS(table) table, std::size(table)
// The parameter numbers are decimal here: 234 to 237 are 0xEA to 0xED in raw.cpp. SetPowerCap and
// ClearTotals there accept only records of 12 and 26 bytes, so those lengths have to agree.
const PowerRecordSpec kRecords[] = {
    {"cap", "sysinfo.234.0.0", false, 0, 12, POWER_FIELDS(kCap)},
    {"avg", "sysinfo.235.0.0", false, 0, 12, POWER_FIELDS(kAvg)},
    {"max", "sysinfo.236.0.0", false, 0, 24, POWER_FIELDS(kExtreme)},
    {"min", "sysinfo.237.0.0", false, 0, 24, POWER_FIELDS(kExtreme)},
    {"headroom", "power.headroom", false, 0, 5, POWER_FIELDS(kHeadroom)},
    {"enable", "power.capenable", false, 0, 1, POWER_FIELDS(kEnable)},
    {"totals", "power.totals", true, 1, 26, POWER_FIELDS(kTotals)},
    {"reading", "power.reading", true, 0, 8, POWER_FIELDS(kReading)},
    {"psu", "power.psu", true, 1, 25, POWER_FIELDS(kPsu)},
};
#undef POWER_FIELDS

}  // namespace

const PowerRecordSpec* FindPowerRecord(std::string_view kind) {
    for (const PowerRecordSpec& r : kRecords)
        if (kind == r.kind) return &r;
    return nullptr;
}

std::string PowerKey(const PowerRecordSpec& spec, unsigned instance) {
    return spec.perInstance ? Key(spec.family, instance) : std::string(spec.family);
}

// Every failure returns before the Set at the end, so a refused value leaves the stored record as
// it was.
bool SetPowerField(Area& a, const PowerRecordSpec& spec, unsigned instance, std::string_view name,
                   std::string_view value) {
    const PowerFieldSpec* field = nullptr;
    for (size_t i = 0; i < spec.fieldCount; ++i)
        if (name == spec.fields[i].name) field = &spec.fields[i];
    if (!field) return false;
    const std::string key = PowerKey(spec, instance);
    Bytes record = a.GetOr(key, {});
    // Creates a missing record as zeros and brings an existing one to the layout's length, so the
    // writes below stay inside it.
    record.resize(spec.length, 0);
    if (field->width == 8) {
        if (value.size() > 8) return false;
        // A short text is padded with zeros, which also wipes the rest of a longer earlier one.
        for (size_t i = 0; i < 8; ++i) record[field->offset + i] = i < value.size() ? value[i] : 0;
    } else {
        // Width 4 is a case of its own because shifting a 32-bit value by 32 is undefined. Width 2
        // gives 65535.
        const uint32_t max = field->width == 4 ? 0xFFFFFFFFu : (1u << (8 * field->width)) - 1;
        auto v = ParseNumber(value, max);
        if (!v) return false;
        // The low byte goes first: a cap of 350 is 0x015E and is stored as 5E 01.
        for (unsigned i = 0; i < field->width; ++i) record[field->offset + i] = static_cast<uint8_t>(*v >> (8 * i));
    }
    a.Set(key, record);
    return true;
}

// A factory-fresh server: a cap of 350 W in a range of 200 to 500 W,
// capping off, a present draw of 250 W on instance 1, its totals and
// history, and two AC supplies of 750 W.
void PowerDefaults(Area& a) {
    struct Seed {
        const char* kind;
        unsigned instance;
        const char* name;
        const char* value;
    };
    // Fields without a seed, such as the type of a supply, stay 0 in a new record.
    constexpr Seed kSeeds[] = {
        {"cap", 0, "cap", "350"},        {"cap", 0, "max", "500"},          {"cap", 0, "min", "200"},
        {"enable", 0, "on", "0"},        {"headroom", 0, "inst", "250"},    {"headroom", 0, "peak", "180"},
        {"avg", 0, "minute", "250"},     {"avg", 0, "hour", "248"},         {"avg", 0, "day", "245"},
        {"avg", 0, "week", "240"},       {"max", 0, "hour", "320"},         {"max", 0, "day", "330"},
        {"max", 0, "week", "340"},       {"min", 0, "hour", "180"},         {"min", 0, "day", "170"},
        {"min", 0, "week", "160"},       {"reading", 1, "watts", "250"},    {"reading", 1, "amps", "11"},
        {"totals", 1, "cuml", "5400"},   {"totals", 1, "peakamp", "15"},    {"totals", 1, "peak", "340"},
        {"psu", 1, "in", "750"},         {"psu", 1, "out", "700"},          {"psu", 1, "amps", "6"},
        {"psu", 1, "fw", "00.0D.3A"},    {"psu", 1, "status", "1"},         {"psu", 2, "in", "750"},
        {"psu", 2, "out", "700"},        {"psu", 2, "amps", "5"},           {"psu", 2, "fw", "00.0D.3A"},
        {"psu", 2, "status", "1"},       {"totals", 1, "start", "1767225600"},
        {"totals", 1, "peaktime", "1767312000"},                            {"totals", 1, "peakamptime", "1767312000"},
        {"max", 0, "hourtime", "1767398400"}, {"max", 0, "daytime", "1767398400"}, {"max", 0, "weektime", "1767312000"},
        {"min", 0, "hourtime", "1767398460"}, {"min", 0, "daytime", "1767398460"}, {"min", 0, "weektime", "1767398460"},
    };
    // The lookup is dereferenced and the result dropped, so each kind must be in kRecords, and a
    // misspelt field would go unset without notice. In an existing record only the seeded fields
    // are overwritten.
    for (const Seed& s : kSeeds) SetPowerField(a, *FindPowerRecord(s.kind), s.instance, s.name, s.value);
}

}  // namespace kivsim::kiv
