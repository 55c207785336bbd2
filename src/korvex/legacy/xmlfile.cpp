// The XML transport's file packets: send and fetch of numbered blocks.
#include "xmlfile.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "localfile.h"
#include "oscommon.h"
#include "oslib.h"
#include "xmltcp.h"

namespace libkiv {

namespace {

// Copies a file to or from the Kiv by posting one small packet at a time and reading one packet
// back, in the manner of TFTP. The build functions lay out requests, data and acknowledgements and
// end them with Seal; Post sends one through xmlTcpExchange and parses the answer. A fetch is
// driven by acknowledgements, each of which brings the next block, while a send posts data and
// waits for the block's number to come back. Both transfers run under the session id that
// xmlTcpSessionId returns, so the login must come first.
constexpr const char* kTag = "LibkivXmlTcpXport";
constexpr size_t kMaxRemoteName = 255;
constexpr size_t kMaxText = 128;   // of an error packet's text, in a trace

// The low byte goes first whatever the host's byte order: 0x0102 is written as 02 01.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The checksum covers what is in the buffer at this moment, so it must be the last thing appended.
// An acknowledgement of block 1 is 04 00 01 00, which sums to 5, and FB brings the sum to 0x100,
// whose low byte is 0.
void Seal(std::vector<uint8_t>& out)
{
    out.push_back(OSCommonGetChecksum(out.data(), static_cast<int>(out.size())));
}

// An error packet's text (or a data packet's first bytes) for a trace:
// printable characters only, up to the first NUL, bounded.
std::string PacketText(const XmlFilePacket& p)
{
    std::string text;
    for (size_t i = 0; i < p.dataLength && text.size() < kMaxText; ++i) {
        // Held as unsigned because std::isprint is undefined for negative values, which a plain
        // char above 0x7F could give.
        unsigned char c = p.data[i];
        if (c == 0) break;
        text.push_back(std::isprint(c) ? static_cast<char>(c) : '.');
    }
    return text;
}

// The peer reports a finished transfer as an error packet with number 0, so the text tells success
// from failure. PacketText gives at most 128 characters, and the end text must lie within them.
bool IsEndOfTransfer(const XmlFilePacket& p)
{
    return p.checksumOk && p.opcode == XMLFILE_OP_ERROR && p.number == 0 &&
           PacketText(p).find(XMLFILE_END_TEXT) != std::string::npos;
}

// Lets a unique_ptr own the stream, so that xmlTcpPutFile closes it on each of its return paths.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f) std::fclose(f);
    }
};

// One packet posted and its answer parsed; the exchange's failure, or 0.
int Post(int kind, const std::vector<uint8_t>& packet, uint8_t* answer, size_t answerMax, XmlFilePacket* parsed)
{
    // Goes in as the room in the answer buffer and comes back as the number of bytes received.
    int size = static_cast<int>(answerMax);
    int rc = xmlTcpExchange(kind, "POST", XMLFILE_URI, xmlTcpSessionId(), packet.data(),
                            static_cast<int>(packet.size()), answer, &size);
    if (rc != 0) return rc;
    *parsed = XmlFilePacket{};
    // The result can be ignored: for an answer under 5 bytes the packet keeps its reset values,
    // and checksumOk = false makes the callers refuse it. The parsed data points into the answer
    // buffer and holds only until the next Post into it.
    XmlFileParsePacket(answer, static_cast<size_t>(size), parsed);
    return 0;
}

}  // namespace

bool XmlFileBuildRequest(uint16_t opcode, const char* remoteName, std::vector<uint8_t>& out)
{
    // Cleared before the checks, so a refused request leaves an empty packet and not the previous
    // one.
    out.clear();
    if (!remoteName || !*remoteName || std::strlen(remoteName) > kMaxRemoteName) return false;
    PutU16(out, opcode);
    out.insert(out.end(), remoteName, remoteName + std::strlen(remoteName));
    out.push_back(0);
    static constexpr char kMode[] = "octet";
    // A request for the name "a" comes to 11 bytes: 2 of opcode, 1 of name, its NUL, 6 of mode and
    // the checksum.
    out.insert(out.end(), kMode, kMode + sizeof kMode);   // with its NUL
    Seal(out);
    return true;
}

bool XmlFileBuildData(uint16_t number, const uint8_t* data, size_t length, std::vector<uint8_t>& out)
{
    out.clear();
    // A null pointer is accepted with length 0, which builds the 5-byte empty block that closes a
    // file whose size is a multiple of 2048.
    if (length > XMLFILE_BLOCK_SIZE || (length && !data)) return false;
    PutU16(out, XMLFILE_OP_DATA);
    PutU16(out, number);
    if (length) out.insert(out.end(), data, data + length);
    Seal(out);
    return true;
}

std::vector<uint8_t> XmlFileBuildAck(uint16_t number)
{
    std::vector<uint8_t> out;
    PutU16(out, XMLFILE_OP_ACK);
    PutU16(out, number);
    Seal(out);
    return out;
}

