// PENDING until the controller access core provides it: turning on the
// pass-through hex dumps for -d does nothing yet. Remove this file when
// syscore defines KivMwSetDebug.
#include "syscore.h"

uint32_t KivMwSetDebug() { return 0; }
