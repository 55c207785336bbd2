// kivsimd's remote face: the Kiv's HTTPS request pages under /cgi-bin/ that
// korvex -r talks to (discover, login with its refresh page and ssn_stat
// polling, exec, putfile, logout), with a "sid" session cookie and HTTP/1.1
// keep-alive, over TLS with the certificate and key given on the command line.
//
//   --remote-listen ADDR:PORT   (repeatable; [::1]:0 for IPv6, port 0 = any)
//   --remote-cert PATH  --remote-key PATH
//
// The server is written straight on OpenSSL rather than on an HTTP library
// so that faults can be injected at the byte level (short bodies, missing
// lengths, dropped connections, stalled handshakes). Every handshake and
// request goes to the request log with its connection number, so tests and
// benchmarks can count connections, handshakes and requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "face.hpp"
#include "fwcmd.hpp"
#include "httptls.hpp"
#include "listener.hpp"
#include "remotestore.hpp"
#include "simstate.hpp"

namespace {

namespace rs = kivsim::remote;

// Enough for the largest putfile body, 40 + 49152 = 49192 bytes. A request that announces more
// than this makes ReadRequest fail, and Serve then ends the connection without a reply.
constexpr size_t kMaxBody = 1 << 20;
// Used twice: as the socket timeout set in ConnThread, and as the bound on how long
// StallUntilClosed holds a connection.
constexpr int kIoTimeoutSec = 30;

std::vector<std::string> g_listenSpecs;
std::string g_certPath, g_keyPath;
// One descriptor per entry of g_listenSpecs, in the same order; accepting starts only once the
// list is complete.
std::vector<int> g_listenFds;
// Made in Start, used by Serve for each connection's SSL object, released in Stop.
SSL_CTX* g_ctx = nullptr;
kivsimd::Acceptor g_acceptor;

// State of one logged-in user, keyed by session id in g_sessions. It is tied to the cookie and not
// to a connection, so a client may log in on one connection and go on with another.
struct Session {
    std::string user;
    bool readOnly = false;
    std::map<std::string, std::string> uploads;   // tag -> bytes assembled so far
};
// Guards g_sessions together with the uploads inside each Session, because connections are served
// from ConnThread and may use the same session at once.
std::mutex g_sessionMutex;
std::map<std::string, Session> g_sessions;

// ---- HTTP plumbing -------------------------------------------------------

using Request = kivsimd::HttpRequest;
using kivsimd::Lower;
using kivsimd::WriteAll;

// Filled by ApplyFault first and then, if the rule lets the page run, by the page handler. The
// defaults suit an XML page that keeps the connection open, so code sets only what differs.
struct Reply {
    int status = 200;
    std::string contentType = "text/xml";
    std::string body;
    std::vector<std::string> extraHeaders;
    bool close = false;
    // Fault shapes of the reply itself.
    bool dropBeforeReply = false;
    // Serve halves a body of more than 10 bytes and SendReply then announces 100 more than what is
    // left: a 60-byte body goes out as 30 bytes under a Content-Length of 130.
    bool shortBody = false;
    // Without a length only the end of the connection marks the end of the body, so ApplyFault
    // sets close along with this flag.
    bool noLength = false;
    bool stall = false;
};

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 407: return "Proxy Authentication Required";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// std::stoul throws when the text does not start with a number or the number overflows; either
// becomes nullopt, on which ReadRequest gives up the request.
std::optional<size_t> ContentLength(const std::string& value) {
    try {
        return std::stoul(value);
    } catch (...) {
        return std::nullopt;
    }
}

// Reads one request; false at the end of the connection or on a bad request.
bool ReadRequest(SSL* ssl, std::string& pending, Request& req) {
    return kivsimd::ReadRequest(ssl, pending, req, kMaxBody, ContentLength);
}

// Builds head and body as one string so that WriteAll gets the reply in a single call. False means
// the write failed and the connection is of no more use.
bool SendReply(SSL* ssl, const Reply& r) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    head += "Server: kivsimd\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    for (const auto& h : r.extraHeaders) head += h + "\r\n";
    if (!r.noLength) {
        size_t announced = r.shortBody ? r.body.size() + 100 : r.body.size();
        head += "Content-Length: " + std::to_string(announced) + "\r\n";
    }
    head += r.close ? "Connection: close\r\n" : "Connection: Keep-Alive\r\n";
    head += "\r\n";
    return WriteAll(ssl, head + r.body);
}

