// Checking the Kiv's certificate, for the web session and the SSL
// redirection channels alike: the chain against the CA file of -S (or the
// default trust store), the name against the address the user gave; a
// certificate that fails is taken only when the user accepted exactly that one.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace certcheck {

// The CA file of -S; without one the default trust store is used.
void SetTrust(const std::string& caFile, bool useCaFile);
// TLS 1.2 at least, the trust store, no abort in the handshake: the verdict is
// taken afterwards with Judge.
bool ConfigureContext(SSL_CTX* ctx);
// The name or address the certificate must carry; SNI for names.
bool ExpectPeer(SSL* ssl, const std::string& host);

enum class Verdict { Verified, Accepted, Failed };
Verdict Judge(SSL* ssl);
// Remembers the certificate the peer presented as accepted by the user.
bool AcceptPresented(SSL* ssl);
// True when KIV_ACCEPT_UNVERIFIED_CERT=1 lets the user accept a certificate
// that fails the checks.
bool UnverifiedAllowed();

}  // namespace certcheck
