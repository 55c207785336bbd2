// What the targets over a fake host library share: a Kiv that reports
// itself ready, and layer waits that return at once (the target links with
// -Wl,--wrap=_Z7OSSleepj, so that a reply asking for a pause never stalls
// the run). Include it in one file of a target.
#pragma once

#include <cstdint>

#include "kivipmi.h"

extern "C" uint32_t __wrap__Z7OSSleepj(uint32_t) { return 0; }

namespace fuzzkiv {

inline uint32_t Slave() { return 0x20; }

// The readiness sensor's reading: every ready bit set.
inline uint8_t* Reading(uint8_t, uint8_t, uint8_t, HBRIDGEStatus* status, uint32_t)
{
    static uint8_t reading[8] = {0, 0, 0, 0xFF, 0xFF};
    *status = 0;
    return reading;
}

inline void Ready(TuloTable& tulo)
{
    tulo.HBRIDGEGetBMCSlaveAddress = Slave;
    tulo.HBRIDGEGetSensorReading = Reading;
}

}  // namespace fuzzkiv
