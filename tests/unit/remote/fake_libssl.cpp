// A stand-in libssl for the loader's tests: every entry point the binding
// looks up, as do-nothing functions that count their calls. Built in three
// shapes: complete (pre-3 names), without SSL_CTX_set_default_passwd_cb, and
// with OpenSSL 3's names in place of the four it removed.
#include <cstdint>

extern "C" {
int fake_init_calls = 0;
uint64_t fake_init_opts = 0;

#define FAKE(name) \
    int name() { return 1; }

#ifndef FAKE_OPENSSL3
int SSL_library_init() { ++fake_init_calls; return 1; }
void SSL_load_error_strings() { ++fake_init_calls; }
FAKE(SSLv23_method)
FAKE(SSLv23_client_method)
#else
int OPENSSL_init_ssl(uint64_t opts, const void*) { ++fake_init_calls; fake_init_opts |= opts; return 1; }
FAKE(TLS_method)
FAKE(TLS_client_method)
#endif
#ifndef FAKE_NO_PASSWD_CB
FAKE(SSL_CTX_set_default_passwd_cb)
#endif
FAKE(SSL_CTX_new)
FAKE(SSL_CTX_free)
FAKE(SSL_CTX_use_certificate_chain_file)
FAKE(SSL_CTX_use_PrivateKey_file)
FAKE(SSL_CTX_load_verify_locations)
FAKE(SSL_new)
FAKE(SSL_free)
FAKE(SSL_set_bio)
FAKE(SSL_connect)
FAKE(SSL_read)
FAKE(SSL_write)
FAKE(SSL_shutdown)
FAKE(SSL_get_error)
FAKE(ERR_get_error)
FAKE(BIO_new_socket)
FAKE(SSL_CTX_set_verify)
FAKE(SSL_CTX_set_verify_depth)
FAKE(X509_STORE_CTX_get_error)
FAKE(X509_verify_cert_error_string)
FAKE(X509_get_default_cert_file)
FAKE(SSL_CTX_ctrl)
FAKE(SSL_ctrl)
FAKE(SSL_get0_param)
FAKE(X509_VERIFY_PARAM_set1_host)
FAKE(X509_VERIFY_PARAM_set1_ip_asc)
FAKE(X509_VERIFY_PARAM_set_hostflags)
FAKE(X509_get_default_cert_file_env)
}
