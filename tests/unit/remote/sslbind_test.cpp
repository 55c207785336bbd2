// The run-time binding of libssl: the slot table, OpenSSL 3's replacements,
// refusal of an incomplete library, and the constants passed to it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

#include "opensslconst.h"
#include "transport/linux/sslsocket.h"

namespace {

// Loads fake libraries of different shapes, and once the system's own, and compares the filled
// slots with the addresses dlsym gives for the same handle. The handle, the interface pointer and
// the slot tables are globals shared by all tests, so each test that binds a library unloads it
// before it ends. The last test works at compile time and loads nothing.
std::string Fake(const char* shape) { return std::string(FAKESSL_DIR) + "/libfakessl_" + shape + ".so"; }

// The first name cannot be opened, so each load also shows that the loader goes on to the next
// candidate.
int Load(const std::string& path)
{
    const char* names[] = {"libssl.so.does-not-exist", path.c_str()};
    return LoadSSLLibraryFrom(names, 2);
}

// Finds the counter inside the fake library itself, so it needs a bound library and the pointer is
// dead after an unload.
int* InitCalls() { return static_cast<int*>(dlsym(pSslLib, "fake_init_calls")); }

TEST(SslBinding, CompleteLibraryBindsEverySlot)
{
    // ASSERT, because the lines below dereference what they look up in the library.
    ASSERT_EQ(Load(Fake("complete")), 1);
    EXPECT_EQ(pSsl, &openSslInterface);
    EXPECT_EQ(reinterpret_cast<void*>(openSslInterface.SSL_CTX_new), dlsym(pSslLib, "SSL_CTX_new"));
    EXPECT_EQ(reinterpret_cast<void*>(openSslInterface.SSLv23_client_method), dlsym(pSslLib, "SSLv23_client_method"));
    EXPECT_EQ(*InitCalls(), 2);   // SSL_library_init and SSL_load_error_strings, once each
    EXPECT_EQ(Load(Fake("complete")), 1);   // already bound
    EXPECT_EQ(*InitCalls(), 2);
    UnloadSSLLibrary();
    EXPECT_EQ(pSsl, nullptr);
    EXPECT_EQ(pSslLib, nullptr);
}

TEST(SslBinding, OpenSsl3ReplacementsAreBound)
{
    ASSERT_EQ(Load(Fake("openssl3")), 1);
    EXPECT_EQ(reinterpret_cast<void*>(openSslInterface.SSLv23_method), dlsym(pSslLib, "TLS_method"));
    EXPECT_EQ(reinterpret_cast<void*>(openSslInterface.SSLv23_client_method), dlsym(pSslLib, "TLS_client_method"));
    EXPECT_EQ(*InitCalls(), 2);   // both old slots went to OPENSSL_init_ssl
    // Copied out before the unload, since the variable lives in the library.
    auto opts = *static_cast<uint64_t*>(dlsym(pSslLib, "fake_init_opts"));
    EXPECT_EQ(opts, OSSL_INIT_LOAD_SSL_STRINGS | OSSL_INIT_LOAD_CRYPTO_STRINGS);
    UnloadSSLLibrary();
}

TEST(SslBinding, IncompleteOrMissingLibraryIsRefused)
{
    EXPECT_EQ(Load(Fake("nopasswd")), 0);
    EXPECT_EQ(pSslLib, nullptr);
    EXPECT_EQ(pSsl, nullptr);
    // A refused library leaves nothing half bound: the handle, the interface pointer and the slot
    // are all null afterwards.
    EXPECT_EQ(openSslInterface.SSL_CTX_new, nullptr);
    const char* none[] = {"libssl.so.does-not-exist"};
    EXPECT_EQ(LoadSSLLibraryFrom(none, 1), 0);
}

TEST(SslBinding, SystemLibraryBinds)
{
    // Needs a usable libssl on the machine that runs the test.
    ASSERT_EQ(LoadSSLLibrary(), 1);
    EXPECT_NE(openSslInterface.SSL_connect, nullptr);
    EXPECT_NE(openSslExtInterface.X509_VERIFY_PARAM_set1_ip_asc, nullptr);
    UnloadSSLLibrary();
}

TEST(SslBinding, ConstantsMatchTheHeaders)
{
    // The project's own constants are compared with OpenSSL's headers while compiling, so a
    // mismatch stops the build and does not show up as a failed test.
    static_assert(OSSL_SSL_ERROR_NONE == SSL_ERROR_NONE && OSSL_SSL_ERROR_SYSCALL == SSL_ERROR_SYSCALL &&
                  OSSL_SSL_ERROR_ZERO_RETURN == SSL_ERROR_ZERO_RETURN && OSSL_SSL_ERROR_SSL == SSL_ERROR_SSL &&
                  OSSL_SSL_ERROR_WANT_READ == SSL_ERROR_WANT_READ && OSSL_SSL_ERROR_WANT_WRITE == SSL_ERROR_WANT_WRITE);
    static_assert(OSSL_SSL_VERIFY_NONE == SSL_VERIFY_NONE && OSSL_SSL_VERIFY_PEER == SSL_VERIFY_PEER);
    static_assert(OSSL_BIO_NOCLOSE == BIO_NOCLOSE);
    static_assert(OSSL_SSL_CTRL_SET_TLSEXT_HOSTNAME == SSL_CTRL_SET_TLSEXT_HOSTNAME &&
                  OSSL_TLSEXT_NAMETYPE_host_name == TLSEXT_NAMETYPE_host_name);
    static_assert(OSSL_SSL_CTRL_SET_MIN_PROTO_VERSION == SSL_CTRL_SET_MIN_PROTO_VERSION &&
                  OSSL_TLS1_2_VERSION == TLS1_2_VERSION);
    static_assert(OSSL_X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS == X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    static_assert(OSSL_INIT_LOAD_SSL_STRINGS == OPENSSL_INIT_LOAD_SSL_STRINGS &&
                  OSSL_INIT_LOAD_CRYPTO_STRINGS == OPENSSL_INIT_LOAD_CRYPTO_STRINGS);
    SUCCEED();
}

}  // namespace
