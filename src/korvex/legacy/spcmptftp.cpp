// File transfer over the service pipe: a fetch reads a controller file into
// a local one block by block, acknowledging each; a send writes a local file
// block by block, keeping the last ten blocks for resending when the
// controller acknowledges an earlier one.
#include "spcmptftp.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "localfile.h"
#include "kivclient.h"
#include "libkiv.h"
#include "oscommon.h"
#include "oslib.h"
#include "spcmp.h"

namespace libkiv {

namespace {

constexpr const char* kTag = "Unknown";
constexpr size_t kDrainSize = 4096;

// Fetches and sends count separately. One id serves a whole transfer, from the request to the last
// block.
uint8_t g_fetchId = 0;
uint8_t g_sendId = 0;
// Both directions share these two buffers, and each transaction overwrites them. That is why an
// answer is copied to the caller's own buffer before the transaction returns.
uint8_t tftpWriteBuffer[TFTP_MAX_FRAME];
uint8_t tftpWriteRespBuffer[TFTP_MAX_FRAME];

// Low byte first: block 300 is stored as 0x2C 0x01. Standard TFTP sends these fields in network
// order, so ordinary TFTP packet code cannot be reused here.
void PutU16(uint8_t* p, unsigned v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The counter moves on when the transfer ends, whatever its outcome.
struct NextId {
    // A reference, so the destructor moves on the very counter the transfer took its id from, on
    // each way out of the function.
    uint8_t& counter;
    ~NextId() { ++counter; }
};

// unique_ptr does not call its deleter for a null pointer, so fclose is never handed one when the
// open failed.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A read or write request (opcode, the name, 0, "octet", 0) and its answer,
// with 6 retries.
int Request(KivClientConnection& c, uint16_t opcode, const char* name, uint8_t* answer, unsigned* length, uint8_t id)
{
    static constexpr char kMode[] = "octet";
    size_t n = std::strlen(name);
    // The 9 is the opcode (2), the zero after the name (1) and "octet" with its zero (6). The name
    // "a.txt" gives a packet of 14 bytes.
    if (n + 9 > TFTP_MAX_PACKET) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP buffer length [%d] too large, max = %d bytes",
                           static_cast<int>(n + 9), static_cast<int>(TFTP_MAX_PACKET));
        return LIBKIV_UNKNOWN_FAILURE;
    }
    // Clearing the packet supplies the zero that ends the name; nothing below writes it.
    uint8_t packet[TFTP_MAX_PACKET] = {};
    PutU16(packet, opcode);
    std::memcpy(packet + 2, name, n);
    // For "a.txt" the mode starts at offset 8. The sizeof includes the terminating zero of the
    // mode.
    std::memcpy(packet + 3 + n, kMode, sizeof kMode);
    *length = TFTP_MAX_PACKET;
    return tftpSpcmpSerialTransaction(&c, packet, static_cast<unsigned>(n + 9), answer, length, id, TFTP_RETRIES);
}

// In a fetch the acknowledgement is also the request for more: the answer to it is expected to be
// the next data block.
int Ack(KivClientConnection& c, unsigned block, uint8_t* answer, unsigned* length, uint8_t id, int retries)
{
    uint8_t packet[4];
    PutU16(packet, TFTP_OP_ACK);
    PutU16(packet + 2, block);
    *length = TFTP_MAX_PACKET;
    return tftpSpcmpSerialTransaction(&c, packet, sizeof packet, answer, length, id, retries);
}

bool IsData(const uint8_t* packet, unsigned length, uint16_t* block)
{
    uint16_t op = 0;
    // The block number is filled in for any packet of at least four bytes, so it means something
    // only when the result is true.
    return TftpPacketHead(packet, length, &op, block) && op == TFTP_OP_DATA;
}

}  // namespace

