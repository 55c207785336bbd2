// The controller extension layer's share of the controller interface's
// private data: its group caches and state. Allocated zeroed with the rest of
// the private data, so every cache starts invalid.
#pragma once

#include <cstdint>

struct KivExtPrivateData {
    uint32_t groupStatus;   // status byte of the last group that reports one; the last u32
};
