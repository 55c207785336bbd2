// E-mail alert accessors (class OEM_QARN_Alert): alerts 1 to 4, each a
// record of the e-mail alert group selected by its index.
#pragma once

#include "syscore.h"

SyscoreStatus AlertGetAlertID(uint8_t index, char* out, uint16_t size);
SyscoreStatus AlertEnabled(uint8_t index, char* out, uint16_t size);
SyscoreStatus AlertEnable(uint8_t index, const char* value);
SyscoreStatus AlertGetEmailAddress(uint8_t index, char* out, uint16_t size);
SyscoreStatus AlertSetEmailAddress(uint8_t index, const char* value);
SyscoreStatus AlertGetCustomMessage(uint8_t index, char* out, uint16_t size);
SyscoreStatus AlertSetCustomMessage(uint8_t index, const char* value);
