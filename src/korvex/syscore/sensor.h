// The sensor operations of the sensor provider's instance lookup: this path
// offers no sensors.
#pragma once

#include "syscore.h"

// One sensor as the provider reads it.
struct SensorInfo {
    uint16_t number;
    char name[64];
    uint8_t status;
    uint8_t type;
    uint8_t format;       // 0 threshold, 1 discrete
    char reading[32];
    uint32_t stateValue;
};

// Stores 0 and returns 2.
SyscoreStatus SensorGetNumSensors(uint16_t* count);
// Sensor 1 to 255 and a record: the record cleared and 2; else 2.
SyscoreStatus SensorGetInfo(uint16_t sensor, SensorInfo* info);
