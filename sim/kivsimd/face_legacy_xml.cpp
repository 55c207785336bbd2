// kivsimd's legacy XML face: the pages of the last older Kiv generation,
// XML over HTTPS with a sid cookie, beside the banner of the transport probe
// (--legacy-xml-probe of face_legacy.cpp).
//
//   --legacy-xml ADDR:PORT         the pages on a loopback address (port 0: any)
//   --legacy-xml-cert PATH  --legacy-xml-key PATH   its certificate chain and key
//
// Pages: POST /cgi/login_rkorvex ("user=U&passwd=P" with '%' doubled, and a
// NUL; the users of area legacy), GET /cgi/postlogin_rr, POST /cgi/bin (the
// command request; "getoid -G g -O o [-i i]" is answered from the object
// store as one eight-field line, every other command as the TCP face answers
// it), POST /cgi/tftp_process (file packets over the file store), GET
// /cgi/logout_rkorvex. Fault rules of op legacy.xml (args page, and command
// (hex of the command text) or opcode): http=N, rc=HEX, state=HEX, reply=HEX (the command output),
// badsum, errpkt=HEX, drop. Requests go to the request log (face legacy, op
// xml.PAGE); the password and the sid show as ***.

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "face.hpp"
#include "faults.hpp"
#include "httptls.hpp"
#include "legacy.hpp"
#include "legacy_cfg.hpp"
#include "legacy_files.hpp"
#include "listener.hpp"
#include "simstate.hpp"

namespace {

namespace kiv = kivsim::kiv;
using kiv::Bytes;

constexpr size_t kMaxBody = 65536;
constexpr int kIoTimeoutSec = 30;
// Payload of a full file packet. A shorter block, even an empty one, ends a transfer in either
// direction, so FilePacket and DataBlock must both use this size.
constexpr size_t kBlock = 2048;
constexpr unsigned kRcBadPassword = 0x140004, kRcBadSession = 0x140007;

struct Listener {
    std::string spec;
    int fd = -1;
};

std::vector<Listener> g_listeners;
std::string g_certPath, g_keyPath;
// Made once in Start before a connection is accepted, then shared by the connection threads, which
// create their SSL objects from it.
SSL_CTX* g_ctx = nullptr;
kivsimd::Acceptor g_acceptor;
std::mutex g_mutex;
// The sids handed out by Login and not yet erased by Logout. They belong to the process, not to a
// connection, so a client may log in on one connection and go on with another. Take g_mutex for
// every access.
std::set<std::string> g_sessions;

using Request = kivsimd::HttpRequest;
using kivsimd::Lower;
using kivsimd::WriteAll;

std::optional<size_t> ContentLength(const std::string& value) {
    auto n = kiv::ParseNumber(value);
    if (!n) return std::nullopt;
    return *n;
}

// One request; false at the end of the connection or on a malformed one.
bool ReadRequest(SSL* ssl, std::string& pending, Request& req) {
    return kivsimd::ReadRequest(ssl, pending, req, kMaxBody, ContentLength);
}

// With noLength the header says nothing of the body's size, while Connection still follows close,
// so a client on a kept connection cannot tell where the body ends.
bool SendAnswer(SSL* ssl, int status, const std::string& body, bool close, bool noLength) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") + "\r\n";
    head += "Server: kivsimd\r\nContent-Type: text/xml\r\n";
    if (!noLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: Keep-Alive\r\n\r\n";
    return WriteAll(ssl, head + body);
}

std::string Hex32(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
}

// Each input character is handled once, so the '&' of an entity just written is not escaped again.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '\'') out += "&apos;";
        else out += c;
    }
    return out;
}

// One pass from left to right, with no second look at the output: "&amp;lt;" becomes "&lt;" and
// not "<". An '&' that starts none of the five entities is copied as it stands.
std::string Unescape(std::string_view s) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        for (const auto& [ent, ch] : kEntities)
            if (s.substr(i).starts_with(ent)) {
                out += ch;
                i += ent.size();
                done = true;
                break;
            }
        if (!done) out += s[i++];
    }
    return out;
}

// The text between the first open tag and the first close tag after it. A missing tag and an empty
// element both give "", so callers cannot tell them apart.
std::string Between(std::string_view text, std::string_view open, std::string_view close) {
    auto a = text.find(open);
    if (a == std::string_view::npos) return "";
    a += open.size();
    auto b = text.find(close, a);
    return b == std::string_view::npos ? "" : std::string(text.substr(a, b - a));
}

