/*
 * Carries HTTP requests and replies over TLS, on a TCP descriptor from SocketConnect, with OpenSSL
 * entry points bound at run time. The library must stay loaded until the last connection is
 * closed, because closing does nothing once pSsl is null. SSLSocketSetRequestInfo and then
 * SSLSocketAddRequestHeaders collect the request head in the context, and SSLSocketWrite sends it
 * together with the body. Replies are read head first; body bytes that arrive with the head wait
 * in pending, which later reads drain before the socket. lastError tells why a read or write fell
 * short.
 */
#include "sslsocket.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "../tryalloc.h"
#include "../xmlhttp.h"
#include "opensslconst.h"
#include "strlib.h"
#include "tracelog.h"

// The binding is shared by the whole process. pSsl is set only after OpenSslBind has succeeded, so
// a non-null pSsl means that the tables can be called.
OpenSslInterface openSslInterface;
OpenSslExtInterface openSslExtInterface;
void* pSslLib = nullptr;
OpenSslInterface* pSsl = nullptr;

namespace {

// Certificate failure record, process-wide.
bool g_certFailed = false;
// Code of the last failure, for X509_verify_cert_error_string; it has a meaning only while
// g_certFailed is set.
long g_certErrorCode = 0;

// Tells an address literal from a DNS name, because RequireHostMatch checks the two against
// different entries of a certificate.
bool IsIpAddress(const char* host)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two results; the parsed bytes
    // themselves are not used.
    unsigned char buf[16];
    return inet_pton(AF_INET, host, buf) == 1 || inet_pton(AF_INET6, host, buf) == 1;
}

