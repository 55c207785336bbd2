// Channel access of the Kiv's LAN channel (slots 17 to 22 of the controller
// interface table): IPMI over LAN enabled, the channel privilege limit, and
// whether PEF alerts may leave through the channel. Every change reads the
// non-volatile settings, changes one field, and writes the result back
// first as the non-volatile and then as the volatile setting.
// The operations are declared with the table in kivipmi.h.
#pragma once

#include "kivipmi.h"
