/*
 * Opens loopback TCP listening sockets, explains why one could not be opened, and runs an accept
 * loop and a thread per connection on them. A socket from ListenLoopback goes to Acceptor::Run,
 * whose loop accepts connections and hands each to the serve function on a detached thread. The
 * loops and the connection threads share the set of open descriptors, guarded by one mutex, and
 * the stopping flag. For shutdown, StopAccepting comes first and DropConnections second, so that
 * no new connection joins the set while it is being emptied.
 */
#include "listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace kivsimd {

int ListenLoopback(const std::string& host, int port, int backlog, bool allowIpv6, int* boundPort) {
    if (port < 0 || port > 65535) return -1;
    sockaddr_storage ss{};
    socklen_t len;
    auto* a4 = reinterpret_cast<sockaddr_in*>(&ss);
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
    // The address is parsed into the zeroed storage before the family is set; a4, a6 and ss are
    // views of the same bytes, so setting the family through one view also sets ss.ss_family. Host
    // names are not resolved: localhost fails both parses and gives -1.
    if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) == 1) {
        // Loopback only: the simulation never listens on another network.
        if ((ntohl(a4->sin_addr.s_addr) >> 24) != 127) return -1;
        a4->sin_family = AF_INET;
        a4->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof *a4;
    } else if (allowIpv6 && inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr)) return -1;
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof *a6;
    } else {
        return -1;
    }
    int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (ss.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    // The address is read back because port 0 lets the kernel choose; the port in ss is still 0
    // until then. On the failure paths above *boundPort is left as it was.
    socklen_t sl = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &sl);
    *boundPort = ss.ss_family == AF_INET6 ? ntohs(a6->sin6_port) : ntohs(a4->sin_port);
    return fd;
}

std::string ListenFailure(const std::string& host, int port) {
    sockaddr_storage ss{};
    socklen_t len = 0;
    auto* a4 = reinterpret_cast<sockaddr_in*>(&ss);
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
    // Only a loopback address is tried at all.
    if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) == 1) {
        if ((ntohl(a4->sin_addr.s_addr) >> 24) != 127) return " (loopback addresses only)";
        a4->sin_family = AF_INET;
        a4->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof *a4;
    } else if (inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr)) return " (loopback addresses only)";
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof *a6;
    }
    bool inUse = false;
    // Port 0 is not probed, since the kernel picks a free port for it, and len stays 0 for text
    // that is no address.
    int fd = len && port > 0 && port <= 65535 ? socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd >= 0) {
        // Tried as the listeners bind: only a socket holding the port refuses.
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (ss.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        // errno is read straight after the failed bind, before close can change it.
        inUse = bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 && errno == EADDRINUSE;
        close(fd);
    }
    return inUse ? ": port " + std::to_string(port) + " is in use" : " (loopback addresses only)";
}

// A blocked read or write on the connection fails after this many seconds; 0 means no time-out to
// the kernel.
void SetIoTimeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void SetNoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// loops_ has no lock, so calls of Run and StopAccepting must not overlap.
void Acceptor::Run(int listenFd, Serve serve) {
    loops_.emplace_back(listenFd, std::thread([this, listenFd, serve = std::move(serve)] { Loop(listenFd, serve); }));
}

void Acceptor::Loop(int listenFd, const Serve& serve) {
    while (!stopping) {
        pollfd p{listenFd, POLLIN, 0};
        // The 200 ms limit lets the loop look at stopping again without a connection arriving; a
        // plain blocking accept would hold up the join in StopAccepting. An interrupted poll is
        // simply tried again.
        if (poll(&p, 1, 200) <= 0) continue;
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        long conn = ++counter_;
        std::lock_guard<std::mutex> g(mutex_);
        fds_.insert(fd);
        // Connection threads are detached; DropConnections() waits until the
        // last one has left.
        std::thread([this, fd, conn, serve] {
            serve(fd, conn);
            {
                // Closing and erasing happen under one lock. Otherwise the kernel could give the
                // freed number to a new connection, which DropConnections would then shut down by
                // mistake or this erase would remove from the set.
                std::lock_guard<std::mutex> g(mutex_);
                close(fd);
                fds_.erase(fd);
            }
            done_.notify_all();
        }).detach();
    }
}

void Acceptor::StopAccepting() {
    stopping = true;
    for (auto& [fd, thread] : loops_) {
        // The loop is joined before its socket is closed, so it can't poll a descriptor number
        // that has been reused.
        if (thread.joinable()) thread.join();
        if (fd >= 0) close(fd);
    }
}

void Acceptor::DropConnections() {
    std::unique_lock<std::mutex> g(mutex_);
    // shutdown wakes a thread blocked on the socket but leaves the descriptor to that thread,
    // which closes it itself. The wait below releases the mutex, so the threads can get in to
    // erase their entries.
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    done_.wait_for(g, std::chrono::seconds(5), [this] { return fds_.empty(); });
}

}  // namespace kivsimd
