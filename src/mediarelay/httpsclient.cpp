/*
 * Carries out one HTTPS request per connection and parses the answer. Request runs Once, and a
 * second time when the connection failed or timed out. Once connects, shakes hands, has the
 * certificate judged, sends the request with the matching cookies and reads until the answer is
 * complete, all against a single deadline that Drive enforces on the TLS steps. The TLS object of
 * the latest exchange stays in lastSsl_ until the next one, so that its certificate can still be
 * accepted afterwards.
 */
#include "httpsclient.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "certcheck.hpp"
#include "cmdline.hpp"
#include "sslsocket.hpp"

namespace {

constexpr size_t kMaxAnswer = 1 << 20;

bool IEquals(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// From "SID=abc; Path=/app; Secure" come the name SID, the value abc, the path /app and the
// attributes from the first semicolon on. Without an equals sign the whole pair is the name and
// the value is empty.
HttpCookie ParseSetCookie(const std::string& line) {
    HttpCookie c;
    size_t semi = line.find(';');
    std::string pair = line.substr(0, semi);
    size_t eq = pair.find('=');
    c.name = Trim(pair.substr(0, eq));
    c.value = eq == std::string::npos ? std::string() : Trim(pair.substr(eq + 1));
    if (semi != std::string::npos) {
        c.attributes = line.substr(semi);
        size_t pos = 0;
        std::string attrs = c.attributes;
        while ((pos = attrs.find(';', pos)) != std::string::npos) {
            size_t next = attrs.find(';', pos + 1);
            std::string a = Trim(attrs.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
            size_t aeq = a.find('=');
            if (aeq != std::string::npos && IEquals(Trim(a.substr(0, aeq)), "path")) c.path = Trim(a.substr(aeq + 1));
            pos = pos + 1;
        }
    }
    return c;
}

// Decodes a chunked body; false when it is malformed or incomplete.
bool Unchunk(const std::string& in, std::string& out) {
    // For the input 4, CRLF, Wiki, CRLF, 0, CRLF the size ends at offset 1, the data starts at 3,
    // and pos moves to 3 + 4 + 2 = 9, where the 0 ends the body.
    size_t pos = 0;
    for (;;) {
        size_t eol = in.find("\r\n", pos);
        if (eol == std::string::npos) return false;
        char* end = nullptr;
        std::string sizeText = in.substr(pos, eol - pos);
        unsigned long n = std::strtoul(sizeText.c_str(), &end, 16);
        // No hex digit at all, or a size past the limit; an overflowing number comes back from
        // strtoul as its largest value and is refused here too.
        if (end == sizeText.c_str() || n > kMaxAnswer) return false;
        pos = eol + 2;
        if (n == 0) return true;
        if (in.size() - pos < n) return false;
        out.append(in, pos, n);
        pos += n + 2;
        if (pos > in.size()) return false;
    }
}

using Clock = std::chrono::steady_clock;

// Runs one TLS step (handshake, write or read) on the non-blocking socket
// until it completes or the exchange's deadline passes: a peer that sends a
// byte now and then cannot stretch the exchange beyond it. The step's result;
// timedOut when the deadline ended it.
template <class Step>
int Drive(SSL* ssl, int fd, Clock::time_point deadline, bool& timedOut, Step step) {
    for (;;) {
        // A step that has to be repeated must use the same arguments, as OpenSSL requires for a
        // pending write.
        int n = step();
        if (n > 0) return n;
        int e = SSL_get_error(ssl, n);
        short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (!events) return n;
        long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            return -1;
        }
        pollfd p{fd, events, 0};
        // A timeout or a signal simply leads to another step; the deadline test above ends the
        // loop. The cap keeps the value within an int.
        int r = poll(&p, 1, int(std::min<long long>(left, 1 << 30)));
        if (r < 0 && errno != EINTR) return -1;
    }
}

}  // namespace

// Also serves as the test for completeness while an answer is still arriving, so false can mean
// unfinished as well as malformed. It adds cookies to r before it knows the outcome, so r should
// be fresh.
bool ParseHttpAnswer(const std::string& raw, HttpResponse& r) {
    size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    size_t eol = raw.find("\r\n");
    std::string statusLine = raw.substr(0, eol);
    // The status digits begin at offset 9, so "HTTP/1.1 200" with its 12 characters is the
    // shortest line taken.
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12) return false;
    r.status = std::atoi(statusLine.c_str() + 9);
    long length = -1;
    bool chunked = false;
    size_t pos = eol + 2;
    while (pos < headEnd) {
        size_t next = raw.find("\r\n", pos);
        std::string line = raw.substr(pos, next - pos);
        pos = next + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        if (IEquals(name, "content-length")) length = std::atol(value.c_str());
        else if (IEquals(name, "transfer-encoding") && value.find("chunked") != std::string::npos) chunked = true;
        else if (IEquals(name, "set-cookie")) r.cookies.push_back(ParseSetCookie(value));
    }
    std::string body = raw.substr(headEnd + 4);
    // Chunked coding wins over a length. With neither, the body is whatever has come so far, which
    // is complete only when the peer closes.
    if (chunked) {
        std::string plain;
        if (!Unchunk(body, plain)) return false;
        r.body = std::move(plain);
    } else if (length >= 0) {
        if (body.size() < size_t(length)) return false;
        r.body = body.substr(0, size_t(length));
    } else {
        r.body = std::move(body);
    }
    return true;
}

HttpsClient::HttpsClient(std::string host, int port, int timeoutSeconds)
    : host_(std::move(host)), port_(port), timeout_(timeoutSeconds) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx && !certcheck::ConfigureContext(ctx)) { SSL_CTX_free(ctx); ctx = nullptr; }
    ctx_ = ctx;
}

