// Set and Get System Info Parameters 0xF0: one IPv6 alert destination text
// per destination (the block selector), spread over the set selectors.
#include "ipv6alert.h"

#include <array>
#include <cstring>

#include "ipmicall.h"
#include "system.h"

namespace {

constexpr uint8_t kIpv6DestParam = 0xF0;
// The longest block sent is 18 bytes: 7 + 11 for block 0, or 2 + 16 for a later one.
constexpr size_t kBlockSize = 19;
constexpr size_t kFirstChars = 11;            // characters in block 0
constexpr size_t kNextChars = 16;             // characters in each later block
constexpr size_t kFirstTextOffset = 7;        // block 0: set, destination, encoding, length, 3 counted zeros
constexpr size_t kNextTextOffset = 2;         // later blocks: set, destination
constexpr uint8_t kCountedBytes = 3;          // the length byte counts the three zeros
// This gives 252, so that the text length plus the three counted zeros still fits in the one
// length byte.
constexpr size_t kMaxText = 255 - kCountedBytes;
// Replies: revision, set selector, block selector, then block 0's encoding,
// length and counted bytes.
constexpr uint8_t kFirstReplyLength = 19;
constexpr size_t kReplyLengthByte = 4;
constexpr size_t kFirstReplyText = 8;
// With 16 characters this makes 19 bytes, so later replies fit the array sized for the first one.
constexpr size_t kNextReplyText = 3;
constexpr size_t kTextBufferSize = 256;

using Block = std::array<uint8_t, kBlockSize>;

// Traces one block as it is sent: the two selector bytes, then its 16 data
// bytes.
void TraceBlock(const Block& block)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %x %x\n", TRACE_FILE, __LINE__, block[0], block[1]);
    // All 16 data bytes are traced whatever length is sent; the unused tail is zero because the
    // caller starts from a cleared block.
    for (size_t i = 0; i < 16; ++i) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Byte %x of data: %x\n", TRACE_FILE, __LINE__,
                        static_cast<unsigned>(i + 1), block[2 + i]);
    }
}

// length counts only the bytes filled in, not the whole array. The status is traced inside the
// attempt, so a failure shows up there as well as in the send-status trace.
uint32_t WriteBlock(const TuloTable* tulo, const Block& block, uint8_t length)
{
    HBRIDGEStatus status = TuloSend(
        TULO_SITE, {"HBRIDGESetSystemInfoParameter"}, [&] { TraceBlock(block); },
        [&] {
            HBRIDGEStatus s = tulo->HBRIDGESetSystemInfoParameter(0, kIpv6DestParam, length, block.data(),
                                                                  HBRIDGE_CALL_TIMEOUT);
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: smstatus: %x\n", TRACE_FILE, __LINE__, s);
            return s;
        });
    if (status == HBRIDGE_STATUS_OK) return KIVIPMI_SUCCESS;
    TuloTraceSendStatus(TULO_SITE, "HBRIDGESetSystemInfoParameter", status);
    return KIVIPMI_COMMAND_FAILED;
}

}  // namespace

extern "C" {

// Splits the text over numbered blocks: 30 characters go out as 11, 16 and 3, in writes of 18, 18
// and 5 bytes. A failed write ends the operation, and blocks already sent are not undone.
uint32_t setPetIpv6AlertDest(KivIpmi* t, uint8_t destination, const char* text)
{
    // A text the length byte cannot describe is refused.
    const size_t length = text ? strnlen(text, kMaxText + 1) : 0;
    // The scan above stops at 253 characters, one past the limit, which is enough to refuse a
    // longer text without reading further.
    return IpmiOperation(TULO_SITE, "setPetIpv6AlertDest", t, text && length <= kMaxText,
                         [&](KivIpmiPrivateData* priv) {
                             TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \nsetSysInfoParamType:\n\n",
                                             TRACE_FILE, __LINE__);
                             size_t sent = 0;
                             uint8_t set = 0;
                             // The test comes last so that an empty text still sends block 0, with
                             // a length byte of 3 and no characters.
                             do {
                                 // Cleared on each pass: block 0 relies on this for its encoding
                                 // byte and the three counted zeros, which are not assigned below.
                                 Block block{};
                                 block[0] = set;
                                 block[1] = destination;
                                 size_t offset = kNextTextOffset;
                                 size_t room = kNextChars;
                                 if (set == 0) {
                                     block[3] = static_cast<uint8_t>(length + kCountedBytes);
                                     offset = kFirstTextOffset;
                                     room = kFirstChars;
                                 }
                                 const size_t chunk = length - sent < room ? length - sent : room;
                                 std::memcpy(block.data() + offset, text + sent, chunk);
                                 uint32_t status = WriteBlock(priv->pTulo, block, static_cast<uint8_t>(offset + chunk));
                                 if (status != KIVIPMI_SUCCESS) return status;
                                 sent += chunk;
                                 // The longest text takes 17 blocks, so set stays far below the
                                 // uint8_t limit.
                                 ++set;
                             } while (sent < length);
                             return static_cast<uint32_t>(KIVIPMI_SUCCESS);
                         });
}

