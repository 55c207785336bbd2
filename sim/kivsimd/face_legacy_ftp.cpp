// kivsimd's legacy FTP face: the older Kiv generations' FTP service, with
// which files travel beside SPCMP over TCP.
//
//   --legacy-ftp-listen ADDR[:PORT]   active-mode FTP on a loopback address
//                                     (port 21 when none is given)
//
// The account is the controller's generic FTP account (group 16, objects 6
// and 8 of area legacy); STOR and RETR write and read the file store. The
// data connection is opened from the control connection's own address to
// the one PORT announced. Every command goes to the request log (face
// legacy, op ftp); PASS shows as ***.
//
// Fault rules (op legacy.ftp, matched on cmd = the command word, GREETING
// for the greeting, DATA for the data connection, END for the reply after a
// transfer):
//   reply=HEX    these bytes in place of the reply (a multi-line greeting, a
//                STOR answered 125, an END other than 226); after STOR or
//                RETR nothing is transferred
//   drop         close the control connection in place of the reply
//   thirdparty   (cmd=DATA) first connect to the data port from 127.0.0.77;
//                logged as "thirdparty": "refused" (closed or refused
//                without data) or "data" (the client sent it bytes)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "face.hpp"
#include "faults.hpp"
#include "legacy.hpp"
#include "legacy_cfg.hpp"
#include "legacy_files.hpp"
#include "listener.hpp"
#include "simstate.hpp"

namespace {

namespace kiv = kivsim::kiv;
using kiv::Bytes;

constexpr int kDefaultPort = 21;
constexpr int kIoTimeoutMs = 30000;
constexpr int kThirdPartyWaitMs = 3000;
constexpr size_t kMaxLine = 1024;
constexpr const char* kThirdPartyAddress = "127.0.0.77";

struct Listener {
    std::string spec;
    int fd = -1;
};

std::vector<Listener> g_listeners;
kivsimd::Acceptor g_acceptor;

bool WaitFd(int fd, short events, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!g_acceptor.stopping) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 200)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
    return false;
}

bool SendText(int fd, const std::string& text) {
    const char* p = text.data();
    size_t n = text.size();
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// One command line without its CR LF; nullopt at the end of the connection.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    for (;;) {
        if (!WaitFd(fd, POLLIN, kIoTimeoutMs)) return std::nullopt;
        char c = 0;
        if (recv(fd, &c, 1, 0) != 1) return std::nullopt;
        if (c == '\n') break;
        if (line.size() >= kMaxLine) return std::nullopt;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<kiv::Fault> TakeFault(const std::string& cmd, const std::string& arg = "") {
    kiv::Txn t;
    return kiv::TakeFault(t, "legacy.ftp", {{"cmd", cmd}, {"arg", arg}});
}

struct Session {
    int control = -1;
    sockaddr_in local{};           // the control connection's own address
    std::string user;
    bool loggedIn = false;
    std::optional<sockaddr_in> port;
};

// The reply to one command (or the fault's in its place); false when the
// connection is to end.
bool Reply(Session& s, kiv::Args& args, const std::string& cmd, const std::string& normal, bool* overridden = nullptr) {
    auto fault = TakeFault(cmd, args.size() > 1 ? args[1].second : "");
    if (overridden) *overridden = fault && fault->kind == "reply";
    if (fault) args.emplace_back("fault", fault->kind);
    if (fault && fault->kind == "drop") {
        kivsim::LogRequest("legacy", "ftp", args, 1);
        return false;
    }
    std::string text = fault && fault->kind == "reply" ? std::string(fault->bytes.begin(), fault->bytes.end()) : normal;
    args.emplace_back("reply", text.substr(0, text.find_first_of("\r\n")));
    kivsim::LogRequest("legacy", "ftp", args, 0);
    return SendText(s.control, text);
}

bool Loopback(const sockaddr_in& a) { return (ntohl(a.sin_addr.s_addr) >> 24) == 127; }

// "h1,h2,h3,h4,p1,p2" as PORT gives it.
std::optional<sockaddr_in> ParsePort(const std::string& text) {
    unsigned v[6];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return std::nullopt;
    for (unsigned x : v)
        if (x > 255) return std::nullopt;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl((v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3]);
    a.sin_port = htons(static_cast<uint16_t>((v[4] << 8) | v[5]));
    if (!Loopback(a)) return std::nullopt;
    return a;
}

// A connection from `from` to the client's data port; -1 when refused.
int Connect(const sockaddr_in& from, const sockaddr_in& to) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in src = from;
    src.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A third party's connection to the data port before the server's own:
// "refused" when the client closed or refused it without handing it data.
std::string ThirdParty(const sockaddr_in& to) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, kThirdPartyAddress, &from.sin_addr);
    int fd = Connect(from, to);
    if (fd < 0) return "refused";
    std::string outcome = "refused";
    if (WaitFd(fd, POLLIN, kThirdPartyWaitMs)) {
        char b[64];
        if (recv(fd, b, sizeof b, 0) > 0) outcome = "data";
    } else {
        outcome = "held";
    }
    close(fd);
    return outcome;
}