HttpsClient::~HttpsClient() {
    if (lastSsl_) SSL_free(static_cast<SSL*>(lastSsl_));
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
    ClearCookies();
}

void HttpsClient::ClearCookies() {
    for (auto& c : cookies_) OPENSSL_cleanse(c.value.data(), c.value.size());
    cookies_.clear();
}

bool HttpsClient::AcceptLastCertificate() {
    return lastSsl_ && certcheck::AcceptPresented(static_cast<SSL*>(lastSsl_));
}

// Encodes byte by byte: "a b&c" becomes a%20b%26c, and a space is never written as a plus sign.
std::string HttpsClient::FormEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

HttpResult HttpsClient::Request(const std::string& method, const std::string& path, const std::string& body,
                                HttpResponse& response, bool judgeLater) {
    HttpResult r = Once(method, path, body, response, judgeLater);
    // Each attempt has its own deadline, so a call may last up to about twice the timeout. A
    // request whose answer timed out is sent again, POST included.
    if (r == HttpResult::ConnectFailed || r == HttpResult::Timeout) r = Once(method, path, body, response, judgeLater);
    return r;
}

HttpResult HttpsClient::Once(const std::string& method, const std::string& path, const std::string& body,
                             HttpResponse& response, bool judgeLater) {
    response = HttpResponse{};
    if (!ctx_) return HttpResult::ConnectFailed;
    // One deadline for the whole exchange: connection, handshake, request
    // and answer.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_);
    int fd = ConnectTcp(host_.c_str(), port_, timeout_, true);
    if (fd < 0) return (errno == EAGAIN || errno == EINPROGRESS) ? HttpResult::Timeout : HttpResult::ConnectFailed;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return HttpResult::ConnectFailed;
    }
    bool timedOut = false;
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    if (lastSsl_) SSL_free(static_cast<SSL*>(lastSsl_));
    lastSsl_ = ssl;
    lastCertFailed_ = false;
    // Ends an exchange early. Stale entries in OpenSSL's error queue would mislead a later
    // SSL_get_error, so they are cleared; the TLS object stays for AcceptLastCertificate.
    auto failed = [&](HttpResult why) {
        ERR_clear_error();
        close(fd);
        return why;
    };
    if (!ssl || SSL_set_fd(ssl, fd) != 1 || !certcheck::ExpectPeer(ssl, host_)) return failed(HttpResult::ConnectFailed);
    if (Drive(ssl, fd, deadline, timedOut, [&] { return SSL_connect(ssl); }) != 1)
        return failed(timedOut ? HttpResult::Timeout : HttpResult::ConnectFailed);
    lastCertFailed_ = certcheck::Judge(ssl) == certcheck::Verdict::Failed;
    // With judgeLater the request is sent even so, and lastCertFailed_ keeps the verdict.
    if (lastCertFailed_ && !judgeLater) {
        SSL_shutdown(ssl);
        return failed(HttpResult::CertFailed);
    }

    bool v6 = IsValidIPv6(host_);
    std::string req = method + " " + path + " HTTP/1.1\r\nHost: " + (v6 ? "[" + host_ + "]" : host_) + ":" +
                      std::to_string(port_) + "\r\nUser-Agent: mediarelay/2.9\r\nAccept: */*\r\nConnection: close\r\n";
    std::string cookieLine;
    for (const auto& c : cookies_) {
        // A cookie goes out only when the request path begins with its path; an empty one matches
        // everything.
        if (path.rfind(c.path, 0) != 0) continue;
        if (!cookieLine.empty()) cookieLine += "; ";
        cookieLine += c.name + "=" + c.value;
    }
    if (!cookieLine.empty()) req += "Cookie: " + cookieLine + "\r\n";
    if (!body.empty() || method == "POST") {
        req += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    req += "\r\n" + body;
    int w = Drive(ssl, fd, deadline, timedOut, [&] { return SSL_write(ssl, req.data(), int(req.size())); });
    // Wiping overwrites the bytes but not the size, so the comparison below still holds.
    OPENSSL_cleanse(req.data(), req.size());
    OPENSSL_cleanse(cookieLine.data(), cookieLine.size());
    if (w != int(req.size())) return failed(timedOut ? HttpResult::Timeout : HttpResult::ConnectFailed);

    std::string raw;
    char buf[16384];
    for (;;) {
        int n = Drive(ssl, fd, deadline, timedOut, [&] { return SSL_read(ssl, buf, sizeof buf); });
        if (n > 0) {
            if (raw.size() + size_t(n) > kMaxAnswer) { response.overflow = true; break; }
            raw.append(buf, size_t(n));
            HttpResponse probe;
            // An answer without a length would parse at once with only part of its body, so an
            // early end needs that header; otherwise reading goes on until the peer closes.
            if (ParseHttpAnswer(raw, probe) && raw.find("Content-Length") != std::string::npos) break;
            continue;
        }
        // Close, error and deadline all end here; the parser then decides whether what arrived is
        // enough.
        break;
    }
    // The result is still Ok, so the caller has to look at overflow and not only at the result.
    if (response.overflow) {
        // Too large to keep: only the status counts; the body is refused.
        if (raw.rfind("HTTP/1.", 0) == 0 && raw.size() > 12) response.status = std::atoi(raw.c_str() + 9);
    } else if (!ParseHttpAnswer(raw, response)) {
        OPENSSL_cleanse(raw.data(), raw.size());
        return failed(timedOut ? HttpResult::Timeout : HttpResult::BadAnswer);
    }
    OPENSSL_cleanse(raw.data(), raw.size());
    SSL_shutdown(ssl);   // non-blocking: sent if it can leave at once
    ERR_clear_error();
    close(fd);
    return HttpResult::Ok;
}
