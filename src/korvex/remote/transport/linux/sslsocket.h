// TLS socket of the remote path over OpenSSL's libssl, which korvex does not
// link: the library is opened at run time and its entry points are bound by
// name into openSslInterface (25 slots, in this order; the legacy path fills
// a table of the same shape). A few entry points beyond the table serve the
// TLS 1.2 floor, the host-name check of the peer certificate and the trust
// file override; they are bound with the table and required like its slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "socket.h"

// Opaque OpenSSL types; only pointers cross this interface.
struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;
struct bio_st;
struct x509_store_ctx_st;
struct X509_VERIFY_PARAM_st;

using SslVerifyCallback = int (*)(int preverify, x509_store_ctx_st* store);
using SslPasswordCallback = int (*)(char* buf, int size, int rwflag, void* userdata);

struct OpenSslInterface {
    int (*SSL_library_init)();                                                       // 0
    ssl_ctx_st* (*SSL_CTX_new)(const ssl_method_st* method);                         // 1
    void (*SSL_CTX_free)(ssl_ctx_st* ctx);                                           // 2
    int (*SSL_CTX_use_certificate_chain_file)(ssl_ctx_st* ctx, const char* file);    // 3
    void (*SSL_CTX_set_default_passwd_cb)(ssl_ctx_st* ctx, SslPasswordCallback cb);  // 4
    int (*SSL_CTX_use_PrivateKey_file)(ssl_ctx_st* ctx, const char* file, int type); // 5
    int (*SSL_CTX_load_verify_locations)(ssl_ctx_st* ctx, const char* file, const char* path);  // 6
    ssl_st* (*SSL_new)(ssl_ctx_st* ctx);                                             // 7
    void (*SSL_free)(ssl_st* ssl);                                                   // 8
    void (*SSL_set_bio)(ssl_st* ssl, bio_st* rbio, bio_st* wbio);                    // 9
    int (*SSL_connect)(ssl_st* ssl);                                                 // 10
    int (*SSL_read)(ssl_st* ssl, void* buf, int num);                                // 11
    int (*SSL_write)(ssl_st* ssl, const void* buf, int num);                         // 12
    int (*SSL_shutdown)(ssl_st* ssl);                                                // 13
    int (*SSL_get_error)(const ssl_st* ssl, int ret);                                // 14
    unsigned long (*ERR_get_error)();                                                // 15
    const ssl_method_st* (*SSLv23_method)();                                         // 16
    const ssl_method_st* (*SSLv23_client_method)();                                  // 17
    bio_st* (*BIO_new_socket)(int fd, int closeFlag);                                // 18
    void (*SSL_load_error_strings)();                                                // 19
    void (*SSL_CTX_set_verify)(ssl_ctx_st* ctx, int mode, SslVerifyCallback cb);     // 20
    void (*SSL_CTX_set_verify_depth)(ssl_ctx_st* ctx, int depth);                    // 21
    int (*X509_STORE_CTX_get_error)(x509_store_ctx_st* store);                       // 22
    const char* (*X509_verify_cert_error_string)(long code);                         // 23
    const char* (*X509_get_default_cert_file)();                                     // 24
};
static_assert(sizeof(OpenSslInterface) == 25 * sizeof(void*), "openSslInterface has 25 slots");

// Entry points bound beside the table.
struct OpenSslExtInterface {
    long (*SSL_CTX_ctrl)(ssl_ctx_st* ctx, int cmd, long larg, void* parg);           // TLS 1.2 floor
    long (*SSL_ctrl)(ssl_st* ssl, int cmd, long larg, void* parg);                   // server name
    X509_VERIFY_PARAM_st* (*SSL_get0_param)(ssl_st* ssl);
    int (*X509_VERIFY_PARAM_set1_host)(X509_VERIFY_PARAM_st* param, const char* name, size_t len);
    int (*X509_VERIFY_PARAM_set1_ip_asc)(X509_VERIFY_PARAM_st* param, const char* ip);
    void (*X509_VERIFY_PARAM_set_hostflags)(X509_VERIFY_PARAM_st* param, unsigned int flags);
    const char* (*X509_get_default_cert_file_env)();
    // Only bound when the library lacks SSL_library_init or SSL_load_error_strings.
    int (*OPENSSL_init_ssl)(uint64_t opts, const void* settings);
};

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
