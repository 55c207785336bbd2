// File transfer over the local service pipe: TFTP-style packets (read and
// write requests, numbered 2048-byte data blocks, acknowledgements) carried
// in type-7 SPCMP frames over one KivClientConnection that stays open for
// the whole transfer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libkiv {

class KivClientConnection;

// Status codes of the file transfers.
enum LibkivFileStatus : int {
    LIBKIV_TFTP_WRITE_FAILED = 532,
    LIBKIV_TFTP_READ_FAILED = 533,
    LIBKIV_TFTP_LOCAL_WRITE_FAILED = 534,
    LIBKIV_TFTP_LOCAL_READ_FAILED = 535,
    LIBKIV_TFTP_WRITE_REQUEST_FAILED = 536,
    LIBKIV_OPEN_FAILED = 538,
    LIBKIV_FTP_GET_FAILED = 553,
    LIBKIV_FTP_PUT_FAILED = 554,
};

constexpr uint16_t TFTP_OP_READ = 1, TFTP_OP_WRITE = 2, TFTP_OP_DATA = 3, TFTP_OP_ACK = 4;
constexpr size_t TFTP_BLOCK_SIZE = 2048;
constexpr size_t TFTP_MAX_PACKET = TFTP_BLOCK_SIZE + 4;     // 2052
constexpr size_t TFTP_MAX_FRAME = TFTP_MAX_PACKET + 5;      // 2057
constexpr int TFTP_ANSWER_TIMEOUT_MS = 6000;
constexpr int TFTP_RETRIES = 6;
constexpr int TFTP_CONNECT_WAIT_MS = 1000;
constexpr int TFTP_RESEND_PAUSE_MS = 300;
constexpr int TFTP_MAX_REPEATS = 3;            // a block repeated more often in a row fails the fetch
constexpr int TFTP_MAX_FINAL_REACKS = 3;       // a repeated last block is acknowledged again this often
constexpr unsigned TFTP_MAX_BLOCKS = 65535;    // block numbers are 16 bits and never wrap
constexpr unsigned TFTP_RESEND_QUEUE = 10;
constexpr unsigned TFTP_MAX_BEHIND = 9;        // an acknowledgement further back fails the send

// Checks a type-7 answer of `received` bytes to a frame with `id`: 523
// (another id), 524 (another type), 525 (5 bytes or fewer), 526 (the packet
// exceeds capacity); 0 with the packet (offset 4 up to the checksum).
int TftpCheckAnswer(const uint8_t* answer, size_t received, uint8_t id, size_t capacity, const uint8_t** packet,
                    size_t* length);
// Opcode and block number of a packet; false when it holds fewer than 4 bytes.
bool TftpPacketHead(const uint8_t* packet, size_t length, uint16_t* opcode, uint16_t* block);

// One packet and its answer (answerLength: capacity in, packet length out).
int tftpSpcmpSerialTransaction(KivClientConnection* connection, const void* packet, unsigned length, void* answer,
                               unsigned* answerLength, uint8_t id, int retries);

// tambSpcmpGetFile and tambSpcmpPutFile (libkiv.h) are slots 17 and 18
// while the pipe is chosen.

// The ids the next fetch and the next send take.
uint8_t tftpNextFetchId();
uint8_t tftpNextSendId();

}  // namespace libkiv
