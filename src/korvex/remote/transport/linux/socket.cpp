/*
 * Opens TCP connections with a bounded wait and closes them again. A host is resolved to a list of
 * addresses, which are tried in order until one connects; the descriptor is non-blocking only
 * during the connect and is blocking again when handed out. The caller owns the returned context
 * and ends it with SocketFree, which also closes a descriptor still open.
 */
#include "socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include "../tryalloc.h"

#include "tracelog.h"

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

bool SetBlocking(int fd, bool blocking)
{
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Waits until a non-blocking connect has finished; true when it succeeded.
bool WaitConnected(int fd, uint32_t timeoutMs)
{
    // The deadline is fixed once, so a signal does not restart the wait: with 5000 ms and an
    // interruption after 2000, the next poll gets about 3000.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        // A time already past becomes 0, a last look without waiting; a negative value would make
        // poll wait without end.
        int n = poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: wait for connect failed, errno %d\n", TRACE_FILE,
                            __LINE__, errno);
            return false;
        }
        if (n == 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: connect timed out after %u ms\n", TRACE_FILE,
                            __LINE__, timeoutMs);
            return false;
        }
        // A descriptor also turns writable when the connect has failed, so the outcome has to be
        // read from SO_ERROR.
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: connect failed, errno %d\n", TRACE_FILE, __LINE__, err);
            return false;
        }
        return true;
    }
}

}  // namespace

// The timeout applies to each address, not to the whole call: three silent addresses at 5000 ms
// take about 15 seconds. Name resolution is outside it.
TCP_SOCKET_CONTEXT* SocketConnect(const char* host, uint16_t port, uint32_t timeoutMs)
{
    if (!host) {
        TRACE_ASSERT_FAILED();
        return nullptr;
    }
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    // The zeroed family field is AF_UNSPEC, so both IPv4 and IPv6 addresses may come back.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* raw = nullptr;
    int rc = getaddrinfo(host, service, &hints, &raw);
    std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
    if (rc != 0 || !raw) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: cannot resolve host %s: %s\n", TRACE_FILE, __LINE__, host,
                        gai_strerror(rc));
        return nullptr;
    }
    for (addrinfo* a = raw; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: socket failed, errno %d\n", TRACE_FILE, __LINE__, errno);
            continue;
        }
        bool ok = SetBlocking(fd, false);
        if (ok && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            // EINPROGRESS is the normal answer of a non-blocking connect, not a failure; one that
            // succeeds at once skips the wait.
            if (errno == EINPROGRESS) {
                ok = WaitConnected(fd, timeoutMs);
            } else {
                TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: connect failed, errno %d\n", TRACE_FILE, __LINE__,
                                errno);
                std::perror("connect failed");
                ok = false;
            }
        }
        // Requests and replies are small single writes: sent at once, never
        // held back waiting for the acknowledgement of the previous one.
        int one = 1;
        if (ok) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (ok && SetBlocking(fd, true)) {
            // On release the context takes over the descriptor. If memory runs out, control falls
            // to the close below and the next address is tried.
            if (auto ctx = TryMakeUnique<TCP_SOCKET_CONTEXT>(TCP_SOCKET_CONTEXT{fd, port})) return ctx.release();
        }
        close(fd);
    }
    return nullptr;
}

void SocketClose(TCP_SOCKET_CONTEXT* socket)
{
    if (socket && socket->fd != -1) {
        close(socket->fd);
        // The -1 marks the socket as closed, so a second call cannot close a number the system has
        // since given to another file.
        socket->fd = -1;
    }
}

void SocketFree(TCP_SOCKET_CONTEXT* socket)
{
    // Null is accepted: the close skips it and the empty pointer deletes nothing.
    SocketClose(socket);
    std::unique_ptr<TCP_SOCKET_CONTEXT> owned(socket);
}
