// The XML transport's file packets: a file moves in numbered blocks of up to
// 2048 bytes, each packet posted to "/cgi/tftp_process" and answered by one
// packet. u16 fields are little-endian; every packet ends with a checksum
// byte that makes the sum of all its bytes 0.
//
//   read request   01 00, remote name, 0, "octet", 0, checksum
//   write request  02 00, remote name, 0, "octet", 0, checksum
//   data           03 00, u16 block, 0 to 2048 bytes, checksum
//   ack            04 00, u16 block, checksum
//   error          05 00, u16 code, text, checksum
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace libkiv {

constexpr uint16_t XMLFILE_OP_READ = 1, XMLFILE_OP_WRITE = 2, XMLFILE_OP_DATA = 3, XMLFILE_OP_ACK = 4,
                   XMLFILE_OP_ERROR = 5;
constexpr size_t XMLFILE_BLOCK_SIZE = 2048;
constexpr size_t XMLFILE_HEAD = 4;                                   // opcode, number
constexpr size_t XMLFILE_DATA_MAX = XMLFILE_HEAD + XMLFILE_BLOCK_SIZE + 1;   // 2053
constexpr size_t XMLFILE_ACK_SIZE = XMLFILE_HEAD + 1;                // 5
constexpr unsigned XMLFILE_MAX_BLOCKS = 65535;                       // block numbers never wrap
constexpr int XMLFILE_MAX_REPEATS = 3;                               // a block sent again, at most
constexpr const char* XMLFILE_URI = "/cgi/tftp_process";
constexpr const char* XMLFILE_END_TEXT = "ACK End of transfer";

// A read or write request for remoteName; false for an empty name or one
// too long for a packet.
bool XmlFileBuildRequest(uint16_t opcode, const char* remoteName, std::vector<uint8_t>& out);
// A data packet of block `number` with `length` (at most 2048) bytes.
bool XmlFileBuildData(uint16_t number, const uint8_t* data, size_t length, std::vector<uint8_t>& out);
std::vector<uint8_t> XmlFileBuildAck(uint16_t number);

// One answer packet as read: opcode and number, the bytes between them and
// the checksum byte (data, or an error packet's text), and whether the
// checksum holds. False for fewer than 5 bytes.
struct XmlFilePacket {
    uint16_t opcode = 0;
    uint16_t number = 0;
    const uint8_t* data = nullptr;
    size_t dataLength = 0;
    bool checksumOk = false;
};
bool XmlFileParsePacket(const uint8_t* packet, size_t length, XmlFilePacket* out);

// Fetches remoteName into localPath (a mkstemp file beside it, renamed when
// the transfer is complete). 0; 514 arguments; 538 local file; 533 a read
// error of the Kiv (an error packet, a bad checksum, an unexpected block,
// more than 65,535 blocks); 534 a local write; or the exchange's failure.
int xmlTcpGetFile(int kind, const char* localPath, const char* remoteName);
// Sends localPath as remoteName. 0; 514; 538; 535 a local read; 532 a write
// error of the Kiv or a file of more than 65,535 blocks (refused before
// anything is sent); or the exchange's failure.
int xmlTcpPutFile(int kind, const char* localPath, const char* remoteName);

}  // namespace libkiv