// ---- page helpers -----------------------------------------------------------

std::string XmlUnescape(std::string_view s) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass from left to right that never looks again at its own output, so "&amp;lt;" becomes
    // "&lt;" and not "<". An '&' that starts none of the five entities is copied as it is.
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&') {
            for (const auto& [ent, ch] : kEntities) {
                if (s.substr(i).starts_with(ent)) {
                    out += ch;
                    i += std::strlen(ent);
                    done = true;
                    break;
                }
            }
        }
        if (!done) out += s[i++];
    }
    return out;
}

// Covers the same five characters as XmlUnescape, which therefore restores the text exactly.
std::string XmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// The text between <TAG> and </TAG>, if both are there.
std::optional<std::string> Tag(std::string_view doc, const std::string& tag) {
    // Matches the plain tag without attributes and takes its first occurrence. For "RC" in
    // "<RC>0x0</RC>", a moves from 0 to 4, b is 7, and the result is "0x0".
    size_t a = doc.find("<" + tag + ">");
    if (a == std::string::npos) return std::nullopt;
    a += tag.size() + 2;
    size_t b = doc.find("</" + tag + ">", a);
    if (b == std::string::npos) return std::nullopt;
    return std::string(doc.substr(a, b - a));
}

// The inner text is inserted as markup, so free text must go through XmlEscape before it gets
// here.
std::string Doc(const std::string& root, const std::string& inner) {
    return "<?xml version='1.0'?><" + root + "><RESP>" + inner + "</RESP></" + root + ">";
}

// Takes the value up to the next ';' or the end: "a=1; sid=ab12; b=2" gives "ab12". No cookie
// header and no sid both give an empty string, which SessionValid refuses.
std::string SessionOf(const Request& req) {
    auto it = req.headers.find("cookie");
    if (it == req.headers.end()) return {};
    const std::string& c = it->second;
    size_t p = c.find("sid=");
    if (p == std::string::npos) return {};
    p += 4;
    size_t e = c.find(';', p);
    return c.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// The optional copy is a snapshot taken under the lock, so the caller can read it afterwards
// without holding the mutex. Later changes to the session do not show in it.
bool SessionValid(const std::string& sid, Session* copy = nullptr) {
    if (sid.empty()) return false;
    std::lock_guard<std::mutex> g(g_sessionMutex);
    auto it = g_sessions.find(sid);
    if (it == g_sessions.end()) return false;
    if (copy) *copy = it->second;
    return true;
}

// The bytes come from OpenSSL's random generator, so ids cannot be guessed from earlier ones; an
// empty result means that the generator failed.
std::string NewSessionId() {
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) return {};
    return kivsim::HexBytes(raw, sizeof raw);
}

// The result chooses the handler in Serve, the fault rules that are looked up and the name in the
// request log. The query is cut first and the rest must match exactly: "/cgi-bin/exec?x=1" gives
// "exec", "/cgi-bin/exec/" gives "other".
std::string PageName(const std::string& path) {
    static const char* kPages[] = {"discover", "login", "ssn_stat", "exec", "putfile", "logout"};
    std::string p = path.substr(0, path.find('?'));
    for (const char* page : kPages) {
        if (p == std::string("/cgi-bin/") + page) return page;
    }
    return "other";
}

// ---- the pages --------------------------------------------------------------

constexpr const char* kRcNoSession = "0x140003";

// Needs no session, so a client can ask before logging in. The second argument of each GetConfig
// call is the value used when nothing is configured.
void Discover(const Request&, Reply& r, std::vector<std::pair<std::string, std::string>>&) {
    r.body = Doc("DISCOVER", "<RC>0x0</RC><ENDPOINTTYPE>" + XmlEscape(rs::GetConfig("endpoint-type", "KIV")) +
                                 "</ENDPOINTTYPE><ENDPOINTVER>" + XmlEscape(rs::GetConfig("endpoint-ver", "2.10")) +
                                 "</ENDPOINTVER><PROTOCOLTYPE>" + XmlEscape(rs::GetConfig("protocol-type", "HTTPS")) +
                                 "</PROTOCOLTYPE><PROTOCOLVER>" + XmlEscape(rs::GetConfig("protocol-ver", "2.0")) +
                                 "</PROTOCOLVER>");
}