// For "sid=ab12; path=/cgi/" the name is at 0 and the ';' at 8, so four characters from 4 on are
// taken: "ab12". Without a cookie or a sid the result is "", which SessionValid refuses.
std::string SidOf(const Request& req) {
    auto it = req.headers.find("cookie");
    if (it == req.headers.end()) return "";
    std::string c = it->second;
    auto at = c.find("sid=");
    if (at == std::string::npos) return "";
    auto end = c.find(';', at);
    return c.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
}

bool SessionValid(const std::string& sid) {
    std::lock_guard<std::mutex> g(g_mutex);
    return !sid.empty() && g_sessions.count(sid);
}

// ---- pages ----------------------------------------------------------------------

struct Answer {
    int status = 200;
    std::string body;
    bool close = false;
    bool drop = false;
    bool noLength = false;   // a body without Content-Length, the connection kept
};

// Serve calls this after the page has run. The status and body are replaced, but what the page did
// stays done: a login has stored its sid, a logout has erased it, a command has run.
void ApplyHttp(const std::optional<kiv::Fault>& f, Answer& a) {
    if (f && f->kind == "http") {
        a.status = static_cast<int>(f->value);
        a.body = "<html><body>" + std::to_string(f->value) + "</body></html>";
    }
    if (f && f->kind == "nolength") {
        a.status = static_cast<int>(f->value);
        a.body = "<html><body>" + std::to_string(f->value) + "</body></html>";
        a.noLength = true;
    }
    if (f && f->kind == "drop") a.drop = true;
}

// "user=U&passwd=P" with every '%' doubled, and its NUL.
void Login(const Request& req, const std::optional<kiv::Fault>& f, Answer& a, kiv::Args& log) {
    std::string body = req.body;
    log.emplace_back("nul", !body.empty() && body.back() == '\0' ? "yes" : "no");
    if (!body.empty() && body.back() == '\0') body.pop_back();
    // Undo the doubling: the first '%' of a pair is kept and the second skipped, so "a%%b" gives
    // "a%b". A single '%' stays.
    std::string plain;
    for (size_t i = 0; i < body.size(); ++i) {
        plain.push_back(body[i]);
        if (body[i] == '%' && i + 1 < body.size() && body[i + 1] == '%') ++i;
    }
    std::string user, password;
    // The offsets are the lengths of "user=" (5) and "&passwd=" (8). In "user=bob&passwd=x" amp is
    // 8, so the user is the 3 characters from 5 and the password starts at 16. The first
    // "&passwd=" separates them, so a password may contain that text itself.
    auto amp = plain.find("&passwd=");
    if (plain.starts_with("user=") && amp != std::string::npos) {
        user = plain.substr(5, amp - 5);
        password = plain.substr(amp + 8);
    }
    // Rebuilt from the parsed user instead of copied from the request, which keeps the password
    // out of the log. A body of another form shows an empty user.
    log.emplace_back("body", "user=" + user + "&passwd=" + kivsim::Masked());
    bool ok = false;
    {
        // The stored digest is compared with the MD5 of the password given. An unknown user has no
        // digest and is refused like a wrong password. The Txn ends with this block, before
        // g_mutex is taken.
        kiv::Txn t;
        auto digest = kiv::LegacyUserDigest(t, user);
        auto want = kiv::LegacyMd5(reinterpret_cast<const uint8_t*>(password.data()), password.size());
        ok = digest && *digest == want;
    }
    unsigned rc = ok ? 0 : kRcBadPassword;
    // The fault outranks the check in both directions: rc=0 opens a session despite a wrong
    // password, any other value refuses a right one. The log's "result" still tells how the check
    // itself went.
    if (f && f->kind == "rc") rc = f->value;
    unsigned state = f && f->kind == "state" ? f->value : 0;
    log.emplace_back("result", ok ? "accepted" : "refused");
    std::string sid;
    if (rc == 0) {
        uint8_t raw[8];
        RAND_bytes(raw, sizeof raw);
        sid = kivsim::HexBytes(raw, sizeof raw);
        std::lock_guard<std::mutex> g(g_mutex);
        g_sessions.insert(sid);
    }
    a.body = "<RC>" + Hex32(rc) + "</RC>" + (rc == 0 ? "<SID>" + sid + "</SID><STATE>" + Hex32(state) + "</STATE>" : "");
}

