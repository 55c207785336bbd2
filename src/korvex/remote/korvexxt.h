// Hand-off table through which the remote front end offers a command line to
// the legacy path (older Kiv generations). The legacy path provides
// korvexxtGetInterface (vaviz.cpp).
#pragma once

#include <cstdint>

constexpr int KORVEXXT_SIGNATURE = 0x32176584;

// Transport types answered by GetTransportType: 0 and 1 are the two legacy
// transports, 2 means not a legacy controller (or no -r).
constexpr unsigned KORVEXXT_TRANSPORT_NONE = 2;

struct korvexxtInterface {
    uint32_t version;   // 4
    uint32_t reserved;  // 0
    uint32_t size;      // 20 in the 32-bit layout
    int (*GetTransportType)(int argc, char** argv, unsigned* type);
    int (*Execute)(int argc, char** argv);
};

// The table for the signature KORVEXXT_SIGNATURE, NULL for any other value.
const korvexxtInterface* korvexxtGetInterface(int signature);
