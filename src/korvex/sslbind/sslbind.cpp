/*
 * Turns an opened SSL library handle into two filled tables of function pointers. A constant list
 * pairs each symbol name with its place in one of the tables, and OpenSslBindTable walks that
 * list, looks the name up and writes the address there. Names that newer libraries dropped are met
 * by a replacement symbol or by a shim from the caller. Binding is all or nothing: one unresolved
 * row clears both tables and fails the call.
 */
#include "sslbind.h"

#include <dlfcn.h>

#include <cstring>
#include <iterator>

#include "tracelog.h"

const char* const kOpenSslRemoteLibraryNames[] = {"libssl.so.3",     "libssl.so.4",     "libssl.so.2",
                                                  "libssl.so.0.9.7", "libssl.so.6",     "libssl.so.0.9.8",
                                                  "libssl.so.1.0.0", "libssl.so"};
const size_t kOpenSslRemoteLibraryNameCount = std::size(kOpenSslRemoteLibraryNames);

const char* const kOpenSslLegacyLibraryNames[] = {"libssl.so.3",      "libssl.so.4",     "libssl.so.0.9.7",
                                                  "libssl.so.2",      "libssl.so.0.9.8b", "libssl.so.0.9.8",
                                                  "libssl.so.0.9.8e", "libssl.so.1.0.0", "libssl.so"};
const size_t kOpenSslLegacyLibraryNameCount = std::size(kOpenSslLegacyLibraryNames);

namespace {

enum class Table { Main, Ext };
enum class Fallback { None, Name, InitSsl };

struct Binding {
    const char* name;
    const char* replacement;   // the OpenSSL 3 name bound when `name` is missing
    Fallback fallback;
    Table table;
    // Byte offset within the struct that `table` selects, so it means nothing without that field.
    size_t offset;
};

// The member name doubles as the symbol name passed to dlsym; renaming a member in the interface
// struct changes what is looked up.
#define SLOT(field) {#field, nullptr, Fallback::None, Table::Main, offsetof(OpenSslInterface, field)}
#define SLOT_AS(field, repl) {#field, repl, Fallback::Name, Table::Main, offsetof(OpenSslInterface, field)}
#define SLOT_INIT(field) \
    {#field, "OPENSSL_init_ssl", Fallback::InitSsl, Table::Main, offsetof(OpenSslInterface, field)}
#define EXT(field) {#field, nullptr, Fallback::None, Table::Ext, offsetof(OpenSslExtInterface, field)}
const Binding kBindings[] = {
    SLOT_INIT(SSL_library_init),
    SLOT(SSL_CTX_new),
    SLOT(SSL_CTX_free),
    SLOT(SSL_CTX_use_certificate_chain_file),
    SLOT(SSL_CTX_set_default_passwd_cb),
    SLOT(SSL_CTX_use_PrivateKey_file),
    SLOT(SSL_CTX_load_verify_locations),
    SLOT(SSL_new),
    SLOT(SSL_free),
    SLOT(SSL_set_bio),
    SLOT(SSL_connect),
    SLOT(SSL_read),
    SLOT(SSL_write),
    SLOT(SSL_shutdown),
    SLOT(SSL_get_error),
    SLOT(ERR_get_error),
    SLOT_AS(SSLv23_method, "TLS_method"),
    SLOT_AS(SSLv23_client_method, "TLS_client_method"),
    SLOT(BIO_new_socket),
    SLOT_INIT(SSL_load_error_strings),
    SLOT(SSL_CTX_set_verify),
    SLOT(SSL_CTX_set_verify_depth),
    SLOT(X509_STORE_CTX_get_error),
    SLOT(X509_verify_cert_error_string),
    SLOT(X509_get_default_cert_file),
    EXT(SSL_CTX_ctrl),
    EXT(SSL_ctrl),
    EXT(SSL_get0_param),
    EXT(X509_VERIFY_PARAM_set1_host),
    EXT(X509_VERIFY_PARAM_set1_ip_asc),
    EXT(X509_VERIFY_PARAM_set_hostflags),
    EXT(X509_get_default_cert_file_env),
};
#undef SLOT
#undef SLOT_AS
#undef SLOT_INIT
#undef EXT
// 25 rows fill the main table and 7 the extension table. OPENSSL_init_ssl has no row, as it is
// stored on the fallback path.
static_assert(std::size(kBindings) == 25 + 7);

template <class Fn>
void* AsData(Fn fn)
{
    void* p;
    static_assert(sizeof fn == sizeof p);
    std::memcpy(&p, &fn, sizeof p);
    return p;
}

}  // namespace

// The addresses hold while `lib` stays loaded; the handle is not closed here, even on failure. The
// shims are stored, not called.
bool OpenSslBindTable(void* lib, OpenSslInterface& table, OpenSslExtInterface& ext, int (*libraryInitShim)(),
                      void (*loadErrorStringsShim)())
{
    table = {};
    ext = {};
    for (const Binding& b : kBindings) {
        // dlsym also searches the dependencies of `lib`, so libcrypto functions such as
        // ERR_get_error resolve through a libssl handle.
        void* sym = dlsym(lib, b.name);
        if (!sym && b.fallback == Fallback::Name) sym = dlsym(lib, b.replacement);
        if (!sym && b.fallback == Fallback::InitSsl) {
            void* init = dlsym(lib, b.replacement);
            if (init) {
                std::memcpy(&ext.OPENSSL_init_ssl, &init, sizeof init);
                // Two rows reach this point, told apart by offset: SSL_library_init gets the first
                // shim, SSL_load_error_strings the second.
                sym = b.offset == offsetof(OpenSslInterface, SSL_library_init) ? AsData(libraryInitShim)
                                                                                 : AsData(loadErrorStringsShim);
            }
        }
        // Extension rows are as mandatory as main ones: lacking X509_VERIFY_PARAM_set1_host alone
        // rejects the library.
        if (!sym) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: SSL library lacks %s\n", TRACE_FILE, __LINE__,
                            b.name);
            table = {};
            ext = {};
            return false;
        }
        char* base = b.table == Table::Main ? reinterpret_cast<char*>(&table) : reinterpret_cast<char*>(&ext);
        // Function pointers of every type have the size of a data pointer here.
        std::memcpy(base + b.offset, &sym, sizeof sym);
    }
    return true;
}