// Checks in a fixed order: form of the request, forced code, credentials. Only a request that
// passes all three opens a session; each refusal travels as an RC in the document while the HTTP
// status stays 200.
void Login(const Request& req, Reply& r, std::vector<std::pair<std::string, std::string>>& log,
           const std::string& rcOverride) {
    // The document travels with its terminating NUL.
    std::string_view doc(req.body);
    // Shortens only the view. req.body keeps its last byte, which the terminator check below still
    // looks at.
    if (!doc.empty() && doc.back() == '\0') doc.remove_suffix(1);
    auto user = Tag(doc, "USERNAME");
    auto password = Tag(doc, "PASSWORD");
    // A missing NUL is only noted in the log; the login goes on.
    if (!req.body.empty() && req.body.back() != '\0') log.emplace_back("terminator", "missing");
    if (!user || !password || req.method != "POST") {
        r.body = Doc("LOGIN", "<RC>0x140001</RC>");
        log.emplace_back("rc", "0x140001");
        return;
    }
    std::string name = XmlUnescape(*user);
    log.emplace_back("user", name);
    log.emplace_back("password", kivsim::Masked());
    // A forced code is answered before the password check, so even right credentials get it and no
    // session is opened.
    if (!rcOverride.empty()) {
        r.body = Doc("LOGIN", "<RC>" + rcOverride + "</RC>");
        log.emplace_back("rc", rcOverride);
        return;
    }
    bool readOnly = false;
    if (rs::CheckUser(name, XmlUnescape(*password), &readOnly) != rs::AuthResult::Ok) {
        r.body = Doc("LOGIN", "<RC>0x140004</RC>");
        log.emplace_back("rc", "0x140004");
        return;
    }
    std::string sid = NewSessionId();
    {
        std::lock_guard<std::mutex> g(g_sessionMutex);
        g_sessions[sid] = Session{name, readOnly, {}};
    }
    std::string state = rs::GetConfig("login-state", "");
    // STATE is left out altogether when no login-state is configured, so a client must cope with a
    // login reply that lacks it.
    r.body = Doc("LOGIN", "<RC>0x0</RC><SID>" + sid + "</SID>" + (state.empty() ? "" : "<STATE>" + state + "</STATE>"));
    r.extraHeaders.push_back("Set-Cookie: sid=" + sid + "; path=/cgi-bin/; Secure; HttpOnly");
    log.emplace_back("rc", "0x0");
    log.emplace_back("session", "opened");
}

// Answers one poll. The session is checked first, so a request without one does not take an entry
// from poll-states.
void SsnStat(const Request& req, Reply& r, std::vector<std::pair<std::string, std::string>>& log) {
    if (!SessionValid(SessionOf(req))) {
        r.body = Doc("SSNSTAT", std::string("<RC>") + kRcNoSession + "</RC>");
        log.emplace_back("session", "none");
        return;
    }
    std::string state = rs::TakeListConfig("poll-states", "0x0");
    r.body = Doc("SSNSTAT", "<RC>0x0</RC><STATE>" + state + "</STATE>");
    log.emplace_back("state", state);
}

