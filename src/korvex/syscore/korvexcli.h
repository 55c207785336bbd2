// Accessors of the Kiv's own command-line service (class OEM_QARN_Korvex),
// fields of the miscellaneous group.
#pragma once

#include "syscore.h"

SyscoreStatus KorvexEnabled(char* out, uint16_t size);
SyscoreStatus KorvexEnable(const char* value);
SyscoreStatus KorvexGetMaxConnections(char* out, uint16_t size);
SyscoreStatus KorvexSetMaxConnections(const char* value);
// The number of active sessions is not available: 2, nothing asked.
SyscoreStatus KorvexGetActiveConnections(char* out, uint16_t size);
SyscoreStatus KorvexGetIdleTimeout(char* out, uint16_t size);
SyscoreStatus KorvexSetIdleTimeout(const char* value);
