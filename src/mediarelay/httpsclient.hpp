// The web session's own HTTPS client: one connection per request, answers held
// in memory only, cookies kept in memory, nothing printed.
#pragma once

#include <string>
#include <vector>

struct HttpCookie {
    std::string name, value;
    std::string attributes;   // the rest of the Set-Cookie line, from the first ';'
    std::string path = "/";
};

struct HttpResponse {
    int status = 0;
    std::string body;
    bool overflow = false;    // the answer was larger than the client keeps
    std::vector<HttpCookie> cookies;   // Set-Cookie lines of this answer
};

enum class HttpResult { Ok, ConnectFailed, Timeout, CertFailed, BadAnswer };

class HttpsClient {
public:
    HttpsClient(std::string host, int port, int timeoutSeconds = 120);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // Sends one request (tried twice after a connection failure or a time-out).
    // Each try has one deadline of timeoutSeconds for all of it, however the
    // peer spaces its bytes.
    // With judgeLater the answer is read even from a peer whose certificate
    // failed, and the verdict is left in LastCertFailed(); otherwise such a
    // peer gets nothing and the result is CertFailed.
    HttpResult Request(const std::string& method, const std::string& path, const std::string& body,
                       HttpResponse& response, bool judgeLater = false);
    bool LastCertFailed() const { return lastCertFailed_; }
    // Accepts the certificate of the last connection (the user said yes).
    bool AcceptLastCertificate();

    std::vector<HttpCookie>& Cookies() { return cookies_; }
    void ClearCookies();

    static std::string FormEncode(const std::string& text);

private:
    HttpResult Once(const std::string& method, const std::string& path, const std::string& body,
                    HttpResponse& response, bool judgeLater);
    std::string host_;
    int port_;
    int timeout_;
    void* ctx_ = nullptr;          // SSL_CTX
    void* lastSsl_ = nullptr;      // SSL of the last connection, kept for acceptance
    bool lastCertFailed_ = false;
    std::vector<HttpCookie> cookies_;
};

// Parses an HTTP answer (status line, headers, body by length, chunks or end).
bool ParseHttpAnswer(const std::string& raw, HttpResponse& response);
