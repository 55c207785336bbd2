// The simulated Kiv's power model: the layouts of its records (the cap and
// history System Info parameters, the OEM power records) by field name, so
// that the defaults and `kivctl power` seed them alike. The requests
// themselves are answered in raw.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kivmodel.hpp"

namespace kivsim::kiv {

struct PowerFieldSpec {
    const char* name;
    uint8_t offset;
    uint8_t width;   // 1, 2 or 4 bytes little-endian; 8: a text of up to 8 bytes
};

struct PowerRecordSpec {
    const char* kind;       // the name kivctl takes: cap, avg, max, min, headroom, enable, totals, reading, psu
    const char* family;     // the key, with ".N" for the per-instance records
    bool perInstance;
    unsigned firstInstance;
    size_t length;
    const PowerFieldSpec* fields;
    size_t fieldCount;
};

const PowerRecordSpec* FindPowerRecord(std::string_view kind);
// The key of a record (instance ignored unless per instance).
std::string PowerKey(const PowerRecordSpec& spec, unsigned instance);
// Sets NAME=VALUE into the record (created zeroed at its length): false for
// an unknown field or a value that does not fit it.
bool SetPowerField(Area& a, const PowerRecordSpec& spec, unsigned instance, std::string_view name,
                   std::string_view value);
void PowerDefaults(Area& a);

}  // namespace kivsim::kiv
