// SEL logging accessors (class OEM_QARN_SELLogging): objects of the
// firmware's cfgLogging group, reached through middleware command lines.
#pragma once

#include "syscore.h"

SyscoreStatus LoggingSELSLEnable(const char* value);
SyscoreStatus LoggingSELSLEnabled(char* out, uint16_t size);
SyscoreStatus LoggingSELOEFEnable(const char* value);
SyscoreStatus LoggingSELOEFEnabled(char* out, uint16_t size);
