// The pass-through operations of the controller interface (slots 299 to 303)
// as this layer calls them; the controller extension layer defines them and
// fills their slots.
#pragma once

#include "kivext.h"
