// CSSLSocket and the legacy path's loader of libssl. The peer's certificate
// and its name (or IP address) are always verified; a peer that fails is
// accepted only with verifyPeer 0 and KIV_ACCEPT_UNVERIFIED_CERT=1, and the
// failure is recorded either way.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "lsocket.h"
#include "opensslconst.h"
#include "oscommon.h"
#include "strlib.h"

namespace libkiv {

// One binding for the whole process, shared by the sockets. They test pSSL, which is non-null only
// after a complete bind.
void* pSSLLib = nullptr;
OpenSslInterface sslInterface;
OpenSslExtInterface sslExtInterface;
OpenSslInterface* pSSL = nullptr;

namespace {

constexpr const char* kTag = "LinuxSSLSocket";
constexpr int kVerifyDepth = 10;

// One record for all sockets: the callback fills it, and it describes the latest handshake rather
// than a particular object.
CSSLSocketCertFailure g_certFailure;
// The verify callback is not given the socket, so Connect leaves its decision here before the
// handshake starts.
bool g_acceptUnverified = false;   // for the handshake under way

bool IsIpAddress(const char* host)
{
    // Sixteen bytes hold the larger of the two forms, IPv6. inet_pton takes numeric text only, so
    // no name lookup happens.
    unsigned char buf[16];
    return inet_pton(AF_INET, host, buf) == 1 || inet_pton(AF_INET6, host, buf) == 1;
}

// Follows OpenSSL's own convention: the file named by its environment variable, else the built-in
// path. A variable set to an empty text counts as unset.
const char* TrustFile()
{
    const char* envName = sslExtInterface.X509_get_default_cert_file_env();
    const char* file = envName ? std::getenv(envName) : nullptr;
    return (file && *file) ? file : pSSL->X509_get_default_cert_file();
}

// Makes the name check part of certificate verification, so a mismatch reaches
// CSSLSocketVerifyCallback like a bad chain. It has to run after SSL_new and before SSL_connect.
bool RequireHostMatch(ssl_st* ssl, const char* host)
{
    X509_VERIFY_PARAM_st* param = sslExtInterface.SSL_get0_param(ssl);
    if (!param) return false;
    // A wildcard must stand for a whole label: "*.example" can match, "k*.example" cannot.
    sslExtInterface.X509_VERIFY_PARAM_set_hostflags(param, OSSL_X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is compared with the certificate's IP entries. It returns before the server name
    // step below, because that extension carries DNS names only.
    if (IsIpAddress(host)) return sslExtInterface.X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
    if (sslExtInterface.X509_VERIFY_PARAM_set1_host(param, host, 0) != 1) return false;
    // Sends the name in the handshake, so that a server holding several certificates can choose
    // the right one.
    sslExtInterface.SSL_ctrl(ssl, OSSL_SSL_CTRL_SET_TLSEXT_HOSTNAME, OSSL_TLSEXT_NAMETYPE_host_name,
                             const_cast<char*>(host));
    return true;
}

bool SetBlocking(int fd, bool blocking)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Waits for the socket as the last TLS call asked, at most until `deadline`
// (a tick count); false on time-out or a failed wait.
bool WaitFor(int fd, int sslError, uint32_t start, uint32_t waitMs)
{
    for (;;) {
        // start belongs to the whole operation, so repeated waits share one budget: with waitMs
        // 5000 and 1200 spent, poll gets at most 3800.
        uint32_t spent = OSCommonGetTickCount() - start;
        if (spent >= waitMs) return false;
        // TLS may have to write during a read and the reverse, so the direction comes from the
        // reported error and not from the kind of call.
        pollfd p{fd, static_cast<short>(sslError == OSSL_SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        int r = poll(&p, 1, static_cast<int>(waitMs - spent));
        if (r < 0 && errno == EINTR) continue;
        // A hang-up or socket error also counts as ready; the TLS call that follows then reports
        // it.
        return r > 0;
    }
}

}  // namespace

int LoadSSLLibraryFrom(const char* const* names, size_t count)
{
    // The first name that opens wins, and an open handle skips the loop. RTLD_NOW makes unresolved
    // symbols fail here instead of at a later call.
    for (size_t i = 0; i < count && !pSSLLib; ++i) pSSLLib = dlopen(names[i], RTLD_NOW);
    if (!pSSLLib) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to load SSL library: libssl.so");
        return 0;
    }
    // Cleared before binding, so that a failed bind leaves the sockets refusing to work instead of
    // calling through a partly filled table.
    pSSL = nullptr;
    if (!OpenSslBind<sslExtInterface>(pSSLLib, sslInterface)) {
        dlclose(pSSLLib);
        pSSLLib = nullptr;
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to load SSL Library interface");
        return 0;
    }
    pSSL = &sslInterface;
    return 1;
}

int LoadSSLLibrary() { return LoadSSLLibraryFrom(kOpenSslLegacyLibraryNames, kOpenSslLegacyLibraryNameCount); }

// Close the sockets before this: once pSSL is null, CSSLSocket::Close can no longer free their TLS
// objects and only drops the pointers.
int UnloadSSLLibrary()
{
    if (pSSLLib) dlclose(pSSLLib);
    pSSLLib = nullptr;
    pSSL = nullptr;
    return 1;
}

const CSSLSocketCertFailure& CSSLSocketLastCertFailure() { return g_certFailure; }

const char* CSSLSocketCertErrorStr()
{
    // The text comes from the library, so after an unload the answer is NULL even though the
    // failure is still recorded.
    if (!g_certFailure.failed || !pSSL) return nullptr;
    return pSSL->X509_verify_cert_error_string(g_certFailure.code);
}

int CSSLSocketVerifyCallback(int preverifyOk, x509_store_ctx_st* store)
{
    // A certificate that passes leaves the record alone, so a failure noted earlier in the same
    // chain stands. With several failures the last code remains.
    if (preverifyOk == 1) return 1;
    g_certFailure.failed = true;
    g_certFailure.code = pSSL ? pSSL->X509_STORE_CTX_get_error(store) : 0;
    g_certFailure.accepted = g_acceptUnverified;
    LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Certificate verification failed [%ld]%s", g_certFailure.code,
                       g_acceptUnverified ? ", accepted by the user" : "");
    // 1 lets the handshake go on despite the error; 0 aborts it, and SSL_connect in Connect then
    // fails.
    return g_acceptUnverified ? 1 : 0;
}

CSSLSocket::CSSLSocket() { port_ = 443; }

CSSLSocket::~CSSLSocket() { CSSLSocket::Close(); }

int CSSLSocket::Initialize()
{
    if (!pSSL) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "SSL Library not loaded!");
        return CSSL_INIT_FAILED;
    }
    pSSL->SSL_library_init();
    // Despite its name this method negotiates the highest version both sides know, which is why a
    // minimum is set below.
    ssl_ctx_st* ctx = pSSL->SSL_CTX_new(pSSL->SSLv23_client_method());
    if (!ctx) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to create SSL context!");
        return CSSL_INIT_FAILED;
    }
    // If TLS 1.2 cannot be made the minimum, the context is given up rather than used with older
    // versions.
    if (sslExtInterface.SSL_CTX_ctrl(ctx, OSSL_SSL_CTRL_SET_MIN_PROTO_VERSION, OSSL_TLS1_2_VERSION, nullptr) != 1) {
        pSSL->SSL_CTX_free(ctx);
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to create SSL context!");
        return CSSL_INIT_FAILED;
    }
    // Stored only at the end, so after a failure ctx_ is still null and the next Connect tries
    // again.
    ctx_ = ctx;
    return 0;
}

