// Raw requests (network function, command, data) as the Kiv answers them:
// system boot options, sensor readings, System Info parameters (the MAC
// list and the redundancy policy among them), the OEM queries (chassis MAC,
// LOM status, NIC selection) and the firmware middleware.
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

// The request as the request log shows it (secrets and file bytes masked),
// with the arguments fault rules may match; and whether its reply may be
// written to the log.
Args RawLogArgs(unsigned netfn, unsigned command, const Bytes& request);
bool RawReplyLoggable(unsigned netfn, unsigned command, const Bytes& request);

}  // namespace kivsim::kiv
