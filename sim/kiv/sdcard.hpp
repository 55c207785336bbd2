// The Kiv's SD card (area "sd"): the card, up to 16 partitions, progress
// records, per-sub-command status overrides and the boot partition, as
// the OEM request 0x30/0xA4 sees them.
//
// Keys: card.present, card.enabled, card.init, card.wp, card.health (one
// byte each), card.size, card.free (u32 MB, little-endian); part.N
// (label 6 bytes, emulation, format, access, attach, size u32 LE);
// progress.I (state, percent, operation; I 0 the card); status.SS (reply
// byte 0 for sub-command SS, hex; a non-zero one refuses without change);
// boot (label 6 bytes, flag).
#pragma once

#include "raw.hpp"

namespace kivsim::kiv {

RawAnswer HandleSd(Txn& t, const Bytes& request);

}  // namespace kivsim::kiv