// Set once per connection: every blocking read and write is bounded by it.
void SetSocketTimeouts(int fd, uint32_t ms)
{
    // Whole seconds, then the rest in microseconds: 1500 ms gives 1 s and 500000 us.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The trust file: OpenSSL's environment override (SSL_CERT_FILE) when set,
// else the library's default certificate file.
const char* TrustFile()
{
    const char* envName = openSslExtInterface.X509_get_default_cert_file_env();
    const char* file = envName ? std::getenv(envName) : nullptr;
    // A variable that is set but empty counts as unset.
    return (file && *file) ? file : pSsl->X509_get_default_cert_file();
}

void TraceErrorQueue()
{
    // Each ERR_get_error call removes the oldest entry from the thread's error queue, so what is
    // traced here does not turn up again with a later failure. At most 16 entries are taken per
    // call.
    for (int i = 0; i < 16; ++i) {
        unsigned long e = pSsl->ERR_get_error();
        if (e == 0) break;
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: SSL error code 0x%lx\n", TRACE_FILE, __LINE__, e);
    }
}

// Asks for the peer's certificate to match the host we connect to.
bool RequireHostMatch(ssl_st* ssl, const char* host)
{
    X509_VERIFY_PARAM_st* param = openSslExtInterface.SSL_get0_param(ssl);
    if (!param) return false;
    // With this flag a wildcard must stand for a whole label: a pattern like *.domain can match,
    // w*.domain cannot.
    openSslExtInterface.X509_VERIFY_PARAM_set_hostflags(param, OSSL_X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is compared with the certificate's IP entries and returns before the server name
    // is set, because SNI carries DNS names only.
    if (IsIpAddress(host)) return openSslExtInterface.X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
    // A length of 0 makes OpenSSL take the name up to its NUL.
    if (openSslExtInterface.X509_VERIFY_PARAM_set1_host(param, host, 0) != 1) return false;
    openSslExtInterface.SSL_ctrl(ssl, OSSL_SSL_CTRL_SET_TLSEXT_HOSTNAME, OSSL_TLSEXT_NAMETYPE_host_name,
                                 const_cast<char*>(host));
    return true;
}

using ReadClock = std::chrono::steady_clock;

// Turns a duration into one fixed end time, so that several short reads share a single budget
// instead of each starting afresh. 0 stands for the default of 5000 ms. The steady clock does not
// jump when the system time is changed.
ReadClock::time_point ReadDeadline(uint32_t timeoutMs)
{
    return ReadClock::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : SSL_SOCKET_IO_TIMEOUT_MS);
}

// Moves up to `room` bytes held from an earlier read into `out`.
uint32_t TakePending(SSL_SOCKET_CONTEXT* socket, char* out, uint32_t room)
{
    // Bounded by both sides: with 10 bytes pending and room for 4, the first 4 go out and 6 stay
    // for the next call.
    size_t n = std::min<size_t>(room, socket->pending.size());
    std::memcpy(out, socket->pending.data(), n);
    socket->pending.erase(0, n);
    return static_cast<uint32_t>(n);
}

// One SSL_read of at most `room` bytes. Each blocking wait is bounded by the
// socket's receive time-out (set once per connection); a wait that is cut
// short (a signal) is repeated until the deadline. 0 with lastError set when
// nothing could be read.
uint32_t ReadSome(SSL_SOCKET_CONTEXT* socket, char* at, uint32_t room, ReadClock::time_point deadline)
{
    for (;;) {
        int n = pSsl->SSL_read(socket->ssl, at, static_cast<int>(room));
        // Must directly follow the SSL_read it explains, since it also consults the thread's error
        // queue; errno is read below for the same call.
        int err = pSsl->SSL_get_error(socket->ssl, n);
        if (err == OSSL_SSL_ERROR_NONE && n > 0) return static_cast<uint32_t>(n);
        if (err == OSSL_SSL_ERROR_WANT_READ || err == OSSL_SSL_ERROR_WANT_WRITE ||
            (err == OSSL_SSL_ERROR_SYSCALL && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) {
            // The deadline is looked at only between calls, so a call begun just before it may
            // still wait out the socket's own time-out.
            if (ReadClock::now() < deadline) continue;
            socket->lastError = SSL_SOCKET_TIMED_OUT;
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: read timed out\n", TRACE_FILE, __LINE__);
        } else if (err == OSSL_SSL_ERROR_ZERO_RETURN) {
            socket->lastError = SSL_SOCKET_CLOSED;
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: peer closed the session\n", TRACE_FILE, __LINE__);
        } else if (err == OSSL_SSL_ERROR_SYSCALL && n == 0) {
            // End of the TCP stream without a TLS close message; callers see the same state as
            // after an orderly close.
            socket->lastError = SSL_SOCKET_CLOSED;
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: peer closed the connection\n", TRACE_FILE, __LINE__);
        } else {
            socket->lastError = SSL_SOCKET_FAILED;
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: SSL_read failed, error %d\n", TRACE_FILE, __LINE__,
                            err);
            TraceErrorQueue();
        }
        return 0;
    }
}

}  // namespace

int LoadSSLLibraryFrom(const char* const* names, size_t count)
{
    // A repeated call binds nothing again and ignores its list; it only reports the state the
    // first one left.
    if (pSslLib) return pSsl ? 1 : 0;
    // Stops at the first name that opens, so the order of the list is the order of preference.
    for (size_t i = 0; i < count && !pSslLib; ++i) pSslLib = dlopen(names[i], RTLD_NOW);
    if (!pSslLib) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Failed to load SSL library: libssl.so\n", TRACE_FILE,
                        __LINE__);
        return 0;
    }
    // When binding fails the handle is closed and cleared, so a later call can start over, perhaps
    // with another list.
    if (!OpenSslBind<openSslExtInterface>(pSslLib, openSslInterface)) {
        dlclose(pSslLib);
        pSslLib = nullptr;
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Failed to load SSL Library interface\n", TRACE_FILE,
                        __LINE__);
        return 0;
    }
    pSsl = &openSslInterface;
    pSsl->SSL_library_init();
    pSsl->SSL_load_error_strings();
    return 1;
}

int LoadSSLLibrary() { return LoadSSLLibraryFrom(kOpenSslRemoteLibraryNames, kOpenSslRemoteLibraryNameCount); }

int UnloadSSLLibrary()
{
    // The pointers are cleared with the handle, because the bound functions live in the library
    // being closed. Connections have to be closed before this.
    if (pSslLib) dlclose(pSslLib);
    pSslLib = nullptr;
    pSsl = nullptr;
    return 1;
}

