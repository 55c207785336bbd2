// TCP socket with a bounded connect, under the TLS socket of the remote path.
#pragma once

#include <cstdint>

struct TCP_SOCKET_CONTEXT {
    int fd = -1;          // -1 when closed
    uint32_t port = 0;
};

// Resolves the host and connects to the first address that answers within
// the time-out (each address gets the whole time-out). The descriptor is
// blocking again on return. NULL when no address could be connected.
TCP_SOCKET_CONTEXT* SocketConnect(const char* host, uint16_t port, uint32_t timeoutMs);
// Closes the descriptor (the context stays allocated).
void SocketClose(TCP_SOCKET_CONTEXT* socket);
// Closes and frees a context from SocketConnect; NULL is ignored.
void SocketFree(TCP_SOCKET_CONTEXT* socket);
