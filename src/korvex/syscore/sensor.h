// The sensor operations of the sensor provider's instance lookup: this path
// offers no sensors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syscore.h"

// One sensor as the provider reads it. Discrete sensors keep their state
// value and state text where threshold sensors keep the reading.
constexpr uint8_t SENSOR_FORMAT_THRESHOLD = 1;
constexpr uint8_t SENSOR_FORMAT_DISCRETE = 2;
constexpr uint8_t SENSOR_FORMAT_DISCRETE_OEM = 3;
constexpr size_t SENSOR_TEXT_SIZE = 64;

struct SensorInfoRecord {
    uint8_t status;
    uint8_t type;
    uint8_t format;
    uint8_t entityId;
    char name[SENSOR_TEXT_SIZE];
    char typeText[SENSOR_TEXT_SIZE];
    char statusText[SENSOR_TEXT_SIZE];
    union {
        char reading[SENSOR_TEXT_SIZE];
        struct {
            uint32_t stateValue;
            char stateText[SENSOR_TEXT_SIZE - sizeof(uint32_t)];
        } discrete;
    };
    char units[SENSOR_TEXT_SIZE];
    char warningMin[SENSOR_TEXT_SIZE];
    char warningMax[SENSOR_TEXT_SIZE];
    char failMin[SENSOR_TEXT_SIZE];
    char failMax[SENSOR_TEXT_SIZE];
    char nonRecoverableMin[SENSOR_TEXT_SIZE];
    char nonRecoverableMax[SENSOR_TEXT_SIZE];
};
static_assert(sizeof(SensorInfoRecord) == 4 + 11 * SENSOR_TEXT_SIZE);
using SensorInfo = SensorInfoRecord;

// Stores 0 and returns 2.
SyscoreStatus SensorGetNumSensors(uint16_t* count);
// Sensor 1 to 255 and a record: the record cleared and 2; else 2.
SyscoreStatus SensorGetInfo(uint16_t sensor, SensorInfo* info);
