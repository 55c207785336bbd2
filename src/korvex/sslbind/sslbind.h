// Run-time binding of OpenSSL's libssl, which korvex does not link. Both the
// remote path and the legacy path open the library by a list of file names
// and bind the same 25 entry points, in the same slot order, into a table of
// their own (OpenSslInterface), plus a few entry points beside the table that
// serve the TLS 1.2 floor, the host-name check of the peer certificate and the
// trust-file override. The binding, OpenSSL 3's replacement names and the
// library names live here, once, for both loaders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opensslconst.h"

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
static_assert(sizeof(OpenSslInterface) == 25 * sizeof(void*), "the binding table has 25 slots");

// Entry points bound beside the table, required like its slots.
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

// Library file names, in the order each loader tries them. OpenSSL 3's
// "libssl.so.3" comes first, so that an older library beside it is never
// chosen; the rest are the names each path has always tried.
extern const char* const kOpenSslRemoteLibraryNames[];
extern const size_t kOpenSslRemoteLibraryNameCount;
extern const char* const kOpenSslLegacyLibraryNames[];
extern const size_t kOpenSslLegacyLibraryNameCount;

// Binds every entry point of `lib` into `table` and `ext` (both cleared
// first). A name OpenSSL 3 removed is bound to its replacement: TLS_method,
// TLS_client_method, and OPENSSL_init_ssl behind SSL_library_init and
// SSL_load_error_strings (through the two shims given). True when every
// entry point was found; false (both tables cleared) otherwise.
bool OpenSslBindTable(void* lib, OpenSslInterface& table, OpenSslExtInterface& ext, int (*libraryInitShim)(),
                      void (*loadErrorStringsShim)());

// The shims for a given ext table: they call that table's OPENSSL_init_ssl.
template <OpenSslExtInterface& Ext>
struct OpenSslInitShims {
    static int LibraryInit() { return Ext.OPENSSL_init_ssl(0, nullptr); }
    static void LoadErrorStrings()
    {
        Ext.OPENSSL_init_ssl(OSSL_INIT_LOAD_SSL_STRINGS | OSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    }
};

template <OpenSslExtInterface& Ext>
bool OpenSslBind(void* lib, OpenSslInterface& table)
{
    return OpenSslBindTable(lib, table, Ext, &OpenSslInitShims<Ext>::LibraryInit,
                            &OpenSslInitShims<Ext>::LoadErrorStrings);
}
