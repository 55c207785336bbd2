// Platform event trap accessors (class OEM_QARN_PET): the IPv4 address of
// LAN alert destinations 1 to 4 and the enable bit of their alert policy.
#pragma once

#include "syscore.h"

SyscoreStatus PetGetEventIndex(uint8_t index, char* out, uint16_t size);
SyscoreStatus PetGetDestinationAddress(uint8_t index, char* out, uint16_t size);
SyscoreStatus PetSetDestinationAddress(uint8_t index, const char* value);
SyscoreStatus PetGetAlertEnable(uint8_t index, char* out, uint16_t size);
SyscoreStatus PetSetAlertEnable(uint8_t index, const char* value);
