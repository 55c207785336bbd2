// kivsimd face "media": the Kiv's web session pages used by mediarelay
// (login page, session, session token, virtual media configuration, logout)
// over HTTPS, and the redirection peer (face_media_peer.cpp).
//
// Users are seeded with `kivctl media-user`; a page's answer can be replaced
// with `kivctl media-page` to reach the client's failure paths.
#if __has_include(<httplib.h>)
#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "face.hpp"
#include "listener.hpp"
#include "face_media.hpp"
#include "simstate.hpp"

namespace mediaface {

// Serves a small login site over HTTPS and hands out the tokens that the redirection peer accepts.
// Option fills the shared Options and switches the face on; Start binds the page port, starts the
// peer, and only then runs the page thread. A login puts a cookie in g_sessions, later pages look
// it up with SessionOf, and the token page adds to g_tokens, which the peer asks through
// TokenIssued. Page replies go through Answer, where a state file can replace status and body.
// g_mutex guards both tables, since page handlers and peer channels run on different threads.
Options& Opts() {
    static Options o;
    return o;
}

namespace {

bool g_enabled = false;
std::mutex g_mutex;
// Nothing erases a token: logout drops only the session, so a token stays accepted until the
// process ends.
std::set<std::string> g_tokens;
std::map<std::string, std::string> g_sessions;   // session cookie -> user
std::unique_ptr<httplib::SSLServer> g_server;
std::thread g_serverThread;
const std::string kBase = "/Applications/qarnUI/";

std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), int(bytes));
    return kivsim::HexBytes(raw.data(), raw.size());
}

std::string Sha256Hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    return kivsim::HexBytes(md, len);
}

// media_users: one "name:salt:sha256(salt password):privilege" line per user.
bool CheckUser(const std::string& name, const std::string& password) {
    kivsim::StateLock lock;
    auto users = kivsim::ReadStateFile("media_users");
    if (!users) return false;
    std::istringstream in(*users);
    std::string line;
    while (std::getline(in, line)) {
        // npos + 1 wraps to 0, so a line with a single colon gives b = npos but finds c at that
        // same colon; testing c alone would let it through.
        size_t a = line.find(':'), b = line.find(':', a + 1), c = line.find(':', b + 1);
        if (a == std::string::npos || b == std::string::npos || c == std::string::npos) continue;
        if (line.substr(0, a) != name) continue;
        std::string salt = line.substr(a + 1, b - a - 1);
        // The first line with the name decides; later duplicates are not tried. For
        // "bob:ab:HASH:4" with a 64-digit HASH, a = 3, b = 6 and c = 71, so c - b - 1 = 64. That
        // test comes first because the compare reads 64 bytes from the line whatever its length.
        return c - b - 1 == 64 && CRYPTO_memcmp(Sha256Hex(salt + password).data(), line.data() + b + 1, 64) == 0;
    }
    return false;
}

// A replaced answer: media_page_NAME holds "status=N[ nocookie]\n" then the body.
struct PageOverride {
    bool present = false;
    int status = 200;
    bool testCookie = true;
    std::string body;
};

PageOverride Override(const std::string& page) {
    PageOverride o;
    kivsim::StateLock lock;
    auto text = kivsim::ReadStateFile("media_page_" + page);
    if (!text) return o;
    o.present = true;
    size_t eol = text->find('\n');
    // Without a newline the whole text is the head and the body is empty. "status=401 nocookie"
    // gives 401, since atoi stops at the space, and testCookie false; a head that does not start
    // with "status=" keeps 200.
    std::string head = text->substr(0, eol);
    o.body = eol == std::string::npos ? std::string() : text->substr(eol + 1);
    if (head.rfind("status=", 0) == 0) o.status = std::atoi(head.c_str() + 7);
    o.testCookie = head.find("nocookie") == std::string::npos;
    return o;
}

std::string Fill(std::string body, const std::map<std::string, std::string>& values) {
    for (const auto& [k, v] : values) {
        std::string key = "{" + k + "}";
        // The search resumes after the inserted text, so a value that holds its own placeholder is
        // not expanded again and the loop ends. The braces are part of the key, so "{port}" does
        // not match inside "{secure_port}".
        for (size_t p = body.find(key); p != std::string::npos; p = body.find(key, p + v.size())) body.replace(p, key.size(), v);
    }
    return body;
}

// Returns the session cookie if a login stored it, else an empty string, which callers read as no
// session. In "a=1; SessionCookie=xy; b=2", p = 5 and e = 21, so 21 - 5 - 14 = 2 characters are
// taken. It locks g_mutex, so callers must not hold it.
std::string SessionOf(const httplib::Request& req) {
    std::string cookies = req.get_header_value("Cookie");
    size_t p = cookies.find("SessionCookie=");
    if (p == std::string::npos) return {};
    size_t e = cookies.find(';', p);
    std::string value = cookies.substr(p + 14, e == std::string::npos ? std::string::npos : e - p - 14);
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sessions.count(value) ? value : std::string();
}

