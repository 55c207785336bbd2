// The file transfers' readers of controller bytes: the type-7 answer check
// and packet head of the pipe transfer, and the FTP reply reader (fed
// through a socket pair) with the server address taken from the Kiv's base
// address. None reads or hands out a byte beyond what was received.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ftpclient.h"
#include "fuzz_support.h"
#include "spcmp.h"
#include "spcmptftp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace libkiv;
    if (size < 3) return 0;
    uint8_t id = data[0];
    size_t capacity = static_cast<size_t>(data[1]) * 16;
    const uint8_t* body = data + 3;
    size_t n = size - 3;

    std::vector<uint8_t> answer(body, body + n);   // exactly the bytes received
    const uint8_t* packet = nullptr;
    size_t length = 0;
    int rc = TftpCheckAnswer(answer.data(), answer.size(), id, capacity, &packet, &length);
    if (rc == LIBKIV_OK) {
        Require(answer.size() > SPCMP_FRAME_OVERHEAD && answer[3] == id && (answer[0] >> 4) == SPCMP_TYPE_FILE);
        Require(packet == answer.data() + 4 && length == answer.size() - 5 && length <= capacity);
        uint16_t op = 0, block = 0;
        bool head = TftpPacketHead(packet, length, &op, &block);
        Require(head == (length >= 4));
        if (head) Require(op == (packet[0] | (packet[1] << 8)) && block == (packet[2] | (packet[3] << 8)));
    } else {
        Require(rc == LIBKIV_INVALID_MESSAGE_ID || rc == LIBKIV_INVALID_MESSAGE_TYPE || rc == LIBKIV_INVALID_RESPONSE ||
                rc == LIBKIV_BUFFER_TOO_SMALL);
    }

    // The same bytes as an FTP server's replies (what a socket buffer holds).
    if (n <= 64 * 1024) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
            bool written = write(sv[0], body, n) == static_cast<ssize_t>(n);
            close(sv[0]);
            size_t textSize = (data[2] % 64) + 1;
            std::vector<char> text(textSize + 1, 'x');
            text[textSize] = '\0';
            for (int replies = 0; written && replies < 4; ++replies) {
                int code = sockGetReply(sv[1], text.data(), textSize);
                Require(code >= 0);
                Require(std::strlen(text.data()) < textSize);
                if (code == 421) break;
            }
            close(sv[1]);
        }
    }

    // The Kiv's base address, as a text of at most 15 characters.
    char address[16] = {};
    std::memcpy(address, body, std::min<size_t>(n, 15));
    std::string before(address);
    int next = ftpServerFromBase(address, sizeof address);
    Require(address[15] == '\0');
    if (next != 0) Require(before == address);
    return 0;
}
