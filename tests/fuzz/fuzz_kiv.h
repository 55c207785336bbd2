// What the targets over a fake host library share: a Kiv that reports
// itself ready, and layer waits that return at once (the target links with
// -Wl,--wrap=_Z7OSSleepj, so that a reply asking for a pause never stalls
// the run). Include it in one file of a target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kivext_ctl.h"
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

// The layer's private data as a fresh session has it, for each input. It is
// over 5 MB, nearly all of it the two log caches: those are allocated once
// and only marked empty, the rest is cleared. Reading a log is not what the
// targets that use this exercise.
inline KivIpmiPrivateData* FreshPrivate(TuloTable* tulo)
{
    static KivIpmiPrivateData* const priv = new KivIpmiPrivateData();
    auto* bytes = reinterpret_cast<unsigned char*>(priv);
    constexpr size_t logsAt = offsetof(KivIpmiPrivateData, ext.ctl.kivlog);
    constexpr size_t logsEnd = offsetof(KivIpmiPrivateData, ext.vm);
    std::memset(bytes, 0, logsAt);
    std::memset(bytes + logsEnd, 0, sizeof *priv - logsEnd);
    for (KivLogCache* log : {&priv->ext.ctl.kivlog, &priv->ext.ctl.tracelog}) {
        log->loaded = 0;
        log->count = 0;
    }
    priv->pTulo = tulo;
    return priv;
}

}  // namespace fuzzkiv
