/*
 * Answers the sensor lookup without asking a controller: both calls return a bad-argument status
 * even after clearing the caller's output.
 */
#include "sensor.h"

#include "groupfield.h"

SyscoreStatus SensorGetNumSensors(uint16_t* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    return SYSCORE_BAD_ARGUMENT;
}

SyscoreStatus SensorGetInfo(uint16_t sensor, SensorInfo* info)
{
    if (sensor < 1 || sensor > 255 || info == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    *info = SensorInfo{};
    return SYSCORE_BAD_ARGUMENT;
}