int TftpCheckAnswer(const uint8_t* answer, size_t received, uint8_t id, size_t capacity, const uint8_t** packet,
                    size_t* length)
{
    // Bytes that were not received read as zero, so the id and type tests below can run on an
    // answer of any length.
    auto at = [&](size_t i) -> uint8_t { return answer && i < received ? answer[i] : 0; };
    // The id is tested first, so a late answer to an earlier transfer is reported by its id,
    // whatever its type.
    if (at(3) != id) return LIBKIV_INVALID_MESSAGE_ID;
    if ((at(0) >> 4) != SPCMP_TYPE_FILE) return LIBKIV_INVALID_MESSAGE_TYPE;
    // At least one payload byte is required; a bare frame is no valid answer.
    if (received <= SPCMP_FRAME_OVERHEAD) return LIBKIV_INVALID_RESPONSE;
    size_t n = received - SPCMP_FRAME_OVERHEAD;
    if (n > capacity) return LIBKIV_BUFFER_TOO_SMALL;
    // The packet is not copied: the pointer leads into the caller's answer buffer and lives only
    // as long as that does.
    if (packet) *packet = answer + 4;
    if (length) *length = n;
    return LIBKIV_OK;
}

bool TftpPacketHead(const uint8_t* packet, size_t length, uint16_t* opcode, uint16_t* block)
{
    // All four bytes are required even when the caller wants only one of the two fields.
    if (!packet || length < 4) return false;
    if (opcode) *opcode = static_cast<uint16_t>(packet[0] | (packet[1] << 8));
    if (block) *block = static_cast<uint16_t>(packet[2] | (packet[3] << 8));
    return true;
}

uint8_t tftpNextFetchId() { return g_fetchId; }
uint8_t tftpNextSendId() { return g_sendId; }