int CSSLSocket::Connect(const char* host, unsigned port, int timeoutMs)
{
    if (!pSSL) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "SSL Library not loaded!");
        return CSSL_SOCKET_FAILED;
    }
    // Close frees the context too, so a reconnect builds a new one.
    if (ssl_) Close();
    if (!ctx_ && Initialize() != 0) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Failed to initialize SSL context!");
        return CSSL_SOCKET_FAILED;
    }
    // Taken before the TCP connect, whose time counts against the handshake: of 3000 ms, 1000
    // spent connecting leave 2000.
    uint32_t start = OSCommonGetTickCount();
    if (CSocket::Connect(host, port, timeoutMs) != 0) return -1;

    g_certFailure = {};
    const char* env = std::getenv(KIV_ACCEPT_UNVERIFIED_CERT_ENV);
    // Only the exact text "1" counts; "true" or "01" keeps the refusal. It is read again for each
    // connection.
    g_acceptUnverified = verifyPeer == 0 && env && std::strcmp(env, "1") == 0;
    const char* trust = TrustFile();
    // Not fatal at this point: without trusted roots the verification itself fails, and the
    // callback decides as for any other bad certificate.
    if (pSSL->SSL_CTX_load_verify_locations(ctx_, trust, nullptr) != 1)
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Unable to load the trust file %s", trust ? trust : "(none)");
    pSSL->SSL_CTX_set_verify(ctx_, OSSL_SSL_VERIFY_PEER, CSSLSocketVerifyCallback);
    pSSL->SSL_CTX_set_verify_depth(ctx_, kVerifyDepth);

    // Common exit once TCP is up: it releases the TLS objects, the context and the descriptor, so
    // no half-open connection remains.
    auto fail = [&](const char* why) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "%s", why);
        Close();
        return CSSL_SOCKET_FAILED;
    };
    ssl_ = pSSL->SSL_new(ctx_);
    if (!ssl_) return fail("Failed to create new SSL object");
    if (!RequireHostMatch(ssl_, host)) return fail("Failed to set the host name check");
    // NOCLOSE leaves the descriptor to CSocket::Close. Otherwise SSL_free would close it first,
    // and the second close could hit a number already in use again.
    bio_ = pSSL->BIO_new_socket(fd_, OSSL_BIO_NOCLOSE);
    if (!bio_) return fail("Failed to create new SSL BIO object");
    // The same BIO serves both directions and belongs to ssl_ from here on, so it must not be
    // freed separately.
    pSSL->SSL_set_bio(ssl_, bio_, bio_);

    // The handshake is bounded by the caller's wait.
    uint32_t waitMs = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    // Needed for the time limit: a blocking SSL_connect could wait on a silent peer without
    // returning to the loop.
    if (!SetBlocking(fd_, false)) return fail("Failed SSL connect operation");
    for (;;) {
        int rc = pSSL->SSL_connect(ssl_);
        if (rc > 0) break;
        int err = pSSL->SSL_get_error(ssl_, rc);
        // The two WANT results mean "call again when the socket is ready"; another error, or no
        // time left, ends the attempt.
        if ((err != OSSL_SSL_ERROR_WANT_READ && err != OSSL_SSL_ERROR_WANT_WRITE) ||
            !WaitFor(fd_, err, start, waitMs))
            return fail("Failed SSL connect operation");
    }
    // Back to blocking, because Write makes a single SSL_write and counts on it to send
    // everything.
    if (!SetBlocking(fd_, true)) return fail("Failed SSL connect operation");
    port_ = port;
    host_[0] = '\0';
    // The check above used the full name. One longer than 30 characters is not kept, and Write and
    // Read then do not reconnect after a drop.
    if (std::strlen(host) <= 30) StrCopyBounded(host_, host);
    return 0;
}