// The reply carries two codes: RC tells whether the request was accepted, CMDRC what the command
// returned. A command that fails is therefore still answered with RC 0x0.
void Exec(const Request& req, Reply& r, std::vector<std::pair<std::string, std::string>>& log,
          const std::string& rcOverride) {
    if (!SessionValid(SessionOf(req))) {
        r.body = Doc("EXEC", std::string("<RC>") + kRcNoSession + "</RC>");
        log.emplace_back("session", "none");
        return;
    }
    std::string_view doc(req.body);
    if (!doc.empty() && doc.back() == '\0') doc.remove_suffix(1);
    auto input = Tag(doc, "CMDINPUT");
    if (!input || req.method != "POST") {
        r.body = Doc("EXEC", "<RC>0x140001</RC>");
        return;
    }
    // Comes after the session and form checks, so a bad request keeps its own error code; the
    // command itself is not run.
    if (!rcOverride.empty()) {
        r.body = Doc("EXEC", "<RC>" + rcOverride + "</RC>");
        return;
    }
    // The command text may carry passwords and PINs: it is logged masked.
    std::string cmd = XmlUnescape(*input);
    log.emplace_back("cmdlen", std::to_string(cmd.size()));
    log.emplace_back("line", kivsim::kiv::MaskCommandLine(cmd));
    // Scripted replies first; every other line goes to the firmware's
    // command processor, as on the other faces.
    rs::ExecResult res;
    if (auto scripted = rs::ScriptedExec(cmd)) {
        res = *scripted;
    } else {
        kivsim::kiv::FwReply fw = kivsim::kiv::RunFirmwareCommand(cmd);
        res = {static_cast<uint32_t>(fw.rc), fw.text};
    }
    char code[16];
    // Eight hex digits at most, so the prefix and the NUL fit easily in the 16 bytes.
    std::snprintf(code, sizeof code, "0x%x", res.code);
    log.emplace_back("cmdrc", code);
    r.body = Doc("EXEC", std::string("<RC>0x0</RC><CMDRC>") + code + "</CMDRC><CMDOUTPUT>" + XmlEscape(res.output) +
                             "</CMDOUTPUT>");
}

// The body is a 40-byte header and then data: a NUL-padded tag in bytes 0-31, the length in 32-35,
// the sequence in 36. Sequence 0 is a whole file in one piece, 1 the first, 2 a middle and 3 the
// last piece. The answer is a status word: 0 accepted, 1 read-only user, 2 no session, 3 malformed
// or out of order.
void PutFile(const Request& req, Reply& r, std::vector<std::pair<std::string, std::string>>& log) {
    r.contentType = "application/octet-stream";
    // Writes the word little-endian whatever the host's byte order, so 3 goes out as 03 00 00 00.
    // It also logs the result, so each path must call it exactly once.
    auto status = [&](uint32_t s) {
        unsigned char b[4] = {static_cast<unsigned char>(s), static_cast<unsigned char>(s >> 8),
                              static_cast<unsigned char>(s >> 16), static_cast<unsigned char>(s >> 24)};
        r.body.assign(reinterpret_cast<const char*>(b), 4);
        log.emplace_back("result", std::to_string(s));
    };
    std::string sid = SessionOf(req);
    Session s;
    if (!SessionValid(sid, &s)) { log.emplace_back("session", "none"); return status(2); }
    if (s.readOnly) return status(1);
    const std::string& b = req.body;
    if (b.size() < 40) return status(3);
    // strnlen stops at 32, so a tag that fills its whole field needs no NUL.
    std::string tag(b.data(), strnlen(b.data(), 32));
    // Little-endian: bytes 00 C0 00 00 give 49152. The top byte is widened to uint32_t before the
    // shift, since shifting an int by 24 could reach the sign bit.
    uint32_t len = static_cast<unsigned char>(b[32]) | static_cast<unsigned char>(b[33]) << 8 |
                   static_cast<unsigned char>(b[34]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(b[35])) << 24;
    unsigned seq = static_cast<unsigned char>(b[36]);
    log.emplace_back("tag", tag);
    log.emplace_back("length", std::to_string(len));
    log.emplace_back("sequence", std::to_string(seq));
    // The body must be exactly header plus data: a full piece of 49152 bytes makes 49192. Missing
    // or surplus bytes are refused before any upload is touched.
    if (len == 0 || len > 49152 || b.size() != 40 + static_cast<size_t>(len) || seq > 3) return status(3);
    std::string assembled;
    {
        std::lock_guard<std::mutex> g(g_sessionMutex);
        auto& uploads = g_sessions[sid].uploads;
        // A middle or last piece belongs to an upload its first piece opened.
        if ((seq == 2 || seq == 3) && !uploads.count(tag)) {
            log.emplace_back("upload", "none");
            return status(3);
        }
        // operator[] creates the entry when it is absent, which is why the check for an opened
        // upload has to come before it.
        std::string& up = uploads[tag];
        // A repeated first piece starts the tag's upload over instead of adding to what an
        // abandoned attempt left.
        if (seq == 0 || seq == 1) up.clear();
        up.append(b, 40, len);
        if (seq == 0 || seq == 3) {
            // The bytes are moved out before the erase, which leaves `up` dangling; nothing may
            // use it after that.
            assembled = std::move(up);
            g_sessions[sid].uploads.erase(tag);
        }
    }
    // The file is written after g_sessionMutex is released, so other connections do not wait for
    // the disk and the two locks are never nested here.
    if (seq == 0 || seq == 3) {
        kivsim::StateLock lock;
        kivsim::WriteStateFile("remote_upload_" + tag, assembled);
    }
    // For sequence 1 or 2 this means only that the piece is held in the session; nothing has been
    // written to a file yet.
    status(0);
}

