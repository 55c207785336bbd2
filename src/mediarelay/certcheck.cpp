/*
 * Decides whether a TLS peer's certificate is acceptable. SetTrust comes before ConfigureContext,
 * which reads its settings; ExpectPeer comes before the handshake and Judge after it.
 * AcceptPresented stores one SHA-256 fingerprint that later Judge calls on other connections
 * compare against, all under one mutex.
 */
#include "certcheck.hpp"

#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cmdline.hpp"

namespace certcheck {
namespace {

std::mutex g_mutex;
std::string g_caFile;
bool g_useCaFile = false;
bool g_pinned = false;
std::array<unsigned char, EVP_MAX_MD_SIZE> g_pin{};
unsigned g_pinLen = 0;

bool Fingerprint(X509* cert, std::array<unsigned char, EVP_MAX_MD_SIZE>& out, unsigned& len) {
    return cert && X509_digest(cert, EVP_sha256(), out.data(), &len) == 1;
}

}  // namespace

void SetTrust(const std::string& caFile, bool useCaFile) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_caFile = caFile;
    g_useCaFile = useCaFile;
}

bool ConfigureContext(SSL_CTX* ctx) {
    if (!ctx) return false;
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) return false;
    // A client handshake completes even when the chain fails; OpenSSL keeps the result, so a
    // connection must not be used until Judge has been asked.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    std::lock_guard<std::mutex> lock(g_mutex);
    // A CA file that cannot be read leaves no trust at all: every chain fails.
    if (g_useCaFile) SSL_CTX_load_verify_locations(ctx, g_caFile.c_str(), nullptr);
    else SSL_CTX_set_default_verify_paths(ctx);
    return true;
}

bool ExpectPeer(SSL* ssl, const std::string& host) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // Addresses are matched as IP entries and get no SNI, which carries only DNS names.
    if (IsValidIPv4(host) || IsValidIPv6(host)) return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0) == 1 &&
           SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

Verdict Judge(SSL* ssl) {
    X509* cert = SSL_get0_peer_certificate(ssl);
    // Must precede the result test: OpenSSL reports X509_V_OK when the peer sent no certificate.
    if (!cert) return Verdict::Failed;
    if (SSL_get_verify_result(ssl) == X509_V_OK) return Verdict::Verified;
    std::array<unsigned char, EVP_MAX_MD_SIZE> fp{};
    unsigned len = 0;
    if (!Fingerprint(cert, fp, len)) return Verdict::Failed;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_pinned && len == g_pinLen && std::memcmp(fp.data(), g_pin.data(), len) == 0) return Verdict::Accepted;
    return Verdict::Failed;
}

bool AcceptPresented(SSL* ssl) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> fp{};
    unsigned len = 0;
    if (!Fingerprint(SSL_get0_peer_certificate(ssl), fp, len)) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A newly accepted certificate replaces the previous one.
    g_pin = fp;
    g_pinLen = len;
    g_pinned = true;
    return true;
}

bool UnverifiedAllowed() {
    const char* v = std::getenv("KIV_ACCEPT_UNVERIFIED_CERT");
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace certcheck