// The data connection for STOR and RETR; -1 (after the 425 reply) when it
// could not be made.
int OpenData(Session& s, kiv::Args& args, bool* go) {
    int fd = -1;
    if (s.port) {
        if (auto f = TakeFault("DATA"); f && f->kind == "thirdparty")
            args.emplace_back("thirdparty", ThirdParty(*s.port));
        fd = Connect(s.local, *s.port);
    }
    if (fd < 0) {
        args.emplace_back("result", "no connection");
        *go = Reply(s, args, "END", "425 Can't open data connection\r\n");
    }
    return fd;
}

bool Store(Session& s, const std::string& name, kiv::Args& args) {
    bool overridden = false;
    if (!Reply(s, args, "STOR", "150 Opening BINARY mode data connection\r\n", &overridden)) return false;
    if (overridden) return true;
    kiv::Args data{{"cmd", "DATA"}, {"arg", name}};
    bool go = true;
    int fd = OpenData(s, data, &go);
    if (fd < 0) return go;
    Bytes bytes;
    bool ok = true;
    for (char b[4096];;) {
        if (!WaitFd(fd, POLLIN, kIoTimeoutMs)) {
            ok = false;
            break;
        }
        ssize_t n = recv(fd, b, sizeof b, 0);
        if (n == 0) break;
        if (n < 0 || bytes.size() + static_cast<size_t>(n) > kiv::kLegacyFileMax) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), b, b + n);
    }
    close(fd);
    if (ok) {
        kiv::Txn t;
        ok = kiv::LegacyStoreFile(t, name, bytes);
    }
    data.emplace_back("bytes", std::to_string(bytes.size()));
    return Reply(s, data, "END", ok ? "226 Transfer complete\r\n" : "451 Transfer aborted\r\n");
}

bool Retrieve(Session& s, const std::string& name, kiv::Args& args) {
    std::optional<Bytes> file;
    {
        kiv::Txn t;
        file = kiv::LegacyReadFile(t, name);
    }
    if (!file) return Reply(s, args, "RETR", "550 No such file\r\n");
    bool overridden = false;
    if (!Reply(s, args, "RETR", "150 Opening BINARY mode data connection\r\n", &overridden)) return false;
    if (overridden) return true;
    kiv::Args data{{"cmd", "DATA"}, {"arg", name}};
    bool go = true;
    int fd = OpenData(s, data, &go);
    if (fd < 0) return go;
    bool ok = SendText(fd, std::string(file->begin(), file->end()));
    shutdown(fd, SHUT_WR);
    close(fd);
    data.emplace_back("bytes", std::to_string(file->size()));
    return Reply(s, data, "END", ok ? "226 Transfer complete\r\n" : "426 Connection closed\r\n");
}

