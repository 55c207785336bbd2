// TEMPORARY until the controller extension layer is merged.
#include "kivtype_pending.h"
uint32_t getKivType() { return 0; }