// Builds the connection in layers: TCP, SSL context, SSL object, a BIO around the descriptor, then
// the handshake. The caller owns the result and returns it through SSLSocketFree; null stands for
// every kind of failure.
SSL_SOCKET_CONTEXT* SSLSocketConnect(const char* host, uint16_t port, uint32_t timeoutMs)
{
    if (!host) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid IP Address\n", TRACE_FILE, __LINE__);
        return nullptr;
    }
    // 256 characters and a NUL fill the host array of the context exactly.
    if (std::strlen(host) > 256 || !pSsl) return nullptr;
    pSsl->SSL_library_init();
    TCP_SOCKET_CONTEXT* tcp = SocketConnect(host, port, timeoutMs);
    if (!tcp) return nullptr;

    ssl_ctx_st* ctx = pSsl->SSL_CTX_new(pSsl->SSLv23_client_method());
    ssl_st* ssl = nullptr;
    // Undoes whatever exists so far. ssl and ctx are captured by reference and are null until
    // created, so this can be called at any step between the TCP connect and the hand-over to
    // sock.
    auto fail = [&](const char* why) -> SSL_SOCKET_CONTEXT* {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s\n", TRACE_FILE, __LINE__, why);
        TraceErrorQueue();
        if (ssl) pSsl->SSL_free(ssl);   // frees the BIO too
        if (ctx) pSsl->SSL_CTX_free(ctx);
        SocketFree(tcp);
        return nullptr;
    };
    if (!ctx) return fail("SSL_CTX_new failed");
    if (openSslExtInterface.SSL_CTX_ctrl(ctx, OSSL_SSL_CTRL_SET_MIN_PROTO_VERSION, OSSL_TLS1_2_VERSION, nullptr) != 1)
        return fail("cannot require TLS 1.2");
    const char* trust = TrustFile();
    // A trust file that cannot be loaded does not end the connect here; with verification on, the
    // handshake then has no trusted issuer from it to accept the peer's chain.
    if (pSsl->SSL_CTX_load_verify_locations(ctx, trust, nullptr) != 1) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: cannot load trust file %s\n", TRACE_FILE, __LINE__,
                        trust ? trust : "(none)");
        TraceErrorQueue();
    }
    // A first argument other than 0 only reads the setting. Mode 0, the initial value, demands a
    // verified certificate; any other value also skips RequireHostMatch below.
    bool verify = sslCertificateConfig(1, 0) == 0;
    if (verify) pSsl->SSL_CTX_set_verify(ctx, OSSL_SSL_VERIFY_PEER, SSLSocketVerifyCallback);
    else pSsl->SSL_CTX_set_verify(ctx, OSSL_SSL_VERIFY_NONE, nullptr);
    pSsl->SSL_CTX_set_verify_depth(ctx, 10);

    ssl = pSsl->SSL_new(ctx);
    if (!ssl) return fail("SSL_new failed");
    if (verify && !RequireHostMatch(ssl, host)) return fail("cannot set the host name check");
    // OSSL_BIO_NOCLOSE leaves the descriptor to the TCP context. Otherwise SSL_free and SocketFree
    // would both close it.
    bio_st* bio = pSsl->BIO_new_socket(tcp->fd, OSSL_BIO_NOCLOSE);
    if (!bio) return fail("BIO_new_socket failed");
    // Hands the BIO to the SSL object, for reading and writing alike; from here SSL_free releases
    // it, and sock->bio is only a borrowed pointer.
    pSsl->SSL_set_bio(ssl, bio, bio);
    // Comes before the handshake so that the waits inside SSL_connect are bounded too.
    SetSocketTimeouts(tcp->fd, SSL_SOCKET_IO_TIMEOUT_MS);
    if (pSsl->SSL_connect(ssl) < 1) return fail("Failed SSL connect operation");

    auto sock = TryMakeUnique<SSL_SOCKET_CONTEXT>();
    if (!sock) return fail("no memory for the socket context");
    sock->bio = bio;
    sock->ctx = ctx;
    sock->ssl = ssl;
    sock->port = port;
    StrCopyBounded(sock->host, host);
    sock->sock = tcp;
    return sock.release();
}

