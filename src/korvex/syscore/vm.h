// Virtual media accessors.
#pragma once

#include "syscore.h"

// The lock that brackets every property write and method of the virtual
// media class. korvex is single-threaded: both hold nothing and answer 0.
SyscoreStatus VirtMedAcquireLock();
SyscoreStatus VirtMedReleaseLock();