void PostLogin(const Request& req, const std::optional<kiv::Fault>& f, Answer& a) {
    unsigned state = SessionValid(SidOf(req)) ? 0 : kRcBadSession;
    if (f && f->kind == "state") state = f->value;
    a.body = "<STATE>" + Hex32(state) + "</STATE>";
}

// "getoid -G g -O o [-i i]" as one line of eight fields, the value last.
std::optional<kiv::LegacyReply> GetOid(kiv::Txn& t, std::string_view command) {
    // nullopt means "not a getoid command of this form", and Bin then hands the text to
    // LegacyRunCommand. An object that does not exist is an answer of its own, status 0xF6.
    if (!command.starts_with("getoid -G")) return std::nullopt;
    unsigned g = 0, o = 0, i = 0;
    int used = 0;
    std::string c(command);
    // %u skips blanks, so "-G 16" and "-G16" both match. %n is not counted in sscanf's result,
    // hence the test against 2. For "getoid -G 16 -O 6" used becomes 17 and rest is empty, which
    // leaves i at 0.
    if (std::sscanf(c.c_str(), "getoid -G%u -O%u%n", &g, &o, &used) < 2) return std::nullopt;
    std::string rest = c.substr(static_cast<size_t>(used));
    if (!rest.empty() && std::sscanf(rest.c_str(), " -i%u", &i) != 1) return std::nullopt;
    // The object store goes first; the configuration values are asked just when it has no such
    // object.
    auto v = kiv::LegacyGetObject(t, g, o, i);
    if (!v) v = kiv::LegacyCfgValue(t, g, o, i);
    if (!v) return kiv::LegacyReply{0xF6, ""};
    // Object 16/6/0 gives "16 6 0 1 0 3 obj VALUE". As the value comes last, blanks in it do not
    // shift the fields before it.
    return kiv::LegacyReply{0, std::to_string(g) + " " + std::to_string(o) + " " + std::to_string(i) + " 1 0 3 obj " +
                                   *v + "\r\n"};
}

void Bin(const Request& req, const std::optional<kiv::Fault>& f, Answer& a, kiv::Args& log) {
    std::string command = Unescape(Between(req.body, "<CMDINPUT>", "</CMDINPUT>"));
    std::string shown = command;
    // The offset counts in the unescaped command, so it can cut the shown command but not the raw
    // body, which has tags and entities. That is why the body is masked as a whole below.
    auto secretAt = kiv::LegacyCfgSecretCommandValue(command);
    if (secretAt) shown = command.substr(0, *secretAt) + kivsim::Masked();
    log.emplace_back("command", shown);
    // The request text as it came (without its NUL), unless it carries a secret.
    std::string text = req.body.substr(0, req.body.find('\0'));
    log.emplace_back("body", secretAt ? kivsim::Masked() : text);
    log.emplace_back("nul", !req.body.empty() && req.body.back() == '\0' ? "yes" : "no");
    // Checked after the log entries are added, so a command refused for its session is still
    // logged.
    if (!SessionValid(SidOf(req))) {
        a.body = "<RC>" + Hex32(kRcBadSession) + "</RC>";
        return;
    }
    kiv::LegacyReply r;
    {
        kiv::Txn t;
        auto oid = GetOid(t, command);
        r = oid ? *oid : kiv::LegacyRunCommand(t, command);
    }
    unsigned rc = r.status;
    // The command has already run, with its effects on the stores; these faults change only what
    // the client is told. Output from a reply fault is escaped like real output, and empty output
    // leaves out CMDOUTPUT altogether.
    if (f && f->kind == "rc") rc = f->value;
    if (f && f->kind == "reply") r.text.assign(f->bytes.begin(), f->bytes.end());
    a.body = "<RC>" + Hex32(rc) + "</RC>";
    if (!r.text.empty()) a.body += "<CMDOUTPUT>" + Escape(r.text) + "</CMDOUTPUT>";
}

// ---- file packets --------------------------------------------------------------

struct Transfer {
    enum class Mode { None, Read, Write } mode = Mode::None;
    std::string name;
    Bytes data;
    // When reading, the block last sent, counted from 1; when writing, the block last accepted, 0
    // before the first.
    unsigned block = 0;
};

