// Watchdog, chassis and device identity (slots 4, 5, 15 and 16 of the
// controller interface table): single IPMI requests whose replies go to the
// caller unchanged. The operations are declared with the table in kivipmi.h.
#pragma once

#include "kivipmi.h"
