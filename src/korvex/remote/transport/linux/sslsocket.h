// TLS socket of the remote path over OpenSSL's libssl, which korvex does not
// link: the library is opened at run time and its entry points are bound by
// name into openSslInterface and openSslExtInterface (sslbind.h, shared with
// the legacy path's loader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "socket.h"
#include "sslbind.h"

extern OpenSslInterface openSslInterface;
extern OpenSslExtInterface openSslExtInterface;
extern void* pSslLib;               // library handle, NULL when not loaded
extern OpenSslInterface* pSsl;      // &openSslInterface once every slot is bound

// How the last read or write on a TLS socket ended.
enum SslSocketError : int {
    SSL_SOCKET_OK = 0,
    SSL_SOCKET_TIMED_OUT,   // nothing (more) arrived within the time-out
    SSL_SOCKET_CLOSED,      // the peer closed the connection
    SSL_SOCKET_FAILED,      // a TLS or socket error
};

struct SSL_SOCKET_CONTEXT {
    bio_st* bio = nullptr;
    ssl_ctx_st* ctx = nullptr;
    ssl_st* ssl = nullptr;
    uint16_t port = 0;
    char host[257] = {};
    char headers[512] = {};         // request header block, at most 509 characters
    TCP_SOCKET_CONTEXT* sock = nullptr;
    // Bytes read past the end of a reply head, handed to the next read.
    std::string pending;
    SslSocketError lastError = SSL_SOCKET_OK;
};

constexpr uint32_t SSL_SOCKET_SEND_BUFFER_SIZE = 131072;
constexpr uint32_t SSL_SOCKET_HEAD_READ_TIMEOUT_MS = 5000;
// The handshake and every blocking read or write on the socket are bounded:
// the socket's time-outs are set once per connection, and a read also
// stops at its own deadline.
constexpr uint32_t SSL_SOCKET_IO_TIMEOUT_MS = 5000;

// 1 when bound (or already bound), 0 otherwise.
int LoadSSLLibrary();
// Same with an explicit list of library names (tests use stand-in libraries).
int LoadSSLLibraryFrom(const char* const* names, size_t count);
int UnloadSSLLibrary();

SSL_SOCKET_CONTEXT* SSLSocketConnect(const char* host, uint16_t port, uint32_t timeoutMs);
// Releases the SSL object and context and closes the TCP socket.
void SSLSocketClose(SSL_SOCKET_CONTEXT* socket);
// Closes and frees a context from SSLSocketConnect; NULL is ignored.
void SSLSocketFree(SSL_SOCKET_CONTEXT* socket);

int SSLSocketSetRequestInfo(SSL_SOCKET_CONTEXT* socket, const char* method, const char* uri, const char* version);
int SSLSocketAddRequestHeaders(SSL_SOCKET_CONTEXT* socket, const char* text);
uint32_t SSLSocketWrite(SSL_SOCKET_CONTEXT* socket, const char* body, uint32_t length);
uint32_t SSLSocketRead(SSL_SOCKET_CONTEXT* socket, char* buffer, uint32_t length, uint32_t timeoutMs);
int SSLSocketReadHttpHeaders(SSL_SOCKET_CONTEXT* socket, char* buffer, uint32_t size);

const char* SSLCertErrorStr();
int SSLSocketVerifyCallback(int preverify, x509_store_ctx_st* store);