uint8_t Sum(const Bytes& b) {
    unsigned s = 0;
    for (uint8_t x : b) s += x;
    return static_cast<uint8_t>(s & 0xFF);
}

// Layout: opcode, a zero byte, the number with its low byte first, the data, and a checksum that
// brings the sum of all bytes to 0 modulo 256. An acknowledgement of block 1 is 04 00 01 00, sum
// 5, so its last byte is FB. data may be null when n is 0.
Bytes Packet(unsigned opcode, unsigned number, const uint8_t* data, size_t n) {
    Bytes p;
    p.reserve(4 + n + 1);
    for (unsigned v : {opcode & 0xFFu, 0u, number & 0xFFu, (number >> 8) & 0xFFu}) p.push_back(static_cast<uint8_t>(v));
    p.insert(p.end(), data, data + n);
    p.push_back(static_cast<uint8_t>(-Sum(p)));
    return p;
}

// The error code travels in the number field, and the text ends with a NUL.
Bytes ErrorPacket(unsigned code, std::string_view text) {
    Bytes t(text.begin(), text.end());
    t.push_back(0);
    return Packet(5, code, t.data(), t.size());
}

// Needs x.block of at least 1. A file of 5000 bytes gives 2048, 2048 and 904 bytes; one of 4096
// gives two full blocks and an empty third, where from equals the size and n is 0.
Bytes DataBlock(const Transfer& x) {
    size_t from = static_cast<size_t>(x.block - 1) * kBlock;
    size_t n = from >= x.data.size() ? 0 : std::min(kBlock, x.data.size() - from);
    return Packet(3, x.block, x.data.data() + from, n);
}

// Takes one packet and returns the one to answer it with, moving x along. Packets that are too
// short or have a bad checksum are turned away before x is touched, so the client can send them
// again.
Bytes FilePacket(Transfer& x, const Bytes& in, kiv::Args& log) {
    if (in.size() < 5) return ErrorPacket(4, "Short packet");
    unsigned op = in[0] | (in[1] << 8), number = in[2] | (in[3] << 8);
    log.emplace_back("opcode", std::to_string(op));
    // The sum runs over the whole packet with its checksum byte, so an intact one gives 0.
    if (Sum(in) != 0) {
        log.emplace_back("bad", "checksum");
        return ErrorPacket(4, "Bad checksum");
    }
    if (op == 1 || op == 2) {
        auto nul = std::find(in.begin() + 2, in.end(), 0);
        // A new request abandons whatever transfer was under way, including written blocks not yet
        // stored. If the file to read is missing, the mode stays None.
        x = Transfer{};
        x.name.assign(in.begin() + 2, nul);
        log.emplace_back("name", x.name);
        if (op == 2) {
            x.mode = Transfer::Mode::Write;
            // Acknowledging block 0 invites block 1. Nothing reaches the file store until the last
            // block has come.
            return Packet(4, 0, nullptr, 0);
        }
        kiv::Txn t;
        auto file = kiv::LegacyReadFile(t, x.name);
        if (!file) return ErrorPacket(1, "File not found");
        x.mode = Transfer::Mode::Read;
        x.data = *file;
        x.block = 1;
        return DataBlock(x);
    }
    log.emplace_back("block", std::to_string(number));
    if (op == 4 && x.mode == Transfer::Mode::Read) {
        // An acknowledgement of any other block gets the current block again without moving on, so
        // a repeated packet cannot skip data.
        if (number != x.block) return DataBlock(x);
        // True when the block just acknowledged was a short one. With 5000 bytes, block 3 gives
        // 6144 > 5000 and the transfer ends; with 4096, block 2 gives 4096 > 4096, which is false,
        // so the empty block 3 is still sent. The end is told as an error packet with code 0.
        if (static_cast<size_t>(x.block) * kBlock > x.data.size()) {
            x.mode = Transfer::Mode::None;
            return ErrorPacket(0, "ACK End of transfer");
        }
        ++x.block;
        return DataBlock(x);
    }
    if (op == 3 && x.mode == Transfer::Mode::Write) {
        // Four header bytes and the checksum are not data.
        size_t n = in.size() - 5;
        log.emplace_back("length", std::to_string(n));
        // A block sent twice is acknowledged again but not appended twice. Beyond that only the
        // next number is accepted, which keeps the data in order.
        if (number == x.block) return Packet(4, number, nullptr, 0);
        if (number != x.block + 1) return ErrorPacket(4, "Unexpected block");
        x.data.insert(x.data.end(), in.begin() + 4, in.end() - 1);
        x.block = number;
        // A short block completes the file, and it is stored in one piece. A file of exactly 4096
        // bytes therefore needs an empty third block.
        if (n < kBlock) {
            kiv::Txn t;
            if (!kiv::LegacyStoreFile(t, x.name, x.data)) return ErrorPacket(3, "Disk full");
            x.mode = Transfer::Mode::None;
        }
        return Packet(4, number, nullptr, 0);
    }
    return ErrorPacket(4, "Illegal operation");
}

