// Serial over LAN on the Kiv's LAN channel (slots 76, 77 and 90 to 97 of the
// controller interface table): the SOL Configuration parameters enable,
// authentication (minimum privilege), character accumulate interval and send
// threshold, and the bit rates. Per-user SOL payload access is with the
// users (user.h). The operations are declared with the table in kivipmi.h.
#pragma once

#include <cstdint>

#include "kivipmi.h"

// The parameter helpers of the family, on the LAN channel.
uint32_t getSolCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                        uint8_t length, uint8_t* out);
uint32_t setSolCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, const uint8_t* data);
