// The legacy path's sockets: CSocket, a TCP client with a bounded connect,
// and CSSLSocket, a TLS client over libssl bound at run time (by this path's
// own loader, into a table of the same shape as the remote path's) that also
// keeps the header block of one HTTP request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sslbind.h"

namespace libkiv {

class CSocket {
public:
    CSocket() = default;
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // 0 connected; -1 otherwise. A wait of 1000 ms or more is waited in whole
    // seconds, a shorter one as that many milliseconds.
    virtual int Connect(const char* host, unsigned port, int timeoutMs);
    // The bytes the first read delivered; -1 a failed read; -2 nothing within
    // the time-out or the peer closed without sending; 0 for a length of 0.
    virtual int Read(void* buffer, unsigned length, int timeoutMs);
    // length when all went out; -1 a failed write; -2 bytes left after 12 tries.
    virtual int Write(const void* buffer, unsigned length);
    virtual int Close();
    virtual bool IsConnected() const { return fd_ != -1; }

    int fd() const { return fd_; }
    unsigned port() const { return port_; }

protected:
    int fd_ = -1;
    uint32_t port_ = 5869;
};

// OpenSSL binding of the legacy path.
extern void* pSSLLib;
extern OpenSslInterface sslInterface;
extern OpenSslExtInterface sslExtInterface;
extern OpenSslInterface* pSSL;

// 1 bound, 0 not. A second call while bound binds the table again without
// opening the library again.
int LoadSSLLibrary();
int LoadSSLLibraryFrom(const char* const* names, size_t count);
int UnloadSSLLibrary();

// Set when a peer's certificate (or its name) failed verification, also when
// the user accepted it; cleared by the next Connect.
struct CSSLSocketCertFailure {
    bool failed = false;
    bool accepted = false;   // KIV_ACCEPT_UNVERIFIED_CERT=1 with verifyPeer 0
    long code = 0;           // X509 verification error
};
const CSSLSocketCertFailure& CSSLSocketLastCertFailure();
// The library's text for the recorded error, or NULL.
const char* CSSLSocketCertErrorStr();
constexpr const char* KIV_ACCEPT_UNVERIFIED_CERT_ENV = "KIV_ACCEPT_UNVERIFIED_CERT";

constexpr int CSSL_SOCKET_FAILED = 542;   // the access library's "Failed to create socket"
constexpr int CSSL_INIT_FAILED = 548;     // "Failed to initialize socket"
constexpr unsigned CSSL_HEADER_BLOCK_SIZE = 512;
constexpr unsigned CSSL_MAX_REQUEST = 16384;
constexpr int CSSL_RECONNECT_WAIT_MS = 3000;
constexpr int CSSL_HEADER_READ_TIMEOUT_MS = 5000;

class CSSLSocket : public CSocket {
public:
    CSSLSocket();
    ~CSSLSocket() override;

    // 0, -1 (no TCP connection), 542 (OpenSSL not bound, no context, failed
    // or refused handshake, including a handshake not done within timeoutMs).
    int Connect(const char* host, unsigned port, int timeoutMs) override;
    // Bytes read, at most length, waiting at most timeoutMs in all.
    int Read(void* buffer, unsigned length, int timeoutMs) override;
    // Sends the header block, an empty line and the body in one TLS write:
    // length on success, 0 otherwise (also for more than 16,384 bytes).
    int Write(const void* body, unsigned length) override;
    int Close() override;

    int Initialize();
    int SetRequestInfo(const char* method, const char* uri, const char* version);
    int AddRequestHeaders(const char* text);
    // The header block up to its empty line, NUL-terminated, all of it
    // within timeoutMs: 1; 0 when it did not come whole in time, the peer
    // closed, or it does not fit.
    int ReadHttpHeaders(char* buffer, unsigned size, int timeoutMs = CSSL_HEADER_READ_TIMEOUT_MS);

    const char* requestHeaders() const { return requestHeaders_; }
    const char* host() const { return host_; }
    uint32_t verifyPeer = 0;   // set by the owner before connecting

private:
    ssl_st* ssl_ = nullptr;
    bio_st* bio_ = nullptr;
    ssl_ctx_st* ctx_ = nullptr;
    char requestHeaders_[CSSL_HEADER_BLOCK_SIZE] = {};
    char host_[32] = {};
};

int CSSLSocketVerifyCallback(int preverifyOk, x509_store_ctx_st* store);

}  // namespace libkiv
