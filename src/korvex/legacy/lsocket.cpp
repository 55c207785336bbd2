/*
 * Opens an IPv4 TCP connection and moves bytes over it with bounded waits. All methods share fd_,
 * which is -1 while nothing is open; Read and Write then return -1, so Connect has to come first.
 * The socket is non-blocking only while connecting. After that Read limits itself with poll, and
 * Write with a per-call flag and pauses.
 */
#include "lsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "oscommon.h"

namespace libkiv {

namespace {

constexpr const char* kTag = "LinuxSSLSocket";
// Twelve calls have eleven pauses between them, so a stalled peer costs about 11 seconds before
// -2.
constexpr int kMaxWriteCalls = 12;
constexpr int kWritePauseMs = 1000;

bool SetBlocking(int fd, bool blocking)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

CSocket::~CSocket() { CSocket::Close(); }

int CSocket::Connect(const char* host, unsigned port, int timeoutMs)
{
    // Qualified on purpose: CSSLSocket::Connect calls this after creating its context, and a
    // virtual Close would free that context.
    CSocket::Close();
    if (!host || port > 0xFFFF) return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Unable to resolve %s", host);
        if (list) freeaddrinfo(list);
        return -1;
    }
    sockaddr_in addr{};
    std::memcpy(&addr, list->ai_addr, sizeof addr);
    freeaddrinfo(list);
    addr.sin_port = htons(static_cast<uint16_t>(port));

    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) {
        fd_ = -1;
        return -1;
    }
    port_ = port;
    // 2500 becomes 2000, 700 stays 700, and zero or less does not wait.
    int waitMs = timeoutMs >= 1000 ? (timeoutMs / 1000) * 1000 : (timeoutMs > 0 ? timeoutMs : 0);
    bool ok = SetBlocking(fd_, false);
    if (ok && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ok = errno == EINPROGRESS;
        if (ok) {
            pollfd p{fd_, POLLOUT, 0};
            ok = poll(&p, 1, waitMs) == 1 && (p.revents & POLLOUT);
            int err = 0;
            socklen_t len = sizeof err;
            // A refused connection also makes the socket writable; only SO_ERROR tells it from an
            // established one.
            ok = ok && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    if (!ok || !SetBlocking(fd_, true)) {
        CSocket::Close();
        return -1;
    }
    return 0;
}

int CSocket::Read(void* buffer, unsigned length, int timeoutMs)
{
    if (length < 1) return 0;
    if (fd_ < 0 || !buffer) return -1;
    uint32_t start = OSCommonGetTickCount();
    uint32_t wait = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32. A signal restarts the loop but not the wait.
        uint32_t spent = OSCommonGetTickCount() - start;
        pollfd p{fd_, POLLIN, 0};
        // With no time left, poll still picks up data that has already arrived.
        int r = poll(&p, 1, spent >= wait ? 0 : static_cast<int>(wait - spent));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return -2;
        ssize_t n = recv(fd_, buffer, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return -2;
        return static_cast<int>(n);
    }
}

int CSocket::Write(const void* buffer, unsigned length)
{
    if (length < 1) return 0;
    if (fd_ < 0 || !buffer) return -1;
    const char* p = static_cast<const char*>(buffer);
    unsigned done = 0;
    for (int call = 0; call < kMaxWriteCalls; ++call) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and MSG_DONTWAIT
        // makes a full buffer return at once on this blocking socket.
        ssize_t n = send(fd_, p + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        if (n > 0) done += static_cast<unsigned>(n);
        if (done == length) return static_cast<int>(length);
        if (call + 1 < kMaxWriteCalls) OSCommonSleep(kWritePauseMs);
    }
    return -2;
}

int CSocket::Close()
{
    if (fd_ != -1) close(fd_);
    fd_ = -1;
    return 0;
}

}  // namespace libkiv
