// Users and sessions of the Kiv (slots 32 to 47 of the controller interface
// table): names, passwords, enabled state, per-channel privilege limits and
// IPMI messaging, serial-over-LAN payload access, and the session counts.
// The operations are declared with the table in kivipmi.h.
#pragma once

#include <cstdint>

#include "kivipmi.h"

// Lengths of the user records as the Kiv keeps them.
inline constexpr uint8_t kUserNameLength = 16;
inline constexpr uint8_t kUserPasswordShort = 16;   // the 16-byte password form
inline constexpr uint8_t kUserPasswordLong = 20;    // the 20-byte form (user ID bit 7)