bool PasswordMatches(const std::string& user, const std::string& password) {
    kiv::Txn t;
    auto u = kiv::LegacyCfgValue(t, 16, 6, 0);
    auto p = kiv::LegacyCfgValue(t, 16, 8, 0);
    return u && p && *u == user && *p == password;
}

void Serve(int fd) {
    Session s;
    s.control = fd;
    socklen_t sl = sizeof s.local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&s.local), &sl);
    kiv::Args greet{{"cmd", "GREETING"}, {"arg", ""}};
    if (!Reply(s, greet, "GREETING", "220 kivsim FTP service ready\r\n")) return;
    for (;;) {
        auto line = ReadLine(fd);
        if (!line) return;
        std::string verb = line->substr(0, line->find(' '));
        std::string arg = line->size() > verb.size() ? line->substr(verb.size() + 1) : "";
        for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        kiv::Args args{{"cmd", verb}, {"arg", verb == "PASS" ? kivsim::Masked() : arg}};
        bool go = true;
        if (verb == "USER") {
            s.user = arg;
            s.loggedIn = false;
            go = Reply(s, args, verb, "331 Password required\r\n");
        } else if (verb == "PASS") {
            s.loggedIn = PasswordMatches(s.user, arg);
            go = Reply(s, args, verb, s.loggedIn ? "230 User logged in\r\n" : "530 Login incorrect\r\n");
        } else if (verb == "QUIT") {
            Reply(s, args, verb, "221 Goodbye\r\n");
            return;
        } else if (!s.loggedIn) {
            go = Reply(s, args, verb, "530 Not logged in\r\n");
        } else if (verb == "PORT") {
            s.port = ParsePort(arg);
            go = Reply(s, args, verb, s.port ? "200 PORT command successful\r\n" : "501 Bad PORT address\r\n");
        } else if (verb == "TYPE") {
            go = Reply(s, args, verb, "200 Type set\r\n");
        } else if (verb == "STOR" && !arg.empty()) {
            go = Store(s, arg, args);
        } else if (verb == "RETR" && !arg.empty()) {
            go = Retrieve(s, arg, args);
        } else {
            go = Reply(s, args, verb, "502 Command not implemented\r\n");
        }
        if (!go) return;
    }
}

bool Open(Listener& l) {
    std::string host = l.spec;
    int port = kDefaultPort;
    if (auto c = host.rfind(':'); c != std::string::npos) {
        port = std::atoi(host.c_str() + c + 1);
        host.resize(c);
        if (port < 0 || port > 65535) return false;
    }
    int bound = 0;
    l.fd = kivsimd::ListenLoopback(host, port, 16, false, &bound);
    if (l.fd < 0) return false;
    KivsimReportPort("legacy-ftp", bound);
    return true;
}

int Option(std::string_view key, std::string_view value) {
    if (key != "legacy-ftp-listen") return 0;
    if (value.empty()) return -1;
    Listener l;
    l.spec = std::string(value);
    g_listeners.push_back(std::move(l));
    return 1;
}

bool Enabled() { return !g_listeners.empty(); }

int Start() {
    for (Listener& l : g_listeners) {
        if (!Open(l)) {
            std::fprintf(stderr, "kivsimd: cannot listen on %s\n", l.spec.c_str());
            return 1;
        }
    }
    for (Listener& l : g_listeners) g_acceptor.Run(l.fd, [](int fd, long) { Serve(fd); });
    return 0;
}

void Stop() {
    g_acceptor.StopAccepting();
    g_acceptor.DropConnections();
}

const KivsimFace kLegacyFtpFace{"legacy-ftp",
                                "  --legacy-ftp-listen ADDR[:PORT]  the FTP service beside SPCMP over TCP "
                                "(loopback; port 21)\n",
                                Option, Enabled, Start, Stop};
KivsimFaceRegistrar g_registrar(&kLegacyFtpFace);

}  // namespace