// Wraps a packet in a frame, sends it and waits for a matching answer, repeating the same frame
// with the same id on failure. On entry answerLength holds the capacity of the answer buffer, on
// success the size of the packet. On failure both are left as they were.
int tftpSpcmpSerialTransaction(KivClientConnection* connection, const void* packet, unsigned length, void* answer,
                               unsigned* answerLength, uint8_t id, int retries)
{
    if (!connection || !packet || !answer || !answerLength || length == 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid parameters");
        return LIBKIV_INVALID_PARAMETER;
    }
    if (length > TFTP_MAX_PACKET) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP buffer length [%d] too large, max = %d bytes",
                           static_cast<int>(length), static_cast<int>(TFTP_MAX_PACKET));
        return LIBKIV_UNKNOWN_FAILURE;
    }
    // A negative count would skip the loop below and return LIBKIV_OK without any answer.
    if (retries < 0) return LIBKIV_UNKNOWN_FAILURE;

    // The length field counts the whole frame: the four head bytes, the packet and the checksum.
    size_t total = length + SPCMP_FRAME_OVERHEAD;
    tftpWriteBuffer[0] = static_cast<uint8_t>(SPCMP_TYPE_FILE << 4);
    tftpWriteBuffer[1] = static_cast<uint8_t>(total & 0xFF);
    tftpWriteBuffer[2] = static_cast<uint8_t>(total >> 8);
    tftpWriteBuffer[3] = id;
    std::memcpy(tftpWriteBuffer + 4, packet, length);
    // Has to come last, as it covers every byte before it, the id and length included.
    tftpWriteBuffer[total - 1] = OSCommonGetChecksum(tftpWriteBuffer, static_cast<int>(total - 1));

    int rc = LIBKIV_OK;
    // The count excludes the first sending: 0 sends once, 6 sends up to seven times. Failed writes
    // use up attempts too.
    for (int attempt = 0; attempt <= retries; ++attempt) {
        int n = connection->Write(reinterpret_cast<const char*>(tftpWriteBuffer), static_cast<unsigned>(total));
        if (n != static_cast<int>(total)) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to write to TAMB, rc = %d", n);
            // The code is only remembered here. A later attempt may still succeed; otherwise the
            // code of the last attempt is returned.
            rc = n == KIVACCESS_STATUS_RESETTING ? LIBKIV_CONTROLLER_RESETTING : LIBKIV_WRITE_FAILED;
            continue;
        }
        // Clears the previous answer, so the id and type shown in the traces below cannot be
        // leftovers when the new answer is short.
        std::memset(tftpWriteRespBuffer, 0, sizeof tftpWriteRespBuffer);
        int r = connection->Read(reinterpret_cast<char*>(tftpWriteRespBuffer), sizeof tftpWriteRespBuffer,
                                 TFTP_ANSWER_TIMEOUT_MS);
        if (r < 1 || static_cast<size_t>(r) > sizeof tftpWriteRespBuffer) {
            // A timeout is kept apart from other read failures and is not traced, because
            // tftpReadTransfer treats it as a normal end after the last block.
            if (r == -2) {
                rc = LIBKIV_TIMEOUT;
                continue;
            }
            if (r == KIVACCESS_STATUS_RESETTING) {
                rc = LIBKIV_CONTROLLER_RESETTING;
                continue;
            }
            // An answer too large for the frame buffer stays unread in the
            // pipe: nothing after it could be read in step.
            if (connection->LastMessageTooLarge()) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "User buffer too small [%d]", static_cast<int>(*answerLength));
                return LIBKIV_BUFFER_TOO_SMALL;
            }
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to read from TAMB, rc = %d", r);
            rc = LIBKIV_READ_FAILED;
            continue;
        }
        const uint8_t* data = nullptr;
        size_t count = 0;
        rc = TftpCheckAnswer(tftpWriteRespBuffer, static_cast<size_t>(r), id, TFTP_MAX_FRAME, &data, &count);
        // The continue statements in here belong to the for loop: a wrong id, type or size costs
        // one attempt and the frame is written again.
        switch (rc) {
            case LIBKIV_OK: break;
            case LIBKIV_INVALID_MESSAGE_ID:
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid message ID, got %d, expected %d",
                                   tftpWriteRespBuffer[3], id);
                continue;
            case LIBKIV_INVALID_MESSAGE_TYPE:
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid message type, got 0x%02x, expected 0x%02x",
                                   tftpWriteRespBuffer[0], SPCMP_TYPE_FILE << 4);
                continue;
            default:
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Invalid response message received from TAMB");
                continue;
        }
        // TftpCheckAnswer was given the roomy frame limit; this is the caller's real capacity. It
        // must be tested before the copy, and it ends the transaction without a retry.
        if (count > *answerLength) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "User buffer too small [%d]", static_cast<int>(*answerLength));
            return LIBKIV_BUFFER_TOO_SMALL;
        }
        std::memcpy(answer, data, count);
        *answerLength = static_cast<unsigned>(count);
        return LIBKIV_OK;
    }
    // Reached only when every attempt failed, with the reason of the last one.
    return rc;
}

// ---- fetch -------------------------------------------------------------------------

namespace {

// lastLength: the data length of block 1.
int tftpReadFileRequest(KivClientConnection& c, const char* remoteName, LegacyLocalFile& file, int* total, uint8_t id,
                        size_t* lastLength)
{
    uint8_t answer[TFTP_MAX_PACKET];
    unsigned length = 0;
    int rc = Request(c, TFTP_OP_READ, remoteName, answer, &length, id);
    if (rc != LIBKIV_OK) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to initiate read transfer");
        return rc;
    }
    uint16_t block = 0;
    // The controller answers a read request with block 1 itself, not with an acknowledgement, so
    // the first data arrives here and not in tftpReadTransfer.
    if (!IsData(answer, length, &block) || block != 1) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP read file request error");
        return LIBKIV_TFTP_READ_FAILED;
    }
    // IsData has made sure of at least four bytes, so "length - 4" cannot wrap. It is 0 when the
    // block carries no data.
    if (!file.Write(answer + 4, length - 4)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Write local file failure");
        return LIBKIV_TFTP_LOCAL_WRITE_FAILED;
    }
    *total += static_cast<int>(length - 4);
    *lastLength = length - 4;
    return LIBKIV_OK;
}

