// The Kiv's serial channel (slots 30, 31, 70 to 75 and 78 to 89 of the
// controller interface table): its channel privilege limit and its
// Serial/Modem configuration parameters (connection mode, IPMI messaging
// communication settings, terminal mode). Every change reads the whole
// parameter, changes its field and writes the parameter back.
// The operations are declared with the table in kivipmi.h.
#pragma once

#include <cstdint>

#include "kivipmi.h"

// The parameter helpers of the family, on the serial channel.
uint32_t getSerialCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t setSelector,
                           uint8_t blockSelector, uint8_t length, uint8_t* out);
uint32_t setSerialCfgParam(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, const uint8_t* data);
