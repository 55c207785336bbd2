// TEMPORARY until the controller extension layer is merged.
#pragma once
#include <cstdint>
uint32_t getKivType();
