// SEL and SDR access of the controller interface table (slots 6 to 14):
// counting, reading and clearing SEL records, reading SDR records and the
// SEL time through the host library's caches, and the decoder's walk of the
// SDR repository. The table operations themselves are declared in kivipmi.h.
#pragma once

#include <cstdint>

#include "kivipmi.h"

extern "C" {

// Position of the decoder's SDR walk in the library's handle list.
extern uint32_t g_sdrIndexSel;

// Load a cache on first use and keep it; drop it. 0, or 4 for a null argument.
uint32_t attachSelCache(KivIpmiPrivateData* priv);
uint32_t attachSdrCache(KivIpmiPrivateData* priv);

// The decoder's SDR walk through g_pPrivateData; the arguments are not used.
// The records returned stay owned by the library.
const uint8_t* getFirstSDR(void* context);
const uint8_t* getNextSDR(const uint8_t* previous, void* context);

}  // extern "C"
