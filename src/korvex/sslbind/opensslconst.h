// The OpenSSL constants the TLS socket passes or compares. The library is
// bound at run time, so its headers are not included here (a unit test
// checks these values against them).
#pragma once

constexpr int OSSL_SSL_ERROR_NONE = 0;
constexpr int OSSL_SSL_ERROR_SSL = 1;
constexpr int OSSL_SSL_ERROR_WANT_READ = 2;
constexpr int OSSL_SSL_ERROR_WANT_WRITE = 3;
constexpr int OSSL_SSL_ERROR_SYSCALL = 5;
constexpr int OSSL_SSL_ERROR_ZERO_RETURN = 6;
constexpr int OSSL_SSL_VERIFY_NONE = 0;
constexpr int OSSL_SSL_VERIFY_PEER = 1;
constexpr int OSSL_BIO_NOCLOSE = 0;
constexpr int OSSL_SSL_CTRL_SET_TLSEXT_HOSTNAME = 55;
constexpr long OSSL_TLSEXT_NAMETYPE_host_name = 0;
constexpr int OSSL_SSL_CTRL_SET_MIN_PROTO_VERSION = 123;
constexpr long OSSL_TLS1_2_VERSION = 0x0303;
constexpr unsigned int OSSL_X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS = 0x4;
constexpr unsigned long long OSSL_INIT_LOAD_CRYPTO_STRINGS = 0x00000002ULL;
constexpr unsigned long long OSSL_INIT_LOAD_SSL_STRINGS = 0x00200000ULL;
