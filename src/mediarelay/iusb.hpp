// The redirection packet: a 32-byte IUSB header, then the SCSI part. Numbers
// of the header and packet body are little-endian; the command descriptor
// block keeps SCSI's big-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct IUSB_HEADER {
    uint8_t Signature[8];      // "IUSB    "
    uint8_t Reserved1[3];      // copied into the reply
    uint8_t HeaderCheckSum;    // makes the 32 bytes sum to 0
    uint8_t DataPktLen[4];     // u32 LE: bytes after the header
    uint8_t Reserved2[3];      // copied into the reply
    uint8_t Direction;         // 0x80 in replies
    uint8_t Reserved3[12];     // copied into the reply
};

struct SCSI_COMMAND_PACKET {
    uint8_t Cdb[12];
};

struct IUSB_SCSI_PACKET {
    IUSB_HEADER Header;
    uint8_t Reserved[9];
    SCSI_COMMAND_PACKET CommandPkt;
    uint8_t Status;
    uint8_t SenseKey;
    uint8_t SenseCode;
    uint8_t SenseCodeQ;
    uint8_t DataLen[4];        // u32 LE: data bytes that follow
    uint8_t Data[1];           // first data byte; the buffer holds the rest
};

static_assert(sizeof(IUSB_HEADER) == 32);
static_assert(offsetof(IUSB_HEADER, HeaderCheckSum) == 11);
static_assert(offsetof(IUSB_HEADER, DataPktLen) == 12);
static_assert(offsetof(IUSB_HEADER, Direction) == 19);
static_assert(offsetof(IUSB_SCSI_PACKET, CommandPkt) == 41);
static_assert(offsetof(IUSB_SCSI_PACKET, Status) == 53);
static_assert(offsetof(IUSB_SCSI_PACKET, DataLen) == 57);
static_assert(offsetof(IUSB_SCSI_PACKET, Data) == 61);
static_assert(sizeof(IUSB_SCSI_PACKET) == 62);

namespace iusb {

inline constexpr char kSignature[9] = "IUSB    ";
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kPacketHead = 61;              // header + SCSI part before the data
inline constexpr size_t kMaxData = 262144;             // 256 KiB of data per packet
inline constexpr size_t kBufferSize = kMaxData + 62;   // 262,206
inline constexpr size_t kMaxBody = kBufferSize - kHeaderSize;  // 262,174
inline constexpr uint8_t kDirectionReply = 0x80;
inline constexpr uint8_t kOpAuthenticate = 0xF2;
inline constexpr uint8_t kOpAuthAnswer = 0xF1;
inline constexpr size_t kAuthPacketSize = 161;
inline constexpr size_t kTokenOffset = 63;
inline constexpr size_t kTokenSize = 16;
inline constexpr size_t kAuthResultOffset = 62;

inline uint8_t* Bytes(IUSB_SCSI_PACKET* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* Bytes(const IUSB_SCSI_PACKET* p) { return reinterpret_cast<const uint8_t*>(p); }
// The data area of a packet that lives in a buffer of kBufferSize bytes.
inline uint8_t* Data(IUSB_SCSI_PACKET* p) { return Bytes(p) + kPacketHead; }
inline const uint8_t* Data(const IUSB_SCSI_PACKET* p) { return Bytes(p) + kPacketHead; }

inline uint32_t GetLE32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline void PutLE32(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); b[2] = uint8_t(v >> 16); b[3] = uint8_t(v >> 24);
}
inline uint32_t GetBE32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
inline uint16_t GetBE16(const uint8_t* b) { return uint16_t(b[0] << 8 | b[1]); }
inline void PutBE32(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v >> 24); b[1] = uint8_t(v >> 16); b[2] = uint8_t(v >> 8); b[3] = uint8_t(v);
}
inline void PutBE16(uint8_t* b, uint16_t v) { b[0] = uint8_t(v >> 8); b[1] = uint8_t(v); }

inline uint32_t BodyLength(const IUSB_HEADER& h) { return GetLE32(h.DataPktLen); }
inline uint32_t PacketDataLength(const IUSB_SCSI_PACKET* p) { return GetLE32(p->DataLen); }

// The checksum byte that makes the 32 header bytes sum to 0 modulo 256, the
// sum being taken with the checksum byte as 0.
uint8_t HeaderChecksum(const IUSB_HEADER& h);

// Rebuilds a reply header from the request's: copy, direction 0x80, length
// dataLength + 29, checksum.
void BuildReplyHeader(const IUSB_HEADER& request, IUSB_HEADER& reply, uint32_t dataLength);

// The 161-byte authentication packet; false when the token does not fit.
bool BuildAuthPacket(const char* token, uint8_t* out, size_t outSize);

}  // namespace iusb
