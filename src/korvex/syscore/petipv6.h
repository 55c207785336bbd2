// IPv6 platform event trap accessors (class OEM_QARN_PETIpv6): the address
// text of IPv6 destinations 1 to 4 and the switch of their alert policy
// entries 5 to 8.
#pragma once

#include "syscore.h"

SyscoreStatus PetIpv6GetEventIndex(uint8_t destination, char* out, uint16_t size);
SyscoreStatus PetIpv6GetDestinationAddress(uint8_t destination, char* out, uint16_t size);
SyscoreStatus PetIpv6SetDestinationAddress(uint8_t destination, const char* value);
SyscoreStatus PetIpv6GetAlertEnable(uint8_t destination, char* out, uint16_t size);
SyscoreStatus PetIpv6SetAlertEnable(uint8_t destination, const char* value);
