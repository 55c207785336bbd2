// Raw requests (network function, command, data) as the Kiv answers them.
#pragma once

#include <cstdint>
#include <string>

#include "faults.hpp"
#include "ipmi.hpp"

namespace kivsim::kiv {

struct RawAnswer {
    uint8_t completion = 0;
    Bytes data;   // reply data after the completion code
};

// netfn is the network function itself (0x06 application, 0x30 OEM ...).
RawAnswer HandleRaw(Txn& t, unsigned netfn, unsigned command, const Bytes& request);

// The request data as the request log shows it (secrets and file bytes
// masked).
std::string RawRequestForLog(unsigned netfn, unsigned command, const Bytes& request);
// Whether a reply may be written to the request log.
bool RawReplyLoggable(unsigned netfn, unsigned command, const Bytes& request);

}  // namespace kivsim::kiv
