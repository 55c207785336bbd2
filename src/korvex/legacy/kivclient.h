// Client of the local controller service: every message travels behind a
// 12-byte header (signature, type, data length; little-endian u32 each).
#pragma once

#include <cstdint>
#include <memory>

#include "oscommonpipe.h"

namespace libkiv {

constexpr uint32_t KIVACCESS_SIGNATURE = 0x990815A6u;
constexpr uint32_t KIVACCESS_MSG_CLOSE = 0;
constexpr uint32_t KIVACCESS_MSG_STATUS = 1;
constexpr uint32_t KIVACCESS_MSG_DATA = 2;
constexpr int KIVACCESS_STATUS_RESETTING = -10;
constexpr const char* KIVACCESS_SERVICE_NAME = "KivMessageHandlerService";

#pragma pack(push, 1)
struct KIVACCESS_MSG_HEADER {
    uint32_t signature;
    uint32_t type;
    uint32_t length;
};
#pragma pack(pop)
static_assert(sizeof(KIVACCESS_MSG_HEADER) == 12);

class KivClientConnection {
public:
    KivClientConnection() = default;
    // A connection over a pipe connected already (the tests' and fuzzing's).
    explicit KivClientConnection(std::unique_ptr<OSCommonPipe> pipe) : pipe_(std::move(pipe)) {}
    ~KivClientConnection() { Close(); }
    KivClientConnection(const KivClientConnection&) = delete;
    KivClientConnection& operator=(const KivClientConnection&) = delete;

    // 0 connected; with waitMs 0 the failure of OSCommonPipe::Create; -2 when
    // waitMs passed (one attempt a second); a negative waitMs makes one attempt.
    int Connect(int waitMs);
    // length when sent; the pipe's negative result; 0 when not connected,
    // data is NULL, length is 0 or no memory is available.
    int Write(const char* data, unsigned length);
    // Data bytes read, a status word, a negative pipe result, or 0.
    int Read(char* buffer, unsigned size, int timeoutMs);
    // 0; -1 when not connected. Sends the close message first.
    int Close();

    // Set by Read when a data message did not fit the caller's buffer (Read
    // then answered 0 and left the message unread).
    bool LastMessageTooLarge() const { return tooLarge_; }

private:
    std::unique_ptr<OSCommonPipe> pipe_;
    bool tooLarge_ = false;
};

}  // namespace libkiv
