/*
 * Carries HTTP/1.1 requests and replies over OpenSSL for the faces. A face makes one context at
 * start; then, for each accepted connection, it calls ReadRequest in a loop and answers through
 * WriteAll. The only state between requests is the caller's `pending` buffer, which must stay with
 * its connection. Failures come back as false or nullptr and nothing is sent to the peer.
 */
#include "httptls.hpp"

#include <cctype>

namespace kivsimd {

SSL_CTX* NewServerContext(const std::string& certPath, const std::string& keyPath, bool* loadFailed) {
    *loadFailed = false;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // OpenSSL returns 1 on success only. The certificate goes first so that loading the key also
    // checks that the two match.
    if (SSL_CTX_use_certificate_chain_file(ctx, certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        *loadFailed = true;
        return nullptr;
    }
    return ctx;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool WriteAll(SSL* ssl, std::string_view data) {
    while (!data.empty()) {
        int n = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
        // Covers errors, a closed peer and an expired socket timeout alike; part of the data may
        // already have gone out.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReadRequest(SSL* ssl, std::string& pending, HttpRequest& req, size_t maxBody, ContentLengthParser contentLength) {
    size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        if (pending.size() > kMaxHttpHead) return false;
        char buf[4096];
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<size_t>(n));
    }
    std::string head = pending.substr(0, end);
    pending.erase(0, end + 4);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = sp1 == std::string::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) return false;
    // Clears headers and body of the previous request, as callers reuse one object.
    req = HttpRequest{};
    req.method = requestLine.substr(0, sp1);
    req.path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    for (size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2; pos < head.size();) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        if (auto colon = line.find(':'); colon != std::string::npos) {
            size_t v = line.find_first_not_of(' ', colon + 1);
            // A repeated header keeps only its last value.
            req.headers[Lower(line.substr(0, colon))] = v == std::string::npos ? "" : line.substr(v);
        }
        pos = e + 2;
    }
    // Without a Content-Length the body is empty.
    size_t length = 0;
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) {
        auto n = contentLength(it->second);
        if (!n || *n > maxBody) return false;
        length = *n;
    }
    while (pending.size() < length) {
        char buf[16384];
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<size_t>(n));
    }
    // Takes exactly the announced bytes; the rest stays for the next call.
    req.body = pending.substr(0, length);
    pending.erase(0, length);
    return true;
}

}  // namespace kivsimd
