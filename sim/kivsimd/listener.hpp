// kivsimd's listening sockets and the connections accepted on them, shared
// by the faces that serve one thread a connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kivsimd {

// A bound, listening TCP socket on HOST:PORT; -1 when HOST is not a loopback
// address (IPv6 only with allowIpv6) or the socket cannot be bound. Port 0
// picks a free port; *boundPort gets the port bound.
int ListenLoopback(const std::string& host, int port, int backlog, bool allowIpv6, int* boundPort);

// Why HOST:PORT could not be listened on, for the message after
// "kivsimd: cannot listen on SPEC": ": port N is in use" when another socket
// holds it, else " (loopback addresses only)".
std::string ListenFailure(const std::string& host, int port);

// Send and receive time-outs on a connection, and replies out at once.
void SetIoTimeouts(int fd, int seconds);
void SetNoDelay(int fd);

// The accept loops of one face and the connections they serve. Each accepted
// connection runs serve(fd, conn) on its own detached thread, conn counting
// the face's connections from 1; its socket is closed after serve returns.
class Acceptor {
public:
    using Serve = std::function<void(int fd, long conn)>;

    // Seen by the faces' serving loops and waits too.
    std::atomic<bool> stopping{false};

    // Starts the accept loop of a listening socket; the socket is the
    // acceptor's from here on.
    void Run(int listenFd, Serve serve);
    // Sets stopping, ends the accept loops and closes their sockets.
    void StopAccepting();
    // Shuts the open connections down and waits, 5 s at the most, until
    // their threads have left.
    void DropConnections();

private:
    void Loop(int listenFd, const Serve& serve);

    std::vector<std::pair<int, std::thread>> loops_;
    std::atomic<long> counter_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    std::set<int> fds_;
};

}  // namespace kivsimd
