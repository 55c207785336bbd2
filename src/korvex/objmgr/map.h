// Start and stop of the whole object layer: memory manager, controller
// access core, object manager.
#pragma once

#include <cstdint>

// 1 while the object layer is started.
extern uint32_t bMapInitialized;

// 0, or the status of the step that failed (12300 for the memory manager).
// A started layer answers 0 at once.
uint32_t MapInit();
// Stops what MapInit started; 0 always.
uint32_t MapUninit();
