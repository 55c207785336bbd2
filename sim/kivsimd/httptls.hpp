// HTTP/1.1 over an accepted TLS connection, for the faces that serve pages.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kivsimd {

// A request head's bound; the body's is the face's.
constexpr size_t kMaxHttpHead = 16384;

struct HttpRequest {
    std::string method, path;
    std::map<std::string, std::string> headers;   // names in lower case
    std::string body;
};

// A TLS 1.2 or later server context with the certificate chain and key
// (PEM); nullptr when it cannot be made, *loadFailed telling whether it was
// the files that would not load.
SSL_CTX* NewServerContext(const std::string& certPath, const std::string& keyPath, bool* loadFailed);

std::string Lower(std::string s);

bool WriteAll(SSL* ssl, std::string_view data);

// The face's reading of a Content-Length value; nullopt when it is malformed.
using ContentLengthParser = std::optional<size_t> (*)(const std::string& value);

// Reads one request; false at the end of the connection or on a malformed
// one (a head over kMaxHttpHead, a bad or larger length than maxBody).
// `pending` holds what was read past the request, for the next one.
bool ReadRequest(SSL* ssl, std::string& pending, HttpRequest& req, size_t maxBody, ContentLengthParser contentLength);

}  // namespace kivsimd
