// The Kiv's extended-configuration groups: one record per token and index,
// carried in frames (u16 total length, header byte, u16 field mask, record).
// Reads fetch any part of the frame; a write carries the whole frame at
// offset 0 and changes only the fields its mask names, by the simulation's
// own field table of the group. Groups without a field table are stored
// whole.
#pragma once

#include <cstdint>
#include <string>

#include "ipmi.hpp"

namespace kivsim::kiv {

// The enterprise number the Kiv expects in every extended-configuration
// request, least significant byte first.
constexpr uint8_t kKivIana[3] = {0x4B, 0x56, 0x00};

// Reply of a chunk read: byte 0 the count n, then n frame bytes.
Answer ExtCfgRead(Txn& t, unsigned token, unsigned index, unsigned offset, unsigned count);
Answer ExtCfgWrite(Txn& t, unsigned token, unsigned index, unsigned offset, const Bytes& frame);

// The frame as the request log shows it: hex, with the bytes of secret
// fields masked; groups the simulation does not know show only their length.
// A password field (u8 length, text) as the Kiv keeps it: its digest.
Bytes SecretDigestField(const Bytes& field);
std::string ExtCfgFrameForLog(unsigned token, const Bytes& frame);

// The stored record of a group (defaults when never written).
std::optional<Bytes> ExtCfgRecord(Txn& t, unsigned token, unsigned index);
void SetExtCfgRecord(Txn& t, unsigned token, unsigned index, const Bytes& record);

}  // namespace kivsim::kiv