// Acknowledges the current block and takes the next one from the answer until a short block ends
// the file. With two full blocks and 10 bytes more, blocks 1 and 2 keep the loop going, and block
// 3 makes the next acknowledgement the final one.
int tftpReadTransfer(KivClientConnection& c, LegacyLocalFile& file, int* total, uint8_t id, size_t lastLength)
{
    unsigned current = 1;
    int repeats = 0, reacks = 0;
    uint8_t answer[TFTP_MAX_PACKET];
    for (;;) {
        // A block of exactly TFTP_BLOCK_SIZE is never the last, so a file of whole blocks needs a
        // shorter one, possibly empty, to end the fetch.
        bool final = lastLength < TFTP_BLOCK_SIZE;
        unsigned length = 0;
        // Silence is the expected reply to the final acknowledgement, so it is sent without
        // retries; otherwise each fetch would sit through all the timeouts.
        int rc = Ack(c, current, answer, &length, id, final ? 0 : TFTP_RETRIES);
        // A timeout passes this line because its meaning depends on the state: success after the
        // final block, LIBKIV_TFTP_READ_FAILED in the middle of the file.
        if (rc != LIBKIV_OK && rc != LIBKIV_TIMEOUT) return rc;
        uint16_t block = 0;
        bool data = rc == LIBKIV_OK && IsData(answer, length, &block);
        if (final) {
            if (!data) return LIBKIV_OK;   // no answer, or no more data: done
            if (block != current) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Received unexpected data block [%d], expected [%d]",
                                   block, static_cast<int>(current));
                return LIBKIV_TFTP_READ_FAILED;
            }
            // The controller repeated its last block: acknowledged again a
            // few times, then the fetch is complete.
            if (++reacks > TFTP_MAX_FINAL_REACKS) return LIBKIV_OK;
            continue;
        }
        if (!data) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP read block error");
            return LIBKIV_TFTP_READ_FAILED;
        }
        // A repeat of the block already stored. It must not be written again, only acknowledged
        // again, which the next round does.
        if (block == current) {
            if (++repeats > TFTP_MAX_REPEATS) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP read block error");
                return LIBKIV_TFTP_READ_FAILED;
            }
            continue;
        }
        // Block numbers never wrap: after block 65535 nothing more is taken.
        if (current >= TFTP_MAX_BLOCKS || block != current + 1) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP read block error");
            return LIBKIV_TFTP_READ_FAILED;
        }
        if (!file.Write(answer + 4, length - 4)) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Write local file failure");
            return LIBKIV_TFTP_LOCAL_WRITE_FAILED;
        }
        current = block;
        // The limit applies to repeats of one block, not to the whole transfer, so progress resets
        // it.
        repeats = 0;
        // Carried into the next round, where it decides whether the coming acknowledgement is the
        // final one.
        lastLength = length - 4;
        *total += static_cast<int>(lastLength);
    }
}

}  // namespace

int tambSpcmpGetFile(int /*kind*/, const char* localPath, const char* remoteName)
{
    if (!localPath || !remoteName) return LIBKIV_INVALID_PARAMETER;
    // From here on each outcome uses up an id, including a local file that cannot be opened.
    NextId next{g_fetchId};
    uint8_t id = g_fetchId;
    LegacyLocalFile file;
    // Opened before the connection, so an unusable local path fails without contacting the
    // controller.
    if (!file.Open(localPath)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "vrlGetFile: open() returned errno = %d", errno);
        return LIBKIV_OPEN_FAILED;
    }
    KivClientConnection c;
    if (c.Connect(TFTP_CONNECT_WAIT_MS) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to connect to TAMB");
        return LIBKIV_CONNECT_FAILED;
    }
    int total = 0;
    size_t lastLength = 0;
    int rc = tftpReadFileRequest(c, remoteName, file, &total, id, &lastLength);
    if (rc == LIBKIV_OK) {
        rc = tftpReadTransfer(c, file, &total, id, lastLength);
        if (rc != LIBKIV_OK) LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to complete read transfer");
    }
    c.Close();
    // Commit is reached only after the whole file has arrived. After any failure the local file is
    // left uncommitted.
    if (rc == LIBKIV_OK && !file.Commit()) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Write local file failure");
        rc = LIBKIV_TFTP_LOCAL_WRITE_FAILED;
    }
    return rc;
}

