// The power requests of the extension layer: the power history (System Info
// parameters 0xEB to 0xED, the headroom), the power group (cap, switch,
// present reading, totals, chassis power state) and the power supplies.
// Every operation runs the readiness check first; values travel as the Kiv
// reports them. A request that fails, in any of its ways, fails the
// operation (11): no reading is ever made up from a refusal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivipmi.h"

// Kinds of the totals clear (OEM command 0x9D).
enum : uint8_t {
    KIV_POWER_CLEAR_CUMULATIVE = 1,
    KIV_POWER_CLEAR_PEAK = 2,
    KIV_POWER_CLEAR_ALL = 3,
};

// The cap value that means "no cap set".
inline constexpr uint16_t kKivPowerNoCap = 65535;
// Instances the scans run through: present reading 0 to 8, totals, clears
// and supplies 1 to 8.
inline constexpr uint8_t kKivPowerLastInstance = 8;
// Tries of the headroom request (read only, sent back to back).
inline constexpr int kKivPowerHeadroomTries = 8;

// One field of a reply: reply data byte `offset` on, `width` bytes
// little-endian (1, 2 or 4); `bit0` keeps only bit 0 of the byte.
struct KivPowerField {
    uint8_t offset;
    uint8_t width;
    bool bit0 = false;
};

// The field read from reply data of n bytes: false when the reply is too
// short to hold it (then *value is untouched).
bool KivPowerPick(const uint8_t* reply, size_t n, KivPowerField field, uint32_t* value);

extern "C" {

// Power group (slots 204 to 215, 234 to 240).
uint32_t getKivPowerGroupStatus(KivIpmi* t, uint8_t* on);
uint32_t getKivPowerGroupAvailable(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGroupConsumption(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGroupMin(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGroupMax(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGroupCapWatts(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGroupPeakPower(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGroupPeakTime(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerGroupEnabled(KivIpmi* t, uint8_t* on);
uint32_t clearKivPowerData(KivIpmi* t, const uint8_t* clear);
// A cap of 0 is refused with 4, nothing sent.
uint32_t setKivPowerGroupCapWatts(KivIpmi* t, const uint16_t* watts);
uint32_t enableKivPowerGroupCap(KivIpmi* t, const uint8_t* on);
uint32_t getKivPowerActualAmperage(KivIpmi* t, uint16_t* tenths);
uint32_t getKivPowerCumulPower(KivIpmi* t, uint32_t* value);
uint32_t getKivPowerCumulPowTimeStamp(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerPeakAmp(KivIpmi* t, uint16_t* tenths);
uint32_t getKivPowerPeakAmpTimeStamp(KivIpmi* t, uint32_t* seconds);
uint32_t setPowerPeakPowerClear(KivIpmi* t, const uint8_t* clear);
uint32_t setKivPowerCumulPowerClear(KivIpmi* t, const uint8_t* clear);

// Power history (slots 216 to 233).
uint32_t getKivPowerGetLastMinAvg(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastHourAvg(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastDayAvg(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastWeekAvg(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastHourMinPower(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastHourMinTime(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerGetLastHourMaxPower(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastHourMaxTime(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerGetLastDayMinPower(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastDayMinTime(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerGetLastDayMaxPower(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastDayMaxTime(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerGetLastWeekMinPower(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastWeekMinTime(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerGetLastWeekMaxPower(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetLastWeekMaxTime(KivIpmi* t, uint32_t* seconds);
uint32_t getKivPowerGetInstHeadroom(KivIpmi* t, uint16_t* watts);
uint32_t getKivPowerGetPeakHeadroom(KivIpmi* t, uint16_t* watts);

// The PCIe allocation travels through the middleware; these two send
// nothing (slots 241, 242).
uint32_t getKivPciePowerAllocation(KivIpmi* t, uint16_t* watts);
uint32_t setKivPciePowerAllocation(KivIpmi* t);

// Power supplies 1 to 8 (slots 243 to 248). The version is 8 bytes as the
// Kiv holds it, not NUL-terminated.
uint32_t getKivPowerSupplyMaxInPower(KivIpmi* t, uint8_t supply, uint16_t* watts);
uint32_t getKivPowerSupplyMaxOpPower(KivIpmi* t, uint8_t supply, uint16_t* watts);
uint32_t getKivPowerSupplyFwVer(KivIpmi* t, uint8_t supply, uint8_t* version8);
uint32_t getKivPowerSupplyStatus(KivIpmi* t, uint8_t supply, uint8_t* bits);
uint32_t getKivPowerSupplyCurrDraw(KivIpmi* t, uint8_t supply, uint16_t* tenths);
uint32_t getKivPowerSupplyType(KivIpmi* t, uint8_t supply, uint16_t* type);

}  // extern "C"