void Tftp(const Request& req, Transfer& x, const std::optional<kiv::Fault>& f, Answer& a, kiv::Args& log) {
    // The session is checked for each packet, so a logout elsewhere stops a running transfer. The
    // refusal is XML, not a file packet.
    if (!SessionValid(SidOf(req))) {
        a.body = "<RC>" + Hex32(kRcBadSession) + "</RC>";
        return;
    }
    Bytes in(req.body.begin(), req.body.end());
    // Runs even under a fault, so the transfer moves on as usual and only the answer is spoiled. A
    // packet has at least 5 bytes, so out.back() exists; adding 1 to it makes the sum 1 instead of
    // 0.
    Bytes out = FilePacket(x, in, log);
    if (f && f->kind == "errpkt") out = ErrorPacket(f->value, "Simulated error");
    if (f && f->kind == "badsum") out.back() = static_cast<uint8_t>(out.back() + 1);
    log.emplace_back("answer", kivsim::HexBytes(out.data(), std::min<size_t>(out.size(), 8)));
    a.body.assign(out.begin(), out.end());
}

void Logout(const Request& req, Answer& a) {
    std::string sid = SidOf(req);
    bool known;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        // erase gives 0 for an unknown or empty sid, which is answered as a bad session. The
        // connection closes after the answer in both cases.
        known = g_sessions.erase(sid) != 0;
    }
    a.body = "<RC>" + Hex32(known ? 0 : kRcBadSession) + "</RC>";
    a.close = true;
}

// Paths must match exactly. "other" ends as a 404 in Serve, but is logged and can be matched by a
// fault rule like the named pages.
std::string PageOf(const std::string& path) {
    if (path == "/cgi/login_rkorvex") return "login";
    if (path == "/cgi/postlogin_rr") return "postlogin";
    if (path == "/cgi/bin") return "bin";
    if (path == "/cgi/tftp_process") return "tftp";
    if (path == "/cgi/logout_rkorvex") return "logout";
    return "other";
}

void Serve(int fd) {
    SSL* ssl = SSL_new(g_ctx);
    if (!ssl) return;
    // SSL_set_fd does not hand over the socket: SSL_free leaves fd open for the caller.
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        kivsim::LogRequest("legacy", "xml.handshake", {{"result", "failed"}}, 1);
        SSL_free(ssl);
        return;
    }
    std::string pending;
    Request req;
    Transfer transfer;
    while (!g_acceptor.stopping && ReadRequest(ssl, pending, req)) {
        std::string page = PageOf(req.path);
        kiv::Args log{{"method", req.method}, {"page", page}};
        // Records that a sid came, not the header as received; the path is fixed text.
        if (auto sid = SidOf(req); !sid.empty()) log.emplace_back("cookie", "sid=" + kivsim::Masked() + "; path=/cgi/");
        for (const char* h : {"content-length", "content-type", "connection"})
            if (auto it = req.headers.find(h); it != req.headers.end()) log.emplace_back(h, it->second);
        kiv::Args match{{"page", page}};
        if (page == "bin") {
            std::string c = Unescape(Between(req.body, "<CMDINPUT>", "</CMDINPUT>"));
            // In hex, so that a rule can name a command with any characters. It is the unescaped
            // text, the same that Bin runs.
            match.emplace_back("command", kivsim::HexBytes(c.data(), c.size()));
        }
        if (page == "tftp" && req.body.size() >= 2) match.emplace_back("opcode", std::to_string(uint8_t(req.body[0])));
        std::optional<kiv::Fault> f;
        {
            // The fault is taken before the page checks method or session, so a request that is
            // then refused can use it up. This Txn closes first because the pages open their own.
            kiv::Txn t;
            f = kiv::TakeFault(t, "legacy.xml", match);
        }
        if (f) log.emplace_back("fault", f->kind);
        Answer a;
        // login, bin and tftp insist on POST and otherwise fall through to the 404; postlogin and
        // logout answer any method.
        if (page == "login" && req.method == "POST") Login(req, f, a, log);
        else if (page == "postlogin") PostLogin(req, f, a);
        else if (page == "bin" && req.method == "POST") Bin(req, f, a, log);
        else if (page == "tftp" && req.method == "POST") Tftp(req, transfer, f, a, log);
        else if (page == "logout") Logout(req, a);
        else {
            a.status = 404;
            a.body = "<html><body>404</body></html>";
        }
        ApplyHttp(f, a);
        if (Lower(req.headers["connection"]) == "close") a.close = true;
        kivsim::LogRequest("legacy", "xml." + page, log, a.status);
        // The order matters: a drop ends the loop before anything is written, while close ends it
        // only after the answer has gone out. The request is already logged in both cases.
        if (a.drop || !SendAnswer(ssl, a.status, a.body, a.close, a.noLength) || a.close) break;
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
}