// The pointers are cleared, so a second call frees nothing twice. The host, the port and the
// request headers survive.
int CSSLSocket::Close()
{
    if (pSSL) {
        if (ssl_) pSSL->SSL_free(ssl_);   // frees the BIO too
        if (ctx_) pSSL->SSL_CTX_free(ctx_);
    }
    ssl_ = nullptr;
    ctx_ = nullptr;
    bio_ = nullptr;
    return CSocket::Close();
}

// Call it after Connect, which sets the host and port for the Host line, and before
// AddRequestHeaders, because it replaces the whole block. The text is built in a local copy, so a
// failure keeps the earlier block.
int CSSLSocket::SetRequestInfo(const char* method, const char* uri, const char* version)
{
    if (!method || !uri || !version) return 0;
    char block[CSSL_HEADER_BLOCK_SIZE];
    bool ok = *uri ? StrFormatBounded(block, sizeof block, "%s %s %s\r\n", method, uri, version)
                   : StrFormatBounded(block, sizeof block, "%s  %s\r\n", method, version);
    ok = ok && StrAppendBounded(block, "User-Agent: libkiv\r\n");
    char hostLine[64];
    ok = ok && StrFormatBounded(hostLine, sizeof hostLine, "Host: %s:%u\r\n", host_, port_);
    ok = ok && StrAppendBounded(block, hostLine);
    if (!ok) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "HTTP Header start strings too long, %s %s %s", method, uri,
                           version);
        return 0;
    }
    StrCopyBounded(requestHeaders_, block);
    return 1;
}

int CSSLSocket::AddRequestHeaders(const char* text)
{
    if (!text) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid parameters");
        return 0;
    }
    size_t used = std::strlen(requestHeaders_);
    // With 100 characters held the limit is 410, so the text may have up to 409. It must bring its
    // own line ends; none are added.
    if (std::strlen(text) + 1 > CSSL_HEADER_BLOCK_SIZE - 2 - used) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Header string too long");
        return 0;
    }
    return StrAppendBounded(requestHeaders_, text) ? 1 : 0;
}