// The override is read afresh for each request and replaces only what is sent: sessions and tokens
// the handler has already stored stay. Placeholders are filled in a replaced body too, so it can
// still carry the real cookie or token.
void Answer(httplib::Response& res, const std::string& page, int status, std::string body,
            const std::map<std::string, std::string>& values,
            std::vector<std::pair<std::string, std::string>> logArgs) {
    PageOverride o = Override(page);
    if (o.present) { status = o.status; body = o.body; }
    res.status = status;
    res.set_content(Fill(body, values), "text/html");
    logArgs.emplace_back("overridden", o.present ? "1" : "0");
    kivsim::LogRequest("media", page, logArgs, status);
}

void Routes(httplib::SSLServer& s) {
    s.Get(kBase + "login.htm", [](const httplib::Request&, httplib::Response& res) {
        Answer(res, "login", 200, "<html><head><title>Kiv</title></head><body>login</body></html>\n", {}, {});
    });
    s.Post(kBase + "RPC/WEBSES/create.asp", [](const httplib::Request& req, httplib::Response& res) {
        std::string user = req.get_param_value("WEBVAR_USERNAME");
        std::string password = req.get_param_value("WEBVAR_PASSWORD");
        bool ok = req.get_param_value("WEBVAR_ISWUKLOGIN") == "0" && CheckUser(user, password);
        OPENSSL_cleanse(password.data(), password.size());
        std::string cookie = RandomHex(16);
        PageOverride o = Override("create");
        if (ok) {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_sessions[cookie] = user;
        }
        // The session cookie itself travels in the body as SESSION_COOKIE; this header only adds
        // the test cookie, and "nocookie" in an override leaves it out.
        if (ok && (!o.present || o.testCookie)) res.set_header("Set-Cookie", "test=1; path=/; secure");
        std::string body = ok ? "//Dynamic data begin\n WEBVAR_JSONVAR_WEB_SESSION = { WEBVAR_STRUCTNAME_WEB_SESSION : "
                                "[ { 'SESSION_COOKIE' : '{cookie}','IPMI_PRIV' : 4, 'EXTENDED_PRIV' : 259 }, {} ], "
                                "HAPI_STATUS:0 };\n//Dynamic data end\n"
                              : "//Dynamic data begin\n WEBVAR_JSONVAR_WEB_SESSION = { HAPI_STATUS:1 };\n//Dynamic data end\n";
        Answer(res, "create", 200, body, {{"cookie", cookie}}, {{"user", user}, {"login", ok ? "ok" : "refused"}});
    });
    s.Get(kBase + "RPC/getsessiontoken.asp", [](const httplib::Request& req, httplib::Response& res) {
        bool ok = !SessionOf(req).empty();
        // Issued before Answer looks for an override, so the peer accepts the token even when the
        // page that went out does not show it.
        std::string token = ok ? IssueToken() : std::string();
        Answer(res, "token", ok ? 200 : 401,
               ok ? " WEBVAR_JSONVAR_GETSESSIONTOKEN = { WEBVAR_STRUCTNAME_GETSESSIONTOKEN : [ { 'SESSION_TOKEN' : '{token}' },  {} ], HAPI_STATUS:0 };\n"
                  : "",
               {{"token", token}}, {{"session", ok ? "valid" : "invalid"}});
    });
    s.Get(kBase + "RPC/getvmediacfg.asp", [](const httplib::Request& req, httplib::Response& res) {
        bool ok = !SessionOf(req).empty();
        // The ports are those really bound, so a configured 0 shows as the port the system chose;
        // the secure one is 0 while the TLS pair is off.
        Answer(res, "vmedia", ok ? 200 : 401,
               ok ? " WEBVAR_JSONVAR_GETVMEDIACFG = { WEBVAR_STRUCTNAME_GETVMEDIACFG : [ { 'V_STR_PORT' : {port},'V_STR_SECURE_PORT' : {secure_port},'V_NUM_CD' : 1,'V_NUM_FD' : 1 },  {} ], HAPI_STATUS:0 };\n"
                  : "",
               {{"port", std::to_string(PlainPort())}, {"secure_port", std::to_string(SecurePort())}},
               {{"session", ok ? "valid" : "invalid"}});
    });
    s.Get(kBase + "RPC/WEBSES/logout.asp", [](const httplib::Request& req, httplib::Response& res) {
        // Must run before the lock below: SessionOf locks g_mutex itself, and one thread cannot
        // lock a std::mutex twice. An unknown session gives an empty key, which erases nothing.
        std::string session = SessionOf(req);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_sessions.erase(session);
        }
        Answer(res, "logout", 200, " WEBVAR_JSONVAR_WEB_SESSION_LOGOUT = { HAPI_STATUS:0 };\n", {},
               {{"session", session.empty() ? "invalid" : "valid"}});
    });
}

