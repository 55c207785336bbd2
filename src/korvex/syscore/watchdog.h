// Watchdog accessors (class OEM_QARN_Watchdog), read only: the timeout
// action and the initial and present countdowns of the IPMI watchdog.
#pragma once

#include "syscore.h"

SyscoreStatus WatchdogGetRecoveryAction(char* out, uint16_t size);
SyscoreStatus WatchdogGetInitialCountdown(char* out, uint16_t size);
SyscoreStatus WatchdogGetPresentCountdown(char* out, uint16_t size);