bool XmlFileParsePacket(const uint8_t* packet, size_t length, XmlFilePacket* out)
{
    // The minimum covers the four header bytes read below and keeps the subtraction for dataLength
    // from wrapping around.
    if (!packet || !out || length < XMLFILE_ACK_SIZE) return false;
    out->opcode = static_cast<uint16_t>(packet[0] | (packet[1] << 8));
    out->number = static_cast<uint16_t>(packet[2] | (packet[3] << 8));
    // No copy is made, so the caller's buffer must outlive the parsed packet.
    out->data = packet + XMLFILE_HEAD;
    out->dataLength = length - XMLFILE_ACK_SIZE;
    unsigned sum = 0;
    // The sum takes in the checksum byte itself, so an intact packet gives a low byte of 0. A
    // mismatch is reported in checksumOk, not by the return value.
    for (size_t i = 0; i < length; ++i) sum += packet[i];
    out->checksumOk = (sum & 0xFF) == 0;
    return true;
}

int xmlTcpGetFile(int kind, const char* localPath, const char* remoteName)
{
    // Starts a new count for xmlTcpFrameSent, which then speaks of this transfer alone.
    xmlTcpMarkRequest();
    if (!localPath || !remoteName) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid parameters");
        return XMLTCP_INVALID_PARAMETER;
    }
    LegacyLocalFile file;
    // Opened before the request goes out, so an unusable local path fails without any traffic.
    if (!file.Open(localPath)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to open local file, errno = %d", errno);
        return XMLTCP_OPEN_FAILED;
    }
    std::vector<uint8_t> request;
    if (!XmlFileBuildRequest(XMLFILE_OP_READ, remoteName, request)) return XMLTCP_INVALID_PARAMETER;
    std::unique_ptr<uint8_t[]> answer(new (std::nothrow) uint8_t[XMLFILE_DATA_MAX]);
    if (!answer) return XMLTCP_GET_BUFFERS;

    XmlFilePacket p;
    if (int rc = Post(kind, request, answer.get(), XMLFILE_DATA_MAX, &p); rc != 0) return rc;
    // The answer to a read request is already block 1; there is no acknowledgement in between.
    if (!p.checksumOk || p.opcode != XMLFILE_OP_DATA || p.number != 1) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP read file request error: opcode = %d, number = %d, %s",
                           p.opcode, p.number, p.checksumOk ? PacketText(p).c_str() : "bad checksum");
        return XMLTCP_TFTP_READ_ERROR;
    }
    if (!file.Write(p.data, p.dataLength)) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Write local file failure");
        return XMLTCP_TFTP_LOCAL_WRITE_ERROR;
    }
    // The number of the last block written, which is also the number to acknowledge next.
    unsigned current = 1;
    int repeats = 0;
    // A length under 2048 marks the last block. A file of 5000 bytes comes as 2048, 2048 and 904,
    // so the third one switches the loop to waiting for the end.
    size_t lastLength = p.dataLength;
    // Every pass sends one acknowledgement: bounded by the block numbers and
    // the repeats allowed of each.
    for (;;) {
        if (int rc = Post(kind, XmlFileBuildAck(static_cast<uint16_t>(current)), answer.get(), XMLFILE_DATA_MAX, &p);
            rc != 0)
            return rc;
        if (!p.checksumOk) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP read block error: bad checksum");
            return XMLTCP_TFTP_READ_ERROR;
        }
        if (lastLength < XMLFILE_BLOCK_SIZE) {
            // The last block came: what follows ends the transfer.
            if (p.opcode == XMLFILE_OP_DATA && p.number == current) {
                // The file is complete by now, so a fourth repeat of the last block ends the loop
                // with success. In the middle of a file the same count is an error.
                if (++repeats > XMLFILE_MAX_REPEATS) break;
                continue;
            }
            if (p.opcode == XMLFILE_OP_DATA) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Received unexpected data block [%d], expected [%d]",
                                   p.number, current);
                return XMLTCP_TFTP_READ_ERROR;
            }
            // This pair counts as an end only after a short block; earlier it would fall to the
            // opcode check below and fail the fetch.
            if (p.opcode == 0 && p.number == 5) break;
        }
        // Tested after a full block too, since the peer may end a file of exactly 4096 bytes with
        // this text instead of an empty block.
        if (IsEndOfTransfer(p)) break;
        if (p.opcode != XMLFILE_OP_DATA) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP read block error, opcode = %d, number = %d, data = %s",
                               p.opcode, p.number, PacketText(p).c_str());
            return XMLTCP_TFTP_READ_ERROR;
        }
        // A repeat of a block already written is acknowledged again but not written again, which
        // would double its bytes in the file.
        if (p.number == current) {
            if (++repeats > XMLFILE_MAX_REPEATS) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP read block error");
                return XMLTCP_TFTP_READ_ERROR;
            }
            continue;
        }
        // current is wider than the 16-bit number field: after block 65535 this compares with
        // 65536, which no packet can carry.
        if (p.number != current + 1) {
            // Also the block after 65,535: the numbers never wrap.
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP read block error");
            return XMLTCP_TFTP_READ_ERROR;
        }
        // An empty block ends a file whose size is a multiple of 2048; it is neither written nor
        // acknowledged.
        if (p.dataLength == 0) break;
        if (!file.Write(p.data, p.dataLength)) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Write local file failure");
            return XMLTCP_TFTP_LOCAL_WRITE_ERROR;
        }
        current = p.number;
        // The limit on repeats applies to one block, so the count starts again with each new one.
        repeats = 0;
        lastLength = p.dataLength;
    }
    // Reached only through the breaks above; the error returns leave the loop without committing a
    // partial file.
    if (!file.Commit()) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Write local file failure");
        return XMLTCP_TFTP_LOCAL_WRITE_ERROR;
    }
    return 0;
}