bool IsLoopback(const std::string& a) { return a == "::1" || a.rfind("127.", 0) == 0; }

// Gives -2 for bad text, so callers test for < 0. Five digits at most keep n under 100000, and the
// limit is 65534 because the floppy port is the CD port + 1.
int ParsePort(std::string_view v) {
    if (v.empty() || v.size() > 5) return -2;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return -2;
        n = n * 10 + (c - '0');
    }
    return n <= 65534 ? n : -2;
}

// Returns 1 for an option taken, 0 for one that is not this face's, -1 for a bad value. One
// accepted option enables the face, and the plain peer then starts on its default port even if
// only a certificate was given.
int Option(std::string_view key, std::string_view value) {
    Options& o = Opts();
    std::string v(value);
    if (key == "media-listen") { if (!IsLoopback(v)) return -1; o.listen = v; }
    else if (key == "media-cert") o.cert = v;
    else if (key == "media-key") o.key = v;
    else if (key == "media-redir-cert") o.redirCert = v;
    else if (key == "media-redir-key") o.redirKey = v;
    else if (key == "media-https-port") { if ((o.httpsPort = ParsePort(value)) < 0) return -1; }
    else if (key == "media-port") { if ((o.port = ParsePort(value)) < 0) return -1; }
    else if (key == "media-secure-port") { if ((o.securePort = ParsePort(value)) < 0) return -1; }
    else return 0;
    g_enabled = true;
    return 1;
}

bool Enabled() { return g_enabled; }

int Start() {
    Options& o = Opts();
    if (o.httpsPort >= 0) {
        if (o.cert.empty() || o.key.empty()) {
            std::fprintf(stderr, "kivsimd: --media-https-port needs --media-cert and --media-key\n");
            return 1;
        }
        g_server = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.key.c_str());
        if (!g_server->is_valid()) return 1;
        Routes(*g_server);
        // A port another kivsimd listens on is refused, not shared (the
        // library's default would share it through SO_REUSEPORT).
        g_server->set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        int port = o.httpsPort == 0 ? g_server->bind_to_any_port(o.listen) : (g_server->bind_to_port(o.listen, o.httpsPort) ? o.httpsPort : -1);
        if (port <= 0) {
            std::fprintf(stderr, "kivsimd: cannot listen on %s:%d%s\n", o.listen.c_str(), o.httpsPort,
                         kivsimd::ListenFailure(o.listen, o.httpsPort).c_str());
            return 1;
        }
        KivsimReportPort("media-https", port);
    }
    // The pages' thread starts only once the peer listens too: a peer that
    // cannot start leaves nothing running behind it.
    if (PeerStart() != 0) {
        g_server.reset();
        return 1;
    }
    if (g_server) g_serverThread = std::thread([] { g_server->listen_after_bind(); });
    return 0;
}

void Stop() {
    if (g_serverThread.joinable()) {
        // A stop before the pages' loop runs would be lost: wait for it (bounded).
        for (int i = 0; i < 500 && !g_server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g_server->stop();
        g_serverThread.join();
    }
    g_server.reset();
    PeerStop();
}

const KivsimFace kFace{
    "media",
    "  --media-https-port N     web session pages of the media client over HTTPS (0: a free port)\n"
    "  --media-cert PEM --media-key PEM   certificate and key of the pages and the TLS peer\n"
    "  --media-redir-cert PEM --media-redir-key PEM   another certificate for the TLS peer\n"
    "  --media-port N           plain redirection peer: CD on N, floppy on N+1 (default 5120; 0: free pair)\n"
    "  --media-secure-port N    TLS redirection peer pair (0: free pair)\n"
    "  --media-listen ADDR      loopback address to listen on (default 127.0.0.1)\n",
    Option, Enabled, Start, Stop};
KivsimFaceRegistrar g_registrar(&kFace);

}  // namespace

std::string IssueToken() {
    // Eight bytes make 16 hex digits, which exactly fill the token field the peer reads from byte
    // 63 to 78.
    std::string token = RandomHex(8);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tokens.insert(token);
    return token;
}

bool TokenIssued(const std::string& token) {
    // The token is looked up, not used up, so the CD and floppy channels can both present the same
    // one.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_tokens.count(token) != 0;
}

}  // namespace mediaface
#endif
