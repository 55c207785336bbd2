// System accessors (class OEM_QARN_System): the managed server as the Kiv
// sees it. Read only.
#pragma once

#include "syscore.h"

// "ON" while the server's power is on (chassis status bit 0), else "OFF".
SyscoreStatus SystemGetPowerStatus(char* out, uint16_t size);