void SSLSocketClose(SSL_SOCKET_CONTEXT* socket)
{
    if (!socket || !pSsl) return;
    if (socket->ssl) pSsl->SSL_free(socket->ssl);
    if (socket->ctx) pSsl->SSL_CTX_free(socket->ctx);
    // The pointers are cleared so that a second close finds nothing left to release.
    socket->ssl = nullptr;
    socket->ctx = nullptr;
    socket->bio = nullptr;
    SocketFree(socket->sock);
    socket->sock = nullptr;
    socket->pending.clear();
}

void SSLSocketFree(SSL_SOCKET_CONTEXT* socket)
{
    // The unique_ptr frees the memory on return, after the close has used it.
    std::unique_ptr<SSL_SOCKET_CONTEXT> owned(socket);
    SSLSocketClose(socket);
}

int SSLSocketSetRequestInfo(SSL_SOCKET_CONTEXT* socket, const char* method, const char* uri, const char* version)
{
    if (!socket || !method || !uri || !version) return 0;
    if (std::strlen(method) + std::strlen(uri) + std::strlen(version) + 3 >= 513) return 0;
    // Built aside and copied at the end, so a failure leaves the former block as it was. Success
    // replaces the whole block, including lines added for the previous request.
    char block[sizeof socket->headers];
    bool ok = *uri ? StrFormatBounded(block, 510, "%s %s %s\r\n", method, uri, version)
                   : StrFormatBounded(block, 510, "%s  %s\r\n", method, version);
    ok = ok && StrAppendBounded(block, 510, "User-Agent: libkiv\r\n");
    // Enough for the longest host: 6 + 256 + 1 + 5 + 2 = 270 characters.
    char hostLine[300];
    ok = ok && StrFormatBounded(hostLine, sizeof hostLine, "Host: %s:%d\r\n", socket->host, socket->port);
    ok = ok && StrAppendBounded(block, 510, hostLine);
    if (!ok) return 0;
    return StrCopyBounded(socket->headers, block) ? 1 : 0;
}

int SSLSocketAddRequestHeaders(SSL_SOCKET_CONTEXT* socket, const char* text)
{
    if (!socket || !text) return 0;
    // Keeps the block at 509 characters or fewer: with 200 in it, a text of 309 passes (310 > 310
    // is false) and one of 310 is refused. The subtraction cannot wrap while the block keeps to
    // that limit.
    if (std::strlen(text) + 1 > 510 - std::strlen(socket->headers)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Header string too long\n", TRACE_FILE, __LINE__);
        return 0;
    }
    return StrAppendBounded(socket->headers, text) ? 1 : 0;
}

uint32_t SSLSocketWrite(SSL_SOCKET_CONTEXT* socket, const char* body, uint32_t length)
{
    if (!socket || !pSsl || !socket->ssl || (length && !body)) return 0;
    auto buf = TryMakeBuffer(SSL_SOCKET_SEND_BUFFER_SIZE);
    if (!buf) return 0;
    size_t head = 0;
    // The blank line that ends the head is added here and not kept in headers, so that lines can
    // be appended until the request is sent. With an empty block the body goes out alone.
    if (socket->headers[0]) {
        size_t n = std::strlen(socket->headers);
        std::memcpy(buf.get(), socket->headers, n);
        std::memcpy(buf.get() + n, "\r\n", 2);
        head = n + 2;
    }
    if (head + length > SSL_SOCKET_SEND_BUFFER_SIZE) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: request too large to send\n", TRACE_FILE, __LINE__);
        return 0;
    }
    if (length) std::memcpy(buf.get() + head, body, length);
    // Head and body leave in one TLS write.
    int total = static_cast<int>(head + length);
    int n = pSsl->SSL_write(socket->ssl, buf.get(), total);
    int err = pSsl->SSL_get_error(socket->ssl, n);
    if (err == OSSL_SSL_ERROR_NONE && n == total) {
        socket->lastError = SSL_SOCKET_OK;
        return length;
    }
    socket->lastError = err == OSSL_SSL_ERROR_SYSCALL && n <= 0 ? SSL_SOCKET_CLOSED : SSL_SOCKET_FAILED;
    if (err == OSSL_SSL_ERROR_SYSCALL && n <= 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: peer closed the connection\n", TRACE_FILE, __LINE__);
    } else {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: SSL_write failed, error %d\n", TRACE_FILE, __LINE__, err);
        TraceErrorQueue();
    }
    return 0;
}

