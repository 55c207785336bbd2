// SMTP server accessors (class OEM_QARN_SMTP), a field of the
// miscellaneous group.
#pragma once

#include "syscore.h"

SyscoreStatus SmtpGetServerIpAddress(char* out, uint16_t size);
SyscoreStatus SmtpSetServerIpAddress(const char* value);
