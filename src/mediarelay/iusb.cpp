/*
 * Builds the bytes that go ahead of the data on the channel: a reply's header, made from its
 * request's, and the packet that carries the session token.
 */
#include "iusb.hpp"

namespace iusb {

uint8_t HeaderChecksum(const IUSB_HEADER& h) {
    const auto* b = reinterpret_cast<const uint8_t*>(&h);
    unsigned sum = 0;
    for (size_t i = 0; i < kHeaderSize; ++i) {
        if (i != offsetof(IUSB_HEADER, HeaderCheckSum)) sum += b[i];
    }
    // A sum of 0x123 gives 0x100 - 0x23 = 0xDD; a sum of 0x200 gives 0x100, which the cast turns
    // into 0.
    return uint8_t(0x100 - (sum & 0xFF));
}

void BuildReplyHeader(const IUSB_HEADER& request, IUSB_HEADER& reply, uint32_t dataLength) {
    if (&reply != &request) std::memcpy(&reply, &request, sizeof reply);
    reply.Direction = kDirectionReply;
    PutLE32(reply.DataPktLen, dataLength + uint32_t(kPacketHead - kHeaderSize));
    reply.HeaderCheckSum = 0;
    reply.HeaderCheckSum = HeaderChecksum(reply);
}

bool BuildAuthPacket(const char* token, uint8_t* out, size_t outSize) {
    if (!token || outSize < kAuthPacketSize) return false;
    // Looks at 17 bytes at most, enough to tell a full 16-byte token from a longer one.
    size_t len = strnlen(token, kTokenSize + 1);
    if (len > kTokenSize) return false;
    std::memset(out, 0, kAuthPacketSize);
    std::memcpy(out, kSignature, 8);
    PutLE32(out + 12, uint32_t(kAuthPacketSize - kHeaderSize));
    out[41] = kOpAuthenticate;
    std::memcpy(out + kTokenOffset, token, len);
    return true;
}

}  // namespace iusb