// ---- send ----------------------------------------------------------------------------

namespace {

// One sent block, kept in case the controller asks for it again. Block number 0 marks an unused
// place, since data blocks count from 1.
struct ResendEntry {
    uint32_t block;
    uint32_t length;
    uint8_t data[TFTP_BLOCK_SIZE];
};

int tftpWriteFileRequest(KivClientConnection& c, const char* remoteName, uint8_t id)
{
    uint8_t answer[TFTP_MAX_PACKET];
    unsigned length = 0;
    int rc = Request(c, TFTP_OP_WRITE, remoteName, answer, &length, id);
    if (rc != LIBKIV_OK) return rc;
    uint16_t op = 0, block = 0;
    // A write request is accepted with an acknowledgement of block 0; only then may block 1 be
    // sent.
    if (!TftpPacketHead(answer, length, &op, &block) || op != TFTP_OP_ACK || block != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP write file request error");
        return LIBKIV_TFTP_WRITE_FAILED;
    }
    return LIBKIV_OK;
}

int tftpWriteTransfer(KivClientConnection& c, FILE* file, int* total, uint8_t id)
{
    // The queue goes on the heap, and the non-throwing new turns a lack of memory into a return
    // code.
    std::unique_ptr<std::array<ResendEntry, TFTP_RESEND_QUEUE>> queue(
        new (std::nothrow) std::array<ResendEntry, TFTP_RESEND_QUEUE>);
    if (!queue) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Failed to allocate resend queue!");
        return LIBKIV_TFTP_WRITE_FAILED;
    }
    // The new array is not initialised. Without this, a leftover number could match the block
    // being looked for and send garbage.
    for (auto& e : *queue) e.block = 0;
    // next is the block to send now, highest the last one read from the file, slot the place to
    // fill next. While next is above highest the file is read; otherwise the block comes from the
    // queue.
    unsigned next = 1, highest = 0, slot = 0;
    uint8_t packet[TFTP_MAX_PACKET], answer[TFTP_MAX_PACKET];
    for (;;) {
        const ResendEntry* entry = nullptr;
        bool resent = false;
        if (next > highest) {
            if (next > TFTP_MAX_BLOCKS) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "File too large for a transfer");
                return LIBKIV_TFTP_WRITE_FAILED;
            }
            // The oldest entry is overwritten: with ten places, block 11 takes the place of block
            // 1, which can then no longer be resent.
            ResendEntry& e = (*queue)[slot];
            size_t n = std::fread(e.data, 1, TFTP_BLOCK_SIZE, file);
            // A short count from fread can mean the end or an error, so the error is ruled out
            // before the count is used.
            if (std::ferror(file)) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Read local file failure");
                return LIBKIV_TFTP_LOCAL_READ_FAILED;
            }
            // No empty closing block is sent. An empty local file ends here as well, after the
            // write request alone.
            if (n == 0) return LIBKIV_OK;   // the end of a file of whole blocks
            e.block = next;
            e.length = static_cast<uint32_t>(n);
            slot = (slot + 1) % TFTP_RESEND_QUEUE;
            highest = next;
            entry = &e;
        } else {
            // next is at least 1, so unused places, numbered 0, are never picked.
            for (const auto& e : *queue)
                if (e.block == next) entry = &e;
            if (!entry) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag,
                                   "Failed to find block to send in resend queue, block = %d", static_cast<int>(next));
                return LIBKIV_TFTP_WRITE_FAILED;
            }
            resent = true;
            OSCommonSleep(TFTP_RESEND_PAUSE_MS);
        }
        PutU16(packet, TFTP_OP_DATA);
        PutU16(packet + 2, entry->block);
        std::memcpy(packet + 4, entry->data, entry->length);
        // Must be set again for each block, because the transaction replaces the capacity with the
        // size of the last answer.
        unsigned length = sizeof answer;
        int rc = tftpSpcmpSerialTransaction(&c, packet, entry->length + 4, answer, &length, id, TFTP_RETRIES);
        if (rc != LIBKIV_OK) return rc;
        uint16_t op = 0, acked = 0;
        if (!TftpPacketHead(answer, length, &op, &acked) || op != TFTP_OP_ACK) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP write block error, opcode = %d, rspNumber = %d", op,
                               acked);
            return LIBKIV_TFTP_WRITE_FAILED;
        }
        // An acknowledgement of this block or a later one counts it as delivered, but next still
        // moves on by one only.
        if (acked >= next) {
            *total += static_cast<int>(entry->length);
            ++next;
            if (entry->length < TFTP_BLOCK_SIZE) return LIBKIV_OK;
            if (resent) {
                // Late acknowledgements of the first sending are dropped.
                std::vector<char> drain(kDrainSize);
                // The result is ignored, as having nothing to read is fine. A late acknowledgement
                // carries the same id, so if left in the pipe it would be taken as the answer to
                // the next block.
                c.Read(drain.data(), static_cast<unsigned>(drain.size()), TFTP_ANSWER_TIMEOUT_MS);
            }
            continue;
        }
        // acked is below next here, so the subtraction cannot wrap.
        if (next - acked > TFTP_MAX_BEHIND) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "TFTP write block error, opcode = %d, rspNumber = %d", op,
                               acked);
            return LIBKIV_TFTP_WRITE_FAILED;
        }
        // Steps back to the block after the one acknowledged. If block 7 is answered with 4, and
        // TFTP_MAX_BEHIND allows a gap of 3, blocks 5, 6 and 7 are sent from the queue and the
        // file is read again from block 8.
        next = acked + 1u;
    }
}

}  // namespace

