/*
 * A blocking stream client on a UNIX-domain socket that moves whole messages: Write and Read loop
 * until the requested count is through or the call fails. Create must succeed first unless the
 * constructor was given a descriptor, since both calls refuse a negative one. The object owns its
 * descriptor and closes it on Create, Close and destruction.
 */
#include "oscommonpipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "oscommon.h"
#include "strlib.h"

namespace libkiv {

namespace {
constexpr const char* kTag = "LinuxOSCommonSvc";
constexpr int kMaxEmptyReads = 10;
}  // namespace

OSCommonPipe::~OSCommonPipe() { Close(); }

int OSCommonPipe::Create(const char* name)
{
    if (!name || std::strlen(name) >= sizeof name_) return -3;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (!StrFormatBounded(addr.sun_path, sizeof addr.sun_path, "%s/.%s", OSCOMMON_PIPE_DIR, name)) return -3;
    // Both name checks come before this, so a rejected name leaves the current connection open.
    Close();
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_OSCOMMON, kTag, "%s: Unable to create socket", name);
        fd_ = -1;
        return -1;
    }
    // The address length covers the family and the path without its NUL.
    socklen_t len = static_cast<socklen_t>(std::strlen(addr.sun_path) + sizeof addr.sun_family);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_OSCOMMON, kTag, "Failed to connect to server");
        Close();
        return -1;
    }
    return 0;
}

void OSCommonPipe::Close()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int OSCommonPipe::Write(const char* buffer, unsigned length)
{
    if (fd_ < 0 || !buffer || length == 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_OSCOMMON, kTag,
                           "Invalid parameters passed into Write!, fd = %d, pBuff = %p, length = %u", fd_,
                           static_cast<const void*>(buffer), length);
        return -3;
    }
    unsigned done = 0;
    while (done < length) {
        // send may take only part of the data, so the loop goes on from the first unsent byte.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        ssize_t n = send(fd_, buffer + done, length - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<unsigned>(n);
    }
    return static_cast<int>(length);
}

int OSCommonPipe::Read(char* buffer, unsigned length, unsigned timeoutMs)
{
    if (fd_ < 0 || !buffer || length == 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_OSCOMMON, kTag,
                           "Invalid parameters passed into Read!, fd = %d, pBuff = %p, length = %u, timeout = %u",
                           fd_, static_cast<void*>(buffer), length, timeoutMs);
        return -3;
    }
    uint32_t start = OSCommonGetTickCount();
    unsigned got = 0;
    int empty = 0;
    while (got < length) {
        // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        uint32_t spent = OSCommonGetTickCount() - start;   // wraps like the clock
        // The limit covers the whole message, not each piece, and a timeout of 0 returns -2
        // without reading.
        if (spent >= timeoutMs) return -2;
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(timeoutMs - spent));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        // The check at the top of the loop decides whether the time is really up.
        if (r == 0) continue;
        ssize_t n = recv(fd_, buffer + got, length - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) {
            // The peer closed: nothing more will come.
            if (got == 0 && ++empty > kMaxEmptyReads) return 0;
            // Ten empty reads are tolerated before the first byte and the eleventh returns 0. An
            // end after some bytes is an error, because the message is cut short.
            if (got == 0) continue;
            return -1;
        }
        got += static_cast<unsigned>(n);
    }
    return static_cast<int>(length);
}

}  // namespace libkiv
