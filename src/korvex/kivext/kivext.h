// The controller extension layer: the Kiv's own requests through the host
// IPMI library (raw requests, readiness, extended configuration, middleware
// pass-through, platform queries).
#pragma once

#include <cstdint>

#include "kivipmi.h"

// Readiness state bits filled by getKivStatus.
enum KivReadyState : uint32_t {
    KIV_READY_PRESENT = 0x01,
    KIV_READY_IPMI = 0x02,
    KIV_READY_OTHER = 0x04,
    KIV_READY_EXTENSION = 0x08,
};

// Controller-type byte of the last successful readiness check (0 before).
extern uint16_t kivTypeCode;
// Responder address of the extended-configuration requests: 0x26 until a
// readiness check succeeds, 0x20 from then on.
extern uint32_t g_IpmiKivRSSA;

extern "C" {

uint32_t getKivStatus(KivIpmi* t, uint32_t* state);
uint32_t getKivType(void);
uint32_t getSpecificKivType(void);

}  // extern "C"

// The readiness check every extension operation begins with: the check's
// own failure, 8 when the Kiv is not in the ready state, else 0.
uint32_t KivExtCheckReady(KivIpmi* t);