void ConnThread(int fd, long) {
    // Set before Serve so that the limits also cover the TLS handshake.
    kivsimd::SetIoTimeouts(fd, kIoTimeoutSec);
    kivsimd::SetNoDelay(fd);
    Serve(fd);
}

// "ADDR:PORT" on a loopback address.
bool Open(Listener& l) {
    // The last colon separates the port, which is required here. bound receives the port really in
    // use, which the spec does not tell when it asks for port 0.
    auto c = l.spec.rfind(':');
    if (c == std::string::npos) return false;
    auto port = kiv::ParseNumber(l.spec.substr(c + 1), 65535);
    if (!port) return false;
    int bound = 0;
    l.fd = kivsimd::ListenLoopback(l.spec.substr(0, c), static_cast<int>(*port), 16, false, &bound);
    if (l.fd < 0) return false;
    KivsimReportPort("legacy-xml", bound);
    return true;
}

int Option(std::string_view key, std::string_view value) {
    // 0 means the option is not this face's, -1 that its value is missing, 1 that it was taken. A
    // repeated certificate or key path replaces the earlier one; a repeated --legacy-xml adds a
    // listener.
    if (key != "legacy-xml" && key != "legacy-xml-cert" && key != "legacy-xml-key") return 0;
    if (value.empty()) return -1;
    if (key == "legacy-xml-cert") g_certPath = value;
    else if (key == "legacy-xml-key") g_keyPath = value;
    else {
        Listener l;
        l.spec = std::string(value);
        g_listeners.push_back(std::move(l));
    }
    return 1;
}

// A certificate or key path alone does not switch the face on.
bool Enabled() { return !g_listeners.empty(); }

int Start() {
    // Checked here and not in Option, since the options may come in any order.
    if (g_certPath.empty() || g_keyPath.empty()) {
        std::fprintf(stderr, "kivsimd: the legacy XML face needs --legacy-xml-cert and --legacy-xml-key\n");
        return 1;
    }
    bool loadFailed = false;
    g_ctx = kivsimd::NewServerContext(g_certPath, g_keyPath, &loadFailed);
    if (!g_ctx) {
        if (loadFailed) std::fprintf(stderr, "kivsimd: cannot load the legacy XML face's certificate or key\n");
        return 1;
    }
    for (Listener& l : g_listeners) {
        if (!Open(l)) {
            std::fprintf(stderr, "kivsimd: cannot listen on %s\n", l.spec.c_str());
            return 1;
        }
    }
    // Accepting starts only after every listener is open, so a bad address fails the start before
    // any client is served.
    for (Listener& l : g_listeners) g_acceptor.Run(l.fd, ConnThread);
    return 0;
}

void Stop() {
    // New connections are stopped first, so that none can slip in after the open ones are dropped.
    g_acceptor.StopAccepting();
    g_acceptor.DropConnections();
}

const KivsimFace kLegacyXmlFace{
    "legacy-xml",
    "  --legacy-xml ADDR:PORT      the XML generation's pages over TLS (loopback; port 0 = any; repeatable)\n"
    "  --legacy-xml-cert PATH --legacy-xml-key PATH   their certificate chain and key (PEM)\n",
    Option, Enabled, Start, Stop};
KivsimFaceRegistrar g_registrar(&kLegacyXmlFace);

}  // namespace