int CSSLSocket::Write(const void* body, unsigned length)
{
    if (!pSSL) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "SSL Library not loaded!");
        return 0;
    }
    if (!ssl_) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Invalid SSL object!");
        return 0;
    }
    if (length && !body) return 0;
    size_t head = std::strlen(requestHeaders_);
    // A header block of 100 bytes and a body of 50 make 152 bytes on the wire, while the caller
    // gets 50 back.
    size_t total = head + 2 + length;
    if (total > CSSL_MAX_REQUEST) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "buffer length too large (%zu), MAX = %u bytes", total,
                           CSSL_MAX_REQUEST);
        return 0;
    }
    std::vector<char> buf;
    try {
        buf.resize(total);
    } catch (...) {
        return 0;
    }
    std::memcpy(buf.data(), requestHeaders_, head);
    std::memcpy(buf.data() + head, "\r\n", 2);
    if (length) std::memcpy(buf.data() + head + 2, body, length);
    int n = pSSL->SSL_write(ssl_, buf.data(), static_cast<int>(total));
    int err = pSSL->SSL_get_error(ssl_, n);
    if (err == OSSL_SSL_ERROR_NONE && n == static_cast<int>(total)) return static_cast<int>(length);
    if (err == OSSL_SSL_ERROR_SYSCALL && n <= 0) {
        // The peer dropped the connection. Reconnect for the next request;
        // this one is reported as failed, never sent again.
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Connection dropped by the peer");
        char host[sizeof host_];
        // A copy is needed because Connect empties host_ before it reads its host argument.
        StrCopyBounded(host, host_);
        unsigned port = port_;
        // The result is not looked at: if reconnecting fails, ssl_ is null and the next request
        // reports it.
        if (host[0]) Connect(host, port, CSSL_RECONNECT_WAIT_MS);
        return 0;
    }
    LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "SSL_write failed, error %d", err);
    return 0;
}

int CSSLSocket::Read(void* buffer, unsigned length, int timeoutMs)
{
    if (!buffer || length == 0) return 0;
    // Bytes beyond the returned count are zero, whatever the buffer held before.
    std::memset(buffer, 0, length);
    if (!pSSL) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "SSL Library not loaded!");
        return 0;
    }
    if (!ssl_) return 0;
    uint32_t start = OSCommonGetTickCount();
    uint32_t waitMs = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    char* p = static_cast<char*>(buffer);
    unsigned got = 0;
    bool dropped = false;
    // Non-blocking while reading, so that every wait is bounded by timeoutMs.
    if (!SetBlocking(fd_, false)) return 0;
    // Runs until the buffer is full, the peer ends or time is up. Asking for more than the peer
    // sends therefore costs the whole wait, and the bytes received are still returned.
    while (got < length) {
        // Tried before any wait, because decrypted bytes may already be held inside the TLS
        // object, where poll cannot see them.
        int n = pSSL->SSL_read(ssl_, p + got, static_cast<int>(length - got));
        if (n > 0) {
            got += static_cast<unsigned>(n);
            continue;
        }
        int err = pSSL->SSL_get_error(ssl_, n);
        if (err == OSSL_SSL_ERROR_WANT_READ || err == OSSL_SSL_ERROR_WANT_WRITE) {
            if (WaitFor(fd_, err, start, waitMs)) continue;
            break;
        }
        // An orderly TLS close gives a different error and does not reconnect. This test matches
        // an end of stream with nothing in the error queue.
        dropped = err == OSSL_SSL_ERROR_SYSCALL && n == 0 && pSSL->ERR_get_error() == 0;
        break;
    }
    // Restored before a possible reconnect and for the next Write, which expects a blocking
    // socket.
    SetBlocking(fd_, true);
    if (dropped) {
        // The peer dropped the connection without closing TLS: reconnect for
        // the next request; nothing is sent again.
        char host[sizeof host_];
        StrCopyBounded(host, host_);
        unsigned port = port_;
        if (host[0]) Connect(host, port, CSSL_RECONNECT_WAIT_MS);
    }
    return static_cast<int>(got);
}

int CSSLSocket::ReadHttpHeaders(char* buffer, unsigned size, int timeoutMs)
{
    if (!buffer || size == 0) return 0;
    std::memset(buffer, 0, size);
    // One wait for the whole block: a peer that trickles it a byte at a
    // time does not get a new wait with each byte.
    const uint32_t start = OSCommonGetTickCount();
    const uint32_t waitMs = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    unsigned held = 0;
    // The last byte is kept as the terminator that memset wrote: a size of 512 takes at most 511
    // bytes of headers.
    while (held + 1 < size) {
        const uint32_t spent = OSCommonGetTickCount() - start;
        if (spent >= waitMs) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "HTTP headers not received within %u ms", waitMs);
            return 0;
        }
        // One byte at a time, so that nothing after the empty line is consumed and the body is
        // left for the next Read.
        if (Read(buffer + held, 1, static_cast<int>(waitMs - spent)) != 1) return 0;
        ++held;
        // The block ends with the last header's line end followed by an empty line, hence four
        // bytes; fewer than four held cannot match.
        if (held >= 4 && std::memcmp(buffer + held - 4, "\r\n\r\n", 4) == 0) return 1;
    }
    LIBKIV_TRACE_ERROR(TRACE_COMP_XMLSOCKET, kTag, "Buffer overflow!");
    return 0;
}

}  // namespace libkiv
