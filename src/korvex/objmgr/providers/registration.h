// The provider records the registrations install, in managed-system order.
#pragma once

#include <cstdint>

#include "omapi.h"

// The record row `row` registers (before the object manager's copy is made),
// or null beyond the table.
const ProviderRecord* MeGetRegistration(uint32_t row);