int xmlTcpPutFile(int kind, const char* localPath, const char* remoteName)
{
    xmlTcpMarkRequest();
    if (!localPath || !remoteName) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid parameters");
        return XMLTCP_INVALID_PARAMETER;
    }
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[XMLFILE_BLOCK_SIZE]);
    std::unique_ptr<uint8_t[]> answer(new (std::nothrow) uint8_t[XMLFILE_DATA_MAX]);
    if (!block || !answer) return XMLTCP_PUT_BUFFERS;
    // Only a regular file is sent (a FIFO or device is refused at once).
    std::unique_ptr<FILE, FileCloser> in(OSOpenUserFileStream(localPath));
    if (!in) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to open local file, errno = %d", errno);
        return XMLTCP_OPEN_FAILED;
    }
    // A file needs size / 2048 + 1 blocks (a multiple of 2048 ends with an
    // empty one); more than the block numbers hold is refused up front.
    struct stat st {};
    // The largest size let through is 134,215,679 bytes: one more is 65535 * 2048, which needs an
    // empty block 65536. If fstat fails the check is skipped, and the one in the loop still bounds
    // the transfer.
    if (fstat(fileno(in.get()), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) / XMLFILE_BLOCK_SIZE + 1 > XMLFILE_MAX_BLOCKS) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "File too large for the block numbers");
        return XMLTCP_TFTP_WRITE_ERROR;
    }
    std::vector<uint8_t> packet;
    if (!XmlFileBuildRequest(XMLFILE_OP_WRITE, remoteName, packet)) return XMLTCP_INVALID_PARAMETER;
    XmlFilePacket p;
    if (int rc = Post(kind, packet, answer.get(), XMLFILE_ACK_SIZE + XMLFILE_BLOCK_SIZE - 1, &p); rc != 0) return rc;
    // An acknowledgement of block 0 accepts the write request; the data starts at block 1.
    if (!p.checksumOk || p.opcode != XMLFILE_OP_ACK || p.number != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP write file request error");
        return XMLTCP_TFTP_WRITE_ERROR;
    }
    for (unsigned number = 1;; ++number) {
        size_t n = std::fread(block.get(), 1, XMLFILE_BLOCK_SIZE, in.get());
        // A short read means end of file or an error. Without this test a read error would go out
        // as a short last block, and the peer would take the cut file for a whole one.
        if (n < XMLFILE_BLOCK_SIZE && std::ferror(in.get())) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Read local file failure");
            return XMLTCP_TFTP_LOCAL_READ_ERROR;
        }
        // Must come before the cast below, which would turn 65536 into block 0.
        if (number > XMLFILE_MAX_BLOCKS) {
            // The file grew while it was sent.
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "File too large for the block numbers");
            return XMLTCP_TFTP_WRITE_ERROR;
        }
        // Cannot refuse here: n is at most 2048 and block is not null.
        XmlFileBuildData(static_cast<uint16_t>(number), block.get(), n, packet);
        // An acknowledgement of the block before asks for this one again, once.
        for (int sends = 0;; ++sends) {
            if (int rc = Post(kind, packet, answer.get(), XMLFILE_DATA_MAX, &p); rc != 0) return rc;
            if (!p.checksumOk || p.opcode != XMLFILE_OP_ACK) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP write block error, opcode = %d, rspNumber = %d",
                                   p.opcode, p.number);
                return XMLTCP_TFTP_WRITE_ERROR;
            }
            if (p.number != static_cast<uint16_t>(number - 1)) break;
            // The first pass has sends = 0 and may repeat; the second has 1 and gives up, so a
            // block is posted at most twice.
            if (sends >= 1) {
                LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "TFTP write block error, opcode = %d, rspNumber = %d",
                                   p.opcode, p.number);
                return XMLTCP_TFTP_WRITE_ERROR;
            }
        }
        // The short block has been answered, so the file is complete. A full block goes round
        // again even at end of file, and the next read of 0 bytes then makes the empty closing
        // block.
        if (n < XMLFILE_BLOCK_SIZE) return 0;
    }
}

}  // namespace libkiv
