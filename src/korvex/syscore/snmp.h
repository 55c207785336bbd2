// SNMP agent accessors (class OEM_QARN_SNMP): the agent switch and its two
// community names, in the SNMP group.
#pragma once

#include "syscore.h"

SyscoreStatus SnmpIsEnabled(char* out, uint16_t size);
SyscoreStatus SnmpEnable(const char* value);
SyscoreStatus SnmpGetCommunityNameForGet(char* out, uint16_t size);
SyscoreStatus SnmpSetCommunityNameForGet(const char* value);
SyscoreStatus SnmpGetCommunityNameForSet(char* out, uint16_t size);
SyscoreStatus SnmpSetCommunityNameForSet(const char* value);
