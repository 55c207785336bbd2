// Platform event filtering (slots 23 to 29 and 48 of the controller
// interface table): the event filter table (PEF parameter 6), the alert
// policy table (parameter 9) and Alert Immediate on the LAN channel. Every
// change reads the whole entry and writes it back with one field changed.
// The operations are declared with the table in kivipmi.h.
#pragma once

#include <cstdint>

#include "kivipmi.h"

inline constexpr uint8_t kPefFilterEntryLength = 21;
inline constexpr uint8_t kPefPolicyEntryLength = 4;
