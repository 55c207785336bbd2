// IPv6 URL accessors (class OEM_QARN_IPv6URL): the URL under which the
// controller is reached over IPv6, in the IPv6 URL group.
#pragma once

#include "syscore.h"

SyscoreStatus IPv6URLGet(char* out, uint16_t size);
SyscoreStatus IPv6URLSet(const char* value);
