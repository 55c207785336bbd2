// The server's power (OEM_QARN_POWER) and its power supplies
// (OEM_QARN_PowerSupply) as text: readings and history in watts and BTU per
// hour, currents in amperes, times as UTC dates, the cap in three forms with
// its switch and range, the clears, and the PCIe allocation through the
// middleware. A reading the Kiv did not make is a failure (11), never a 0.
#pragma once

#include <cstdint>

#include "syscore.h"

// Watts to BTU per hour and back, rounded half up and cut toward zero.
int32_t Watt2Btu(float watts);
int32_t Btu2Watt(float btu);

// The checks the cap setters make of their text, shared with the property
// validation: a cap of 1 to 65534 W, in watts or BTU per hour, or 0 to 100
// percent of the range.
bool PowerCapWattsValid(const char* value);
bool PowerCapBtuValid(const char* value);
bool PowerCapPercentValid(const char* value);
// The forms given (null: not given) name one cap as the getters show it, in
// the range max..min; a percentage alone always agrees with itself.
bool PowerCapFormsAgree(const char* watts, const char* btu, const char* percent, uint16_t max, uint16_t min);

// Readings and history (out, size); a text that does not fit gives 10.
SyscoreStatus PowerStatus(char* out, uint16_t size);
SyscoreStatus PowerAvailable(char* out, uint16_t size);
SyscoreStatus PowerConsumption(char* out, uint16_t size);
SyscoreStatus PowerConsumptionPeak(char* out, uint16_t size);
SyscoreStatus PowerConsumptionPeakTimestamp(char* out, uint16_t size);
SyscoreStatus PowerGetLastMinAvg(char* out, uint16_t size);
SyscoreStatus PowerGetLastHourAvg(char* out, uint16_t size);
SyscoreStatus PowerGetLastDayAvg(char* out, uint16_t size);
SyscoreStatus PowerGetLastWeekAvg(char* out, uint16_t size);
SyscoreStatus PowerGetLastHourMinPower(char* out, uint16_t size);
SyscoreStatus PowerGetLastHourMinTime(char* out, uint16_t size);
SyscoreStatus PowerGetLastHourMaxPower(char* out, uint16_t size);
SyscoreStatus PowerGetLastHourMaxTime(char* out, uint16_t size);
SyscoreStatus PowerGetLastDayMinPower(char* out, uint16_t size);
SyscoreStatus PowerGetLastDayMinTime(char* out, uint16_t size);
SyscoreStatus PowerGetLastDayMaxPower(char* out, uint16_t size);
SyscoreStatus PowerGetLastDayMaxTime(char* out, uint16_t size);
SyscoreStatus PowerGetLastWeekMinPower(char* out, uint16_t size);
SyscoreStatus PowerGetLastWeekMinTime(char* out, uint16_t size);
SyscoreStatus PowerGetLastWeekMaxPower(char* out, uint16_t size);
SyscoreStatus PowerGetLastWeekMaxTime(char* out, uint16_t size);
SyscoreStatus PowerGetInstHeadroom(char* out, uint16_t size);
SyscoreStatus PowerGetPeakHeadroom(char* out, uint16_t size);
SyscoreStatus PowerGetActualAmperage(char* out, uint16_t size);
SyscoreStatus PowerGetCumulativePower(char* out, uint16_t size);
SyscoreStatus PowerGetCumulativePowerTimeStamp(char* out, uint16_t size);
SyscoreStatus PowerGetPeakAmperage(char* out, uint16_t size);
SyscoreStatus PowerGetPeakAmperageTimeStamp(char* out, uint16_t size);

// The clears: "1" clears, "0" changes nothing, anything else 2.
SyscoreStatus PowerConsumptionClear(const char* value);
SyscoreStatus PowerSetPeakPowerClear(const char* value);
SyscoreStatus PowerSetCumulativePowerClear(const char* value);

// The cap. No cap set (65535): the BTU and percent forms give 1. A range
// whose maximum equals its minimum gives the percent form 15. The setters
// take a cap of 1 to 65534 W (in watts, BTU per hour or 0 to 100 percent of
// the range); anything else is refused with 2 before a request goes out.
SyscoreStatus PowerGetCapWatts(char* out, uint16_t size);
SyscoreStatus PowerSetCapWatts(const char* value);
SyscoreStatus PowerGetCapBtu(char* out, uint16_t size);
SyscoreStatus PowerSetCapBtu(const char* value);
SyscoreStatus PowerGetCapPercent(char* out, uint16_t size);
SyscoreStatus PowerSetCapPercent(const char* value);
SyscoreStatus PowerGetCapEnabled(char* out, uint16_t size);
SyscoreStatus PowerSetCapEnable(const char* value);
SyscoreStatus PowerDrawMax(char* out, uint16_t size);
SyscoreStatus PowerRemaining(char* out, uint16_t size);

// The PCIe allocation: only through the middleware; without it 7.
SyscoreStatus PowerGetPCIeAllocation(char* out, uint16_t size);
SyscoreStatus PowerSetPCIeAllocation(const char* value);

// Power supplies 1 to 8.
SyscoreStatus PowerSupplyGetIndex(uint8_t index, char* out, uint16_t size);
SyscoreStatus PowerSupplyGetMaxInPow(uint8_t index, char* out, uint16_t size);
SyscoreStatus PowerSupplyGetMaxOpPow(uint8_t index, char* out, uint16_t size);
SyscoreStatus PowerSupplyGetPowStatus(uint8_t index, char* out, uint16_t size);
SyscoreStatus PowerSupplyGetFwVer(uint8_t index, char* out, uint16_t size);
SyscoreStatus PowerSupplyGetCurrentDraw(uint8_t index, char* out, uint16_t size);
SyscoreStatus PowerSupplyGetType(uint8_t index, char* out, uint16_t size);

// Shared by the power and power-supply accessors: text forms into out[size]
// (10 and nothing written when the text and its NUL do not fit).
SyscoreStatus PowerPutAmperes(char* out, uint16_t size, uint32_t tenths);