uint32_t SSLSocketRead(SSL_SOCKET_CONTEXT* socket, char* buffer, uint32_t length, uint32_t timeoutMs)
{
    if (!socket || !buffer || length == 0 || !pSsl || !socket->ssl || !socket->sock) return 0;
    std::memset(buffer, 0, length);
    socket->lastError = SSL_SOCKET_OK;
    const auto deadline = ReadDeadline(timeoutMs);
    // Bytes that came in with the head are older than anything still on the socket, so they must
    // be delivered first.
    uint32_t got = TakePending(socket, buffer, length);
    while (got < length) {
        uint32_t n = ReadSome(socket, buffer + got, length - got, deadline);
        // The count tells how much of the buffer is valid and lastError why the rest is missing.
        if (n == 0) return got;
        got += n;
    }
    return got;
}

int SSLSocketReadHttpHeaders(SSL_SOCKET_CONTEXT* socket, char* buffer, uint32_t size)
{
    if (!socket || !buffer || size < 2 || !pSsl || !socket->ssl) return 0;
    std::memset(buffer, 0, size);
    socket->lastError = SSL_SOCKET_OK;
    const auto deadline = ReadDeadline(SSL_SOCKET_HEAD_READ_TIMEOUT_MS);
    const uint32_t room = size - 1;   // the head stays NUL-terminated
    uint32_t held = TakePending(socket, buffer, room);
    uint32_t scanned = 0;
    for (;;) {
        std::string_view seen(buffer, held);
        size_t at = seen.find("\r\n\r\n", scanned);
        if (at != std::string_view::npos) {
            // What came after the head (the start of the body) waits for
            // the next read; the caller's buffer ends with the head.
            size_t end = at + 4;
            // Inserted at the front, because pending may still hold later bytes that did not fit
            // into this buffer.
            socket->pending.insert(0, buffer + end, held - end);
            std::memset(buffer + end, 0, held - end);
            return 1;
        }
        // The end mark may be split between two reads, so the last three bytes are searched again:
        // with 100 bytes held, the next search starts at 97.
        scanned = held >= 3 ? held - 3 : 0;
        if (held >= room) break;
        uint32_t n = ReadSome(socket, buffer + held, room - held, deadline);
        if (n == 0) {
            TraceLogMessage(TRACE_LEVEL_ERROR,
                            "ERROR: %s [%d]: Failed to read data for HTTP headers (possible timeout or server closed "
                            "socket)\n",
                            TRACE_FILE, __LINE__);
            return 0;
        }
        held += n;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Buffer overflow!\n", TRACE_FILE, __LINE__);
    socket->lastError = SSL_SOCKET_FAILED;
    return 0;
}

const char* SSLCertErrorStr()
{
    if (!g_certFailed || !pSsl) return nullptr;
    // The text belongs to OpenSSL and must not be freed by the caller.
    return pSsl->X509_verify_cert_error_string(g_certErrorCode);
}

int SSLSocketVerifyCallback(int preverify, x509_store_ctx_st* store)
{
    if (preverify == 1) return preverify;
    // This only records the failure: preverify goes back unchanged, so a 0 still makes OpenSSL
    // give up the handshake. The record is process-wide because SSLSocketConnect then returns null
    // and leaves no context to ask.
    g_certErrorCode = pSsl->X509_STORE_CTX_get_error(store);
    g_certFailed = true;
    sslCertificateError(0, -1);
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: certificate verification failed, code %ld\n", TRACE_FILE,
                    __LINE__, g_certErrorCode);
    return preverify;
}
