/*
 * Exchanges framed messages with a local service over one owned pipe. Connect, or the constructor
 * that takes a pipe, must supply pipe_ first; until then Write and Read answer 0. Write sends
 * header and data as a single block, while Read takes the header first and lets its type decide
 * what follows. Close announces the end and drops the pipe, after which Connect can be used again.
 */
#include "kivclient.h"

#include <cstring>
#include <new>
#include <vector>

#include "oscommon.h"

namespace libkiv {

namespace {

constexpr const char* kTag = "KivAccessApi";
constexpr int kRetryMs = 1000;

void PutHeader(char* out, uint32_t type, uint32_t length)
{
    const uint32_t words[3] = {KIVACCESS_SIGNATURE, type, length};
    // Writes the low byte first whatever the host's byte order: type 2 becomes 02 00 00 00.
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[w * 4 + b] = static_cast<char>((words[w] >> (8 * b)) & 0xFF);
}

uint32_t GetWord(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    // The top byte is widened to unsigned first, because shifting a promoted int by 24 could reach
    // its sign bit.
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

}  // namespace

int KivClientConnection::Connect(int waitMs)
{
    std::unique_ptr<OSCommonPipe> pipe(new (std::nothrow) OSCommonPipe(-1));
    if (!pipe) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_KIVACCESS, kTag, "Failed to allocate memory for client pipe instance!");
        return -1;
    }
    int waited = 0;
    for (;;) {
        int rc = pipe->Create(KIVACCESS_SERVICE_NAME);
        if (rc == 0) {
            pipe_ = std::move(pipe);
            return 0;
        }
        if (waitMs <= 0) return rc;   // a negative wait also makes one attempt
        // With waitMs 2500 the attempts fall at 0, 1000, 2000 and 3000 ms; the fourth failure
        // gives -2.
        if (waited >= waitMs) return -2;
        waited += kRetryMs;
        OSCommonSleep(kRetryMs);
    }
}

int KivClientConnection::Write(const char* data, unsigned length)
{
    // The upper bound keeps length plus the 12 header bytes within an unsigned.
    if (!pipe_ || !data || length == 0 || length > 0xFFFFFFFFu - 12) return 0;
    std::vector<char> msg;
    try {
        msg.resize(12 + static_cast<size_t>(length));
    } catch (...) {
        return 0;
    }
    PutHeader(msg.data(), KIVACCESS_MSG_DATA, length);
    std::memcpy(msg.data() + 12, data, length);
    int n = pipe_->Write(msg.data(), static_cast<unsigned>(msg.size()));
    return n == static_cast<int>(msg.size()) ? static_cast<int>(length) : n;
}

int KivClientConnection::Read(char* buffer, unsigned size, int timeoutMs)
{
    tooLarge_ = false;
    if (!pipe_ || !buffer || size == 0) return 0;
    unsigned wait = timeoutMs < 0 ? 0u : static_cast<unsigned>(timeoutMs);
    char head[12];
    int n = pipe_->Read(head, sizeof head, wait);
    if (n < 0) return n;
    if (n != 12) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_KIVACCESS, kTag, "Invalid kivaccess message from server!, numBytes = %d", n);
        return 0;
    }
    if (GetWord(head) != KIVACCESS_SIGNATURE) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_KIVACCESS, kTag, "Invalid kivacess message signature from server!");
        return 0;
    }
    uint32_t type = GetWord(head + 4);
    if (type == KIVACCESS_MSG_DATA) {
        uint32_t length = GetWord(head + 8);
        if (length > size) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_KIVACCESS, kTag,
                               "kivacess user buffer not large enough to hold message from server!");
            tooLarge_ = true;
            return 0;
        }
        if (length == 0) return 0;
        return pipe_->Read(buffer, length, wait);
    }
    if (type == KIVACCESS_MSG_STATUS) {
        char status[4];
        // A status shares the return value with byte counts: the word 0xFFFFFFF6 comes back as
        // -10, KIVACCESS_STATUS_RESETTING.
        if (pipe_->Read(status, sizeof status, wait) == 4) return static_cast<int>(GetWord(status));
        LIBKIV_TRACE_ERROR(TRACE_COMP_KIVACCESS, kTag, "Failed to read status from server!!");
        return 0;
    }
    // Other types, the close message among them, give the header's size with no body read and
    // buffer untouched.
    return 12;
}

int KivClientConnection::Close()
{
    if (!pipe_) return -1;
    char head[12];
    PutHeader(head, KIVACCESS_MSG_CLOSE, 0);
    pipe_->Write(head, sizeof head);
    pipe_.reset();
    return 0;
}

}  // namespace libkiv
