// Sensor redundancy accessors (class OEM_QARN_SensorRedundancy): the policy,
// capabilities and state of the power-supply redundancy unit 1.
#pragma once

#include "syscore.h"

SyscoreStatus SensorRedundancyGetIndex(char* out, uint16_t size);
SyscoreStatus SensorRedundancyGetPolicy(char* out, uint16_t size);
SyscoreStatus SensorRedundancySetPolicy(const char* value);
SyscoreStatus SensorRedundancyGetCapabilities(char* out, uint16_t size);
SyscoreStatus SensorRedundancyGetStatus(char* out, uint16_t size);

// The policy table both ways: 0, or 1 (the name "N/A" written, the id left
// as it was) when no row matches.
uint32_t SensorRedIdToName(uint8_t id, char* out, uint16_t size);
uint32_t SensorRedNameToId(const char* name, uint8_t* id);