void Logout(const Request& req, Reply& r, std::vector<std::pair<std::string, std::string>>& log) {
    // Set before the session check, so the connection ends whether or not there was a session to
    // close.
    r.close = true;
    std::string sid = SessionOf(req);
    std::lock_guard<std::mutex> g(g_sessionMutex);
    // erase both tests and removes under one lock, so of two logouts with the same id only one
    // succeeds. Pieces of unfinished uploads go with the session.
    if (sid.empty() || !g_sessions.erase(sid)) {
        r.body = Doc("LOGOUT", std::string("<RC>") + kRcNoSession + "</RC>");
        log.emplace_back("session", "none");
        return;
    }
    r.body = Doc("LOGOUT", "<RC>0x0</RC>");
    log.emplace_back("session", "closed");
}

// ---- connections ----------------------------------------------------------

std::string SelfUrl(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    char host[INET6_ADDRSTRLEN] = "127.0.0.1";
    int port = 0;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
        if (ss.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
            port = ntohs(a->sin6_port);
            return "https://[" + std::string(host) + "]:" + std::to_string(port) + "/cgi-bin/login";
        }
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        port = ntohs(a->sin_port);
    }
    return "https://" + std::string(host) + ":" + std::to_string(port) + "/cgi-bin/login";
}

// Applies a fault rule to the reply; false when the rule answers the page
// itself (the page handler then does not run).
bool ApplyFault(const rs::Fault& f, int fd, Reply& r, std::string& rcOverride) {
    // Only Login and Exec are handed rcOverride; with this rule the other pages answer as usual.
    if (f.kind == "rc") { rcOverride = f.arg; return true; }
    if (f.kind == "drop") { r.dropBeforeReply = true; return false; }
    if (f.kind == "stall") { r.stall = true; return false; }
    if (f.kind == "short") { r.shortBody = true; r.close = true; return true; }
    if (f.kind == "nolength") { r.noLength = true; r.close = true; return true; }
    if (f.kind == "http") {
        r.status = f.arg.empty() ? 500 : std::atoi(f.arg.c_str());
        r.contentType = "text/html";
        r.body = "<html><body>" + std::to_string(r.status) + "</body></html>";
        return false;
    }
    if (f.kind == "redirect") {
        r.status = 302;
        r.contentType = "text/html";
        // Three cases: "none" sends a 302 without a Location, an empty argument points to this
        // face's login page, and other text is used as the target.
        if (f.arg != "none") r.extraHeaders.push_back("Location: " + (f.arg.empty() ? SelfUrl(fd) : f.arg));
        r.body = "<html><body>moved</body></html>";
        return false;
    }
    if (f.kind == "refresh") {
        r.contentType = "text/html";
        r.body = "<html><head><META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=" + (f.arg.empty() ? SelfUrl(fd) : f.arg) +
                 "\"></head><body></body></html>";
        return false;
    }
    if (f.kind == "status") {
        // A putfile answer: the 4-byte little-endian status word N.
        uint32_t v = static_cast<uint32_t>(std::strtoul(f.arg.c_str(), nullptr, 0));
        unsigned char w[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        r.contentType = "application/octet-stream";
        r.body.assign(reinterpret_cast<const char*>(w), 4);
        return false;
    }
    if (f.kind == "pass") return true;   // answered normally; the rule only counts
    if (f.kind == "body") {
        r.body = f.arg;
        return false;
    }
    if (f.kind == "big") {
        // The output alone is 70000 bytes, more than the 16384 a TLS record can carry, so the
        // client has to put the reply together from several reads.
        r.body = Doc("EXEC", "<RC>0x0</RC><CMDRC>0x0</CMDRC><CMDOUTPUT>" + std::string(70000, 'x') + "</CMDOUTPUT>");
        return false;
    }
    // A kind not listed above changes nothing: the page runs normally, though Serve has already
    // logged the fault.
    return true;
}

// Waits until the peer closes or the face stops; used for stalled faults.
void StallUntilClosed(int fd) {
    // 300 rounds of at most 100 ms make about 30 seconds. The short poll lets the stopping flag be
    // noticed quickly; whatever the peer sends is read from the raw socket and thrown away.
    for (int i = 0; i < kIoTimeoutSec * 10 && !g_acceptor.stopping; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            if (recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }
}

// Runs one connection from handshake to close. Requests are answered strictly one after another,
// and the loop ends on a failed read or write, a reply marked close, a drop or stall fault, or
// when the face stops.
void Serve(int fd, long conn) {
    std::string connText = std::to_string(conn);
    // Looked up before any TLS object exists, so the client gets no handshake byte at all. A
    // "stall" holds the connection open first; other kinds end it at once.
    if (auto f = rs::TakeFault("handshake"); f && f->page == "handshake") {
        kivsim::LogRequest("remote", "handshake", {{"conn", connText}, {"fault", f->kind}}, 0);
        if (f->kind == "stall") StallUntilClosed(fd);
        return;
    }
    SSL* ssl = SSL_new(g_ctx);
    if (!ssl) return;
    // SSL_set_fd does not hand over the descriptor: SSL_free leaves it open, and closing it is not
    // done in this function.
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        kivsim::LogRequest("remote", "handshake", {{"conn", connText}, {"result", "failed"}}, 1);
        SSL_free(ssl);
        return;
    }
    kivsim::LogRequest("remote", "handshake", {{"conn", connText}}, 0);
    // Lives across requests, since one read may already contain the start of the next request.
    std::string pending;
    Request req;
    while (!g_acceptor.stopping && ReadRequest(ssl, pending, req)) {
        std::string page = PageName(req.path);
        std::vector<std::pair<std::string, std::string>> log{{"conn", connText}, {"method", req.method}};
        if (page == "other") log.emplace_back("path", req.path);
        log.emplace_back("cookie", SessionOf(req).empty() ? "no" : "yes");
        Reply r;
        std::string rcOverride;
        bool run = true;
        // The rule is applied before the handler, so flags such as shortBody or noLength stay in
        // the reply while the handler fills in the body.
        if (auto f = rs::TakeFault(page)) {
            log.emplace_back("fault", f->kind);
            run = ApplyFault(*f, fd, r, rcOverride);
        }
        if (run) {
            if (page == "discover") Discover(req, r, log);
            else if (page == "login") Login(req, r, log, rcOverride);
            else if (page == "ssn_stat") SsnStat(req, r, log);
            else if (page == "exec") Exec(req, r, log, rcOverride);
            else if (page == "putfile") PutFile(req, r, log);
            else if (page == "logout") Logout(req, r, log);
            else { r.status = 404; r.contentType = "text/html"; r.body = "<html><body>404</body></html>"; }
        }
        // Can only add a close; one already asked for by Logout or a fault stays.
        if (Lower(req.headers["connection"]) == "close") r.close = true;
        // Logged before anything is sent, so dropped and stalled replies are counted too.
        kivsim::LogRequest("remote", page, log, r.status);
        if (r.dropBeforeReply) break;
        if (r.stall) { StallUntilClosed(fd); break; }
        if (r.shortBody && r.body.size() > 10) r.body.resize(r.body.size() / 2);
        if (!SendReply(ssl, r) || r.close) break;
    }
    SSL_free(ssl);
}

// The timeouts are set before Serve so that they also cover the handshake, where a silent client
// could otherwise hold the thread.
void ConnThread(int fd, long conn) {
    kivsimd::SetIoTimeouts(fd, kIoTimeoutSec);
    // Each reply goes out in one write and at once: no wait for the
    // acknowledgement of the handshake's or the previous reply's last segment.
    kivsimd::SetNoDelay(fd);
    Serve(fd, conn);
}

// "ADDR:PORT" or "[ADDR]:PORT" -> bound, listening socket; -1 when not.
int OpenListener(const std::string& address, int* boundPort) {
    // "[::1]:0" gives host "::1" and port "0". Without brackets the last colon divides the two. An
    // empty port text becomes 0, which means any free port.
    std::string host, port;
    if (!address.empty() && address[0] == '[') {
        size_t e = address.find("]:");
        if (e == std::string::npos) return -1;
        host = address.substr(1, e - 1);
        port = address.substr(e + 2);
    } else {
        size_t c = address.rfind(':');
        if (c == std::string::npos) return -1;
        host = address.substr(0, c);
        port = address.substr(c + 1);
    }
    return kivsimd::ListenLoopback(host, std::atoi(port.c_str()), 64, true, boundPort);
}

// ---- face registration ------------------------------------------------------

int Option(std::string_view key, std::string_view value) {
    if (key == "remote-listen") { if (value.empty()) return -1; g_listenSpecs.emplace_back(value); return 1; }
    if (key == "remote-cert") { if (value.empty()) return -1; g_certPath = value; return 1; }
    if (key == "remote-key") { if (value.empty()) return -1; g_keyPath = value; return 1; }
    return 0;
}

bool Enabled() { return !g_listenSpecs.empty(); }

// Returns 0 when the face is running and 1 on failure. Needs the values stored by Option.
int Start() {
    if (g_certPath.empty() || g_keyPath.empty()) {
        std::fprintf(stderr, "kivsimd: the remote face needs --remote-cert and --remote-key\n");
        return 1;
    }
    bool loadFailed = false;
    g_ctx = kivsimd::NewServerContext(g_certPath, g_keyPath, &loadFailed);
    if (!g_ctx) {
        if (loadFailed) std::fprintf(stderr, "kivsimd: cannot load the remote face's certificate or key\n");
        return 1;
    }
    for (size_t i = 0; i < g_listenSpecs.size(); ++i) {
        int port = 0;
        int fd = OpenListener(g_listenSpecs[i], &port);
        if (fd < 0) {
            const std::string& spec = g_listenSpecs[i];
            // The spec is taken apart again only for the message: "[::1]:443" gives host "::1",
            // without brackets as OpenListener passes it, and port 443.
            size_t c = spec.rfind(':');
            std::string host = c == std::string::npos ? spec : spec.substr(0, c);
            if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
            int wanted = c == std::string::npos ? 0 : std::atoi(spec.c_str() + c + 1);
            std::fprintf(stderr, "kivsimd: cannot listen on %s%s\n", spec.c_str(), kivsimd::ListenFailure(host, wanted).c_str());
            return 1;
        }
        g_listenFds.push_back(fd);
        // The first listener is reported as "remote", the next as "remote2", "remote3" and so on,
        // with the port really bound.
        KivsimReportPort(i == 0 ? "remote" : "remote" + std::to_string(i + 1), port);
    }
    // Accepting begins only after each address has been opened, so a failure on a later one means
    // that no connection was served.
    for (int fd : g_listenFds) g_acceptor.Run(fd, ConnThread);
    return 0;
}

// The order matters: no new connections, then drop the open ones, and the context last, because
// Serve creates its SSL objects from it.
void Stop() {
    g_acceptor.StopAccepting();
    g_acceptor.DropConnections();
    if (g_ctx) SSL_CTX_free(g_ctx);
}

const KivsimFace kRemoteFace{
    "remote",
    "  --remote-listen ADDR:PORT   serve the HTTPS request pages (loopback; [::1]:PORT for IPv6; repeatable)\n"
    "  --remote-cert PATH --remote-key PATH   its certificate chain and key (PEM)\n",
    Option, Enabled, Start, Stop};
KivsimFaceRegistrar g_registrar(&kRemoteFace);

}  // namespace