int tambSpcmpPutFile(int /*kind*/, const char* localPath, const char* remoteName)
{
    if (!localPath || !remoteName) return LIBKIV_INVALID_PARAMETER;
    // Taken before the file is opened, so an attempt that fails locally uses up an id too.
    NextId next{g_sendId};
    uint8_t id = g_sendId;
    // Only a regular file is sent (a FIFO or device is refused at once).
    File file(OSOpenUserFileStream(localPath));
    if (!file) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "tambPutFile: open() returned error, errno = %d", errno);
        return LIBKIV_OPEN_FAILED;
    }
    // More blocks than a block number can count are refused before anything is sent.
    struct stat st {};
    // A failed fstat only skips this early test; tftpWriteTransfer still stops at TFTP_MAX_BLOCKS.
    // The product is formed in unsigned long long so that it cannot overflow, and a file of
    // exactly that size is allowed.
    if (fstat(fileno(file.get()), &st) == 0 &&
        static_cast<unsigned long long>(st.st_size) > static_cast<unsigned long long>(TFTP_MAX_BLOCKS) * TFTP_BLOCK_SIZE) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "File too large for a transfer");
        return LIBKIV_TFTP_WRITE_FAILED;
    }
    KivClientConnection c;
    if (c.Connect(TFTP_CONNECT_WAIT_MS) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to connect to TAMB");
        return LIBKIV_CONNECT_FAILED;
    }
    int rc = tftpWriteFileRequest(c, remoteName, id);
    if (rc != LIBKIV_OK) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to initiate write transfer");
        // The request's own error is replaced by this one code, whereas errors during the transfer
        // below are passed on unchanged.
        rc = LIBKIV_TFTP_WRITE_REQUEST_FAILED;
    } else {
        int total = 0;
        rc = tftpWriteTransfer(c, file.get(), &total, id);
        if (rc != LIBKIV_OK) LIBKIV_TRACE_ERROR(TRACE_COMP_UNKNOWN, kTag, "Unable to complete write transfer");
    }
    c.Close();
    return rc;
}

}  // namespace libkiv
