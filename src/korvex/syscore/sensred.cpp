/*
 * Translates between the controller's one-byte redundancy codes and the text the accessors return.
 * The policy, capabilities and status getters check the buffer, ask the Kiv about unit 1, answer
 * the special codes with "N/A" and only then use a name table. The setter goes through the same
 * policy table in the other direction. Nothing is cached: the only data kept here are constant
 * tables.
 */
#include "sensred.h"

#include <array>
#include <string>

#include "groupfield.h"

namespace {

struct RedundancyPolicy {
    const char* name;
    uint32_t id;
};

// Row order matters, not only content: row k + 1 must hold id 2^k, because
// SensorRedundancyGetCapabilities picks rows by bit number. A row inserted in the middle would
// shift the names it lists.
constexpr std::array<RedundancyPolicy, 5> sensor_redun_map = {{
    {"N/A", 0},
    {"NonRedundant", 1},
    {"1+1Redundant", 2},
    {"2+1Redundant", 4},
    {"2+2Redundant", 8},
}};

// The state names by state bit: fully redundant, lost, degraded.
constexpr std::array<const char*, 3> g_PowerSupplySensorStat = {"Full", "Lost", "Degraded"};

constexpr uint32_t kUnit = 1;
constexpr uint8_t kNotSupported = 128, kUnavailable = 224;

void Entered(const char* name)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Function --> %s\n", TRACE_FILE, __LINE__, name);
}

void Returned(uint8_t value)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Returned Value = %d\n", TRACE_FILE, __LINE__, value);
}

}  // namespace

// Id 0 matches the first row and returns 0 with "N/A"; an unknown id such as 3 writes the same
// text but returns 1, so only the return value tells them apart. A known name that does not fit
// also returns 1.
uint32_t SensorRedIdToName(uint8_t id, char* out, uint16_t size)
{
    for (const RedundancyPolicy& p : sensor_redun_map) {
        if ((p.id & 0xFF) == id) {
            return StrCopyBounded(out, size, p.name) ? 0 : 1;
        }
    }
    StrCopyBounded(out, size, "N/A");
    return 1;
}

// Case is ignored, so "nonredundant" gives id 1. The id must point to storage, as a match is
// written straight through it.
uint32_t SensorRedNameToId(const char* name, uint8_t* id)
{
    for (const RedundancyPolicy& p : sensor_redun_map) {
        if (StrEqualNoCase(name, p.name) != 0) {
            *id = static_cast<uint8_t>(p.id);
            return 0;
        }
    }
    return 1;
}

SyscoreStatus SensorRedundancyGetIndex(char* out, uint16_t size)
{
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, "1");
}

SyscoreStatus SensorRedundancyGetPolicy(char* out, uint16_t size)
{
    Entered("SensorRedundancyGetPolicy");
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t policy = 0;
    if (SYSCORE_KIV_CALL(getKivSensorRedundancyPolicy, kUnit, &policy) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    Returned(policy);
    if (policy == kNotSupported) {
        return SyscorePutText(SYSCORE_SITE, out, size, "N/A");
    }
    // An id outside the table is no policy we can name: a failed read,
    // never shown as "N/A".
    for (const RedundancyPolicy& p : sensor_redun_map) {
        if ((p.id & 0xFF) == policy) {
            return SyscorePutText(SYSCORE_SITE, out, size, p.name);
        }
    }
    return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
}

SyscoreStatus SensorRedundancySetPolicy(const char* value)
{
    Entered("SensorRedundancySetPolicy");
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The "N/A" that SensorRedundancyGetPolicy can return is thus accepted back without a call to
    // the Kiv. Without this test the name table would turn it into id 0 and send that.
    if (StrEqualNoCase(value, "N/A") != 0) {
        return SYSCORE_OK;  // nothing to set
    }
    uint8_t id = 0;
    // A number skips the table and a name goes through it: "4" and "2+1Redundant" both send id 4.
    if (StrIsNumeric(value) != 0 || StrIsHexValue(value) != 0) {
        id = StrToUINT8(value);  // sent as it is: the Kiv judges the number
    } else if (SensorRedNameToId(value, &id) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (SYSCORE_KIV_CALL(setKivSensorRedundancyPolicy, kUnit, id) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus SensorRedundancyGetCapabilities(char* out, uint16_t size)
{
    Entered("SensorRedundancyGetCapabilities");
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t capabilities = 0;
    if (SYSCORE_KIV_CALL(getKivSensorRedundancyCap, kUnit, &capabilities) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    Returned(capabilities);
    if (capabilities == 0 || capabilities == kNotSupported) {
        return SyscorePutText(SYSCORE_SITE, out, size, "N/A");
    }
    // Bit k stands for the policy of id 2^k: rows 1 to 4 of the table.
    std::string list;
    // Capabilities 6 has bits 1 and 2 set, which pick rows 2 and 3: "1+1Redundant,2+1Redundant".
    for (unsigned bit = 0; bit < 4; ++bit) {
        if ((capabilities & (1u << bit)) != 0) {
            list += sensor_redun_map[bit + 1].name;
            list += ',';
        }
    }
    // Removes the comma after the last name. With only higher bits set, such as 16, the list is
    // empty, and pop_back on an empty string is undefined.
    if (!list.empty()) {
        list.pop_back();
    }
    return SyscorePutText(SYSCORE_SITE, out, size, list);
}

SyscoreStatus SensorRedundancyGetStatus(char* out, uint16_t size)
{
    Entered("SensorRedundancyGetStatus");
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t state = 0;
    if (SYSCORE_KIV_CALL(getKivSensorRedundancyStatus, kUnit, &state) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    Returned(state);
    // Must come before the mask: 128 and 224 both have their low three bits clear, so afterwards
    // they would look like a state with no bit set.
    if (state == kUnavailable || state == kNotSupported) {
        return SyscorePutText(SYSCORE_SITE, out, size, "N/A");
    }
    state &= 0x07;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Modified Value = %d\n", TRACE_FILE, __LINE__, state);
    // The lowest set bit wins: state 6 has bits 1 and 2 set and gives "Lost".
    for (unsigned bit = 0; bit < g_PowerSupplySensorStat.size(); ++bit) {
        if ((state & (1u << bit)) != 0) {
            return SyscorePutText(SYSCORE_SITE, out, size, g_PowerSupplySensorStat[bit]);
        }
    }
    return SyscorePutText(SYSCORE_SITE, out, size, "");
}
