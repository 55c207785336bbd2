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

namespace scsireply {

// One row of a result-code to sense table.
struct SenseRow {
    int code;
    uint8_t status, key, asc, ascq;
};

// Writes the row of the code, or 1/5/0x20/0 (invalid command) when the
// table has none.
template <size_t N>
void ApplySense(const SenseRow (&table)[N], int code, IUSB_SCSI_PACKET* reply) {
    for (const SenseRow& r : table) {
        if (r.code == code) { SetSense(reply, r.status, r.key, r.asc, r.ascq); return; }
    }
    SetSense(reply, 1, 5, 0x20, 0);
}

// Numbers in replies: big-endian for byte order 0 (what SCSI wants), host
// order otherwise.
inline void PutNum32(uint8_t* b, uint32_t v, int byteOrder) {
    if (byteOrder == 0) iusb::PutBE32(b, v);
    else std::memcpy(b, &v, 4);
}
inline void PutNum16(uint8_t* b, uint16_t v, int byteOrder) {
    if (byteOrder == 0) iusb::PutBE16(b, v);
    else std::memcpy(b, &v, 2);
}
inline uint32_t GetNum32(const uint8_t* b, int byteOrder) {
    if (byteOrder == 0) return iusb::GetBE32(b);
    uint32_t v;
    std::memcpy(&v, b, 4);
    return v;
}
inline uint16_t GetNum16(const uint8_t* b, int byteOrder) {
    if (byteOrder == 0) return iusb::GetBE16(b);
    uint16_t v;
    std::memcpy(&v, b, 2);
    return v;
}

}  // namespace scsireply