// Collects the text in a local buffer and writes text40 only after the reads have succeeded.
// text40 must have room for kIpv6AlertTextSize bytes, as that many are cleared.
uint32_t getPetIpv6AlertDest(KivIpmi* t, uint8_t destination, char* text40)
{
    return IpmiOperation(TULO_SITE, "getPetIpv6AlertDest", t, text40 != nullptr, [&](KivIpmiPrivateData* priv) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \ngetSysInfoParamType3:\n\n", TRACE_FILE, __LINE__);
        std::array<char, kTextBufferSize> buffer{};
        std::array<uint8_t, kFirstReplyLength> reply{};
        uint32_t status = SysInfoRead(priv->pTulo, kIpv6DestParam, 0, destination, kFirstReplyLength, reply.data());
        if (status != KIVIPMI_SUCCESS) return status;
        for (size_t i = 0; i < 10; ++i) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Byte %d: %x\n", TRACE_FILE, __LINE__,
                            static_cast<int>(i + 1), reply[i]);
        }

        const uint8_t counted = reply[kReplyLengthByte];
        size_t have = 0;
        // A count below 3 would wrap the unsigned subtraction; it is taken as an empty text
        // instead, and the operation still succeeds.
        if (counted >= kCountedBytes) {
            // At most 252 characters: the buffer always holds them and a zero.
            size_t remaining = counted - kCountedBytes;
            size_t chunk = remaining < kFirstChars ? remaining : kFirstChars;
            std::memcpy(buffer.data(), reply.data() + kFirstReplyText, chunk);
            have = chunk;
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: bytes to read: %x, remaining: %x\n\n", TRACE_FILE,
                            __LINE__, static_cast<unsigned>(kFirstChars), static_cast<unsigned>(remaining));
            remaining -= chunk;
            chunk = remaining < kNextChars ? remaining : kNextChars;
            // A count of 33 means 30 characters: 11 came with block 0, then reads of 19 and 6
            // bytes bring 16 and 3. With 11 or fewer, no further read is made.
            for (uint8_t set = 1; remaining > 0; ++set) {
                status = SysInfoRead(priv->pTulo, kIpv6DestParam, set, destination,
                                     static_cast<uint8_t>(chunk + kNextReplyText), reply.data());
                if (status != KIVIPMI_SUCCESS) return status;
                std::memcpy(buffer.data() + have, reply.data() + kNextReplyText, chunk);
                have += chunk;
                remaining -= chunk;
                // The chunk must shrink before the next read, whose length is built from it;
                // otherwise the last pass would take more than the counted text and remaining
                // would wrap.
                if (remaining < chunk) chunk = remaining;
            }
        }
        buffer[have] = '\0';
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: String returned: %s\n", TRACE_FILE, __LINE__,
                        buffer.data());
        // Clearing the whole field and then copying at most one byte less keeps the result
        // terminated and zero-padded. A longer text is cut without an error.
        std::memset(text40, 0, kIpv6AlertTextSize);
        const size_t length = strnlen(buffer.data(), kIpv6AlertTextSize - 1);
        std::memcpy(text40, buffer.data(), length);
        return static_cast<uint32_t>(KIVIPMI_SUCCESS);
    });
}

}  // extern "C"
