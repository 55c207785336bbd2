// Security and IP blocking accessors (class OEM_QARN_Security): the client
// address range the Kiv admits, and the blocking of an address after failed
// logins. The Kiv enforces them; these only store and show them.
#pragma once

#include "syscore.h"

SyscoreStatus SecEnforcedClientIpEnabled(char* out, uint16_t size);
SyscoreStatus SecEnforcedClientIpEnable(const char* value);
SyscoreStatus SecGetEnforcedClientIp(char* out, uint16_t size);
SyscoreStatus SecSetEnforcedClientIp(const char* value);
SyscoreStatus SecGetEnforcedClientIpMask(char* out, uint16_t size);
SyscoreStatus SecSetEnforcedClientIpMask(const char* value);
SyscoreStatus SecGetEnforcedIpBlockEnabled(char* out, uint16_t size);
SyscoreStatus SecSetEnforcedIpBlockEnable(const char* value);
SyscoreStatus SecGetEnforcedIpBlockFailcount(char* out, uint16_t size);
SyscoreStatus SecSetEnforcedIpBlockFailcount(const char* value);
SyscoreStatus SecGetEnforcedIpBlockFailWindow(char* out, uint16_t size);
SyscoreStatus SecSetEnforcedIpBlockFailWindow(const char* value);
SyscoreStatus SecGetEnforcedIpBlockPenaltyTime(char* out, uint16_t size);
SyscoreStatus SecSetEnforcedIpBlockPenaltyTime(const char* value);
