// IPv6 alert destinations (slots 283 and 284 of the controller interface
// table): the IPv6 address text of each PET alert destination, kept in the
// maker's System Info parameter 0xF0 in blocks of at most 16 characters. The
// operations are declared with the table in kivipmi.h.
#pragma once

#include <cstddef>

#include "kivipmi.h"

inline constexpr size_t kIpv6AlertTextSize = 40;   // 39 characters and the zero
