// The media faces of kivsimd: the web session pages of the virtual media
// client and its redirection peer. They share the tokens the pages issue.
#pragma once

#include <string>

namespace mediaface {

// Options shared by the pages and the peer.
struct Options {
    std::string listen = "127.0.0.1";
    std::string cert, key;             // HTTPS pages, and the TLS peer unless redirCert is set
    std::string redirCert, redirKey;
    int httpsPort = -1;                // -1: pages off
    int port = 5120;                   // plain redirection: CD port, floppy port + 1
    int securePort = -1;               // TLS redirection pair; -1: off
};
Options& Opts();

// Tokens issued by the session-token page; the peer accepts these.
std::string IssueToken();
bool TokenIssued(const std::string& token);

// The redirection peer.
int PeerStart();
void PeerStop();
int PlainPort();
int SecurePort();

}  // namespace mediaface
