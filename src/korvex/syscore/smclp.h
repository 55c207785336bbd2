// SM-CLP accessors (class OEM_QARN_SMCLP): no SM-CLP setting is kept or
// reached; getters answer success without writing, setters accept and
// discard the value after checking it.
#pragma once

#include "syscore.h"

SyscoreStatus SmclpEnabled(char* out, uint16_t size);
SyscoreStatus SmclpEnable(const char* value);
SyscoreStatus SmclpGetMaxConnections(char* out, uint16_t size);
SyscoreStatus SmclpSetMaxConnections(const char* value);
SyscoreStatus SmclpGetActiveConnections(char* out, uint16_t size);
SyscoreStatus SmclpGetIdleTimeout(char* out, uint16_t size);
SyscoreStatus SmclpSetIdleTimeout(const char* value);
