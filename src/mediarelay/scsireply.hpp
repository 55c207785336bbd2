// Helpers the readers share to fill a reply packet.
#pragma once

#include <cstring>

#include "iusb.hpp"

namespace scsireply {

// The reply starts as a copy of the request's first 62 bytes.
inline void Begin(const IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply) {
    if (request != reply) std::memcpy(reply, request, sizeof(IUSB_SCSI_PACKET));
}

inline void SetSense(IUSB_SCSI_PACKET* reply, uint8_t status, uint8_t key, uint8_t asc, uint8_t ascq) {
    reply->Status = status;
    reply->SenseKey = key;
    reply->SenseCode = asc;
    reply->SenseCodeQ = ascq;
}

inline void SetDataLength(IUSB_SCSI_PACKET* reply, unsigned long length) {
    iusb::PutLE32(reply->DataLen, uint32_t(length));
}

inline const uint8_t* Cdb(const IUSB_SCSI_PACKET* p) { return p->CommandPkt.Cdb; }

// WRITE data that the request really carries: the bytes after the packet
// head, and no more than the packet's own data length says.
inline size_t CarriedData(const IUSB_SCSI_PACKET* request) {
    uint32_t body = iusb::BodyLength(request->Header);
    size_t after = body > iusb::kPacketHead - iusb::kHeaderSize ? body - (iusb::kPacketHead - iusb::kHeaderSize) : 0;
    size_t stated = iusb::PacketDataLength(request);
    return after < stated ? after : stated;
}

}  // namespace scsireply
