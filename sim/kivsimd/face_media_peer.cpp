// The redirection peer of the "media" face: the Kiv's side of mediarelay's
// channels. CD on the pair's first port, floppy on the next, plain TCP or TLS.
//
// On each connection it checks the authentication packet and its token,
// answers it (or as `kivctl media-script` says), then runs the channel's
// script (state file media_script_cd / media_script_fd), one step a line:
//   auth N [TEXT]            answer the authentication with N (TEXT from byte 63)
//   auth-delay MS            answer the authentication only after MS
//   cmd CDBHEX [data=HEX|fill=N:BYTE]   one SCSI request; the answer is logged
//   write LBA COUNT BLOCKSIZE FILE      WRITE(10) with the file's first bytes
//   readall BLOCKS FILE      read the whole medium, compare it with FILE
//   header-only              a request of a header alone
//   raw HEX                  bytes as they stand, no answer awaited
//   flood CDBHEX N           N requests sent, no answer read (a Kiv that stops reading)
//   expect-close [MS]        wait for the client to close the channel
//   close                    close the channel
//   sleep MS
//   wait-go                  wait (up to 30 s) for the state file media_go_<channel>
// Every answer is checked (signature, direction, checksum, length, the
// request's bytes copied) and logged; then "script-done" is logged.
#if __has_include(<httplib.h>)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "face.hpp"
#include "face_media.hpp"
#include "listener.hpp"
#include "simstate.hpp"

namespace mediaface {
namespace {

// Plays the device end of two channels that carry SCSI requests in packets, and lets a script
// drive each connection. PeerStart binds port pairs and gives each listener an AcceptLoop thread;
// each accepted connection gets a thread in Serve, which checks the authentication, answers it and
// hands the script's lines to Step. SCSI steps build a packet with Request, send it through Conn,
// and let Answer check what comes back. A Channel belongs to one thread and needs no lock; g_mutex
// guards the connection and thread lists that PeerStop uses to end blocked channels.
constexpr size_t kHead = 61;
// Room for 262144 data bytes, the cap DataArg also sets, behind the 61 header bytes, and one byte
// over.
constexpr size_t kMaxReply = 262144 + 62;

struct Listener {
    int fd = -1;
    int port = 0;
    bool tls = false;
    bool cd = true;
};

std::vector<Listener> g_listeners;
std::vector<std::thread> g_threads;
std::mutex g_mutex;
// Sockets now served. A thread takes its own out before closing it, so PeerStop cannot shut down a
// number the system has given out again.
std::set<int> g_conns;
std::atomic<bool> g_stopping{false};
// PeerStop writes one byte that is never read, so the read end stays ready and wakes every
// acceptor.
int g_stopPipe[2] = {-1, -1};
SSL_CTX* g_tls = nullptr;
int g_plainPort = 0, g_securePort = 0;

int Bind(const std::string& addr, int port) {
    bool v6 = addr.find(':') != std::string::npos;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage ss{};
    socklen_t len;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(uint16_t(port));
        inet_pton(AF_INET6, addr.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, addr.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 8) != 0) { close(fd); return -1; }
    return fd;
}

int BoundPort(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    return ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

// Binds the CD port and the floppy port right after it; false with the port
// that could not be bound in *failed.
bool BindPair(int port, bool tls, int* failed) {
    const std::string& addr = Opts().listen;
    *failed = port;
    // Only port 0 uses more than one round: the system may pick a CD port whose successor is
    // taken, so the whole pair is tried again. A fixed port fails at once: with 5120 free and 5121
    // taken, *failed is 5121.
    for (int attempt = 0; attempt < 64; ++attempt) {
        int cd = Bind(addr, port);
        if (cd < 0) return false;
        int cdPort = BoundPort(cd);
        int fd = cdPort < 65535 ? Bind(addr, cdPort + 1) : -1;
        if (fd >= 0) {
            g_listeners.push_back({cd, cdPort, tls, true});
            g_listeners.push_back({fd, cdPort + 1, tls, false});
            (tls ? g_securePort : g_plainPort) = cdPort;
            return true;
        }
        close(cd);
        if (port != 0) {
            *failed = cdPort + 1;
            return false;
        }
    }
    return false;
}

// One channel from the peer's side.
class Conn {
public:
    // Owns neither handle: Serve frees the SSL and the connection's thread closes the socket.
    Conn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    // Reads exactly n bytes within timeoutMs; false on end, error or time-out.
    bool Read(void* into, size_t n, int timeoutMs) {
        auto* p = static_cast<uint8_t*>(into);
        size_t done = 0;
        while (done < n) {
            // Read ahead, a whole record may wait undecrypted in the SSL
            // buffer: the socket is polled only when nothing is buffered.
            if (!(ssl_ && SSL_has_pending(ssl_))) {
                pollfd pfd{fd_, POLLIN, 0};
                int r = poll(&pfd, 1, timeoutMs);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) return false;
            }
            // Plain TCP: once data is there, take the whole rest in one call.
            long got = ssl_ ? SSL_read(ssl_, p + done, int(n - done)) : recv(fd_, p + done, n - done, MSG_WAITALL);
            if (got <= 0) return false;
            done += size_t(got);
        }
        return true;
    }
    bool Write(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        size_t done = 0;
        while (done < n) {
            // A short write is continued from where it stopped. MSG_NOSIGNAL turns a closed client
            // into an error return; without it SIGPIPE would by default end the process.
            long w = ssl_ ? SSL_write(ssl_, p + done, int(n - done)) : send(fd_, p + done, n - done, MSG_NOSIGNAL);
            if (w <= 0) return false;
            done += size_t(w);
        }
        return true;
    }
    // True when the client closed the channel within timeoutMs.
    bool WaitClosed(int timeoutMs) {
        uint8_t b;
        // Bytes that still arrive are read and dropped one at a time, and each starts the wait
        // anew; only end of stream or an error counts as closed.
        for (;;) {
            pollfd pfd{fd_, POLLIN, 0};
            int r = ssl_ && SSL_has_pending(ssl_) ? 1 : poll(&pfd, 1, timeoutMs);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            long got = ssl_ ? SSL_read(ssl_, &b, 1) : recv(fd_, &b, 1, 0);
            if (got <= 0) {
                // Asked right after the failed SSL_read, since SSL_get_error judges the last call.
                // ZERO_RETURN means close_notify came.
                cleanTlsClose_ = ssl_ && SSL_get_error(ssl_, int(got)) == SSL_ERROR_ZERO_RETURN;
                return true;
            }
        }
    }
    // How the client ended a TLS channel: with close_notify, or by just closing.
    std::string HowClosed() const { return ssl_ ? (cleanTlsClose_ ? "close_notify" : "no close_notify") : "tcp"; }

private:
    int fd_;
    SSL* ssl_;
    bool cleanTlsClose_ = false;
};

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

void PutLE32(uint8_t* b, uint32_t v) { for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i)); }
uint32_t GetLE32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }
uint32_t GetBE32(const uint8_t* b) { return uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }

std::string Sha256(const uint8_t* data, size_t n) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(data, n, md, &len, EVP_sha256(), nullptr);
    return kivsim::HexBytes(md, len);
}

struct Channel {
    Conn& conn;
    std::string name;   // "cd" or "fd"
    // Raised before use, so the first request carries 1; the answer must bring the number back.
    uint32_t seq = 0;
    std::vector<uint8_t> reply = std::vector<uint8_t>(kMaxReply);
};

// A request packet with the not-interpreted bytes filled, so that the
// answer's copy of them can be checked.
std::vector<uint8_t> Request(Channel& ch, const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& data) {
    // A 32-byte header, 29 bytes of request fields, then the data. The length at 12 counts what
    // follows the header, so 512 data bytes give 541.
    std::vector<uint8_t> p(kHead + data.size(), 0);
    std::memcpy(p.data(), "IUSB    ", 8);
    p[8] = 0x11; p[9] = 0x22; p[10] = 0x33;
    PutLE32(&p[12], uint32_t(kHead - 32 + data.size()));
    p[16] = 0x44; p[17] = 0x55; p[18] = 0x66;
    PutLE32(&p[20], ++ch.seq);
    for (int i = 24; i < 32; ++i) p[i] = 0x5A;
    for (int i = 32; i < 41; ++i) p[i] = uint8_t(0xA0 + i - 31);
    // The CDB field is 12 bytes, 41 to 52: a shorter command is padded with zeros, a longer one
    // cut.
    for (size_t i = 0; i < cdb.size() && i < 12; ++i) p[41 + i] = cdb[i];
    PutLE32(&p[57], uint32_t(data.size()));
    if (!data.empty()) std::memcpy(&p[kHead], data.data(), data.size());
    unsigned sum = 0;
    for (int i = 0; i < 32; ++i) sum += p[i];
    // Byte 11 was 0 while summing and now brings the 32 header bytes to 0 modulo 256: a sum ending
    // in 0x30 gives 0xD0, one ending in 0x00 gives 0.
    p[11] = uint8_t(0x100 - (sum & 0xFF));
    return p;
}

// Receives an answer into ch.reply and checks it against the request.
std::string Answer(Channel& ch, const std::vector<uint8_t>& req, uint32_t& dataLen) {
    uint8_t* r = ch.reply.data();
    dataLen = 0;
    if (!ch.conn.Read(r, 32, 30000)) return "no answer";
    uint32_t body = GetLE32(r + 12);
    if (body > kMaxReply - 32) return "length too large";
    // The body is taken off the stream before the content is judged, so after a wrong signature or
    // checksum the next request still finds its own answer.
    if (!ch.conn.Read(r + 32, body, 30000)) return "short answer";
    if (std::memcmp(r, "IUSB    ", 8) != 0) return "signature";
    if (r[19] != 0x80) return "direction";
    unsigned sum = 0;
    for (int i = 0; i < 32; ++i) sum += r[i];
    if ((sum & 0xFF) != 0) return "checksum";
    // Below 29 bytes the length field at 57 would hold bytes of an earlier answer.
    if (body < kHead - 32) return "length";
    dataLen = GetLE32(r + 57);
    // dataLen can hold an unproved claim after this return, which is why LogAnswer reads the data
    // only when the check is ok.
    if (body != dataLen + 29) return "length";
    auto same = [&](size_t from, size_t to) { return std::memcmp(r + from, req.data() + from, to - from) == 0; };
    // Left out are the fields the client writes itself: checksum 11, length 12 to 15, direction
    // 19, and status, sense and data length from 53. A request of 32 bytes has no further fields
    // to compare.
    if (req.size() >= kHead && (!same(8, 11) || !same(16, 19) || !same(20, 53))) return "copied bytes";
    return "ok";
}

void LogAnswer(Channel& ch, const std::string& op, const std::vector<uint8_t>& req, const std::string& check, uint32_t len) {
    const uint8_t* r = ch.reply.data();
    char sense[16];
    std::snprintf(sense, sizeof sense, "%02x/%02x/%02x", r[54], r[55], r[56]);
    // After a failed check the buffer may hold an older answer, so status, sense and data are
    // logged empty. Over 1024 bytes a digest stands for the data.
    std::string data = check != "ok" ? std::string()
                       : len <= 1024 ? kivsim::HexBytes(r + kHead, len) : "sha256:" + Sha256(r + kHead, len);
    kivsim::LogRequest("media", op,
                       {{"channel", ch.name}, {"cdb", req.size() > 52 ? kivsim::HexBytes(&req[41], 12) : ""},
                        {"check", check}, {"status", check == "ok" ? std::to_string(r[53]) : ""},
                        {"sense", check == "ok" ? sense : ""}, {"len", std::to_string(len)}, {"data", data}},
                       check == "ok" ? r[53] : -1);
}

// True means a well-formed answer, not a successful command: a caller that cares looks at the
// status in ch.reply[53]. With log false a good answer is silent, but a bad one is still logged.
bool Exchange(Channel& ch, const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& data, const std::string& op,
              bool log = true) {
    auto req = Request(ch, cdb, data);
    if (!ch.conn.Write(req.data(), req.size())) {
        kivsim::LogRequest("media", op, {{"channel", ch.name}, {"check", "send failed"}}, -1);
        return false;
    }
    uint32_t len = 0;
    std::string check = Answer(ch, req, len);
    if (log || check != "ok") LogAnswer(ch, op, req, check, len);
    return check == "ok";
}

// LBA and count go in big-endian: Cdb10(0x28, 0x12345678, 32) gives 28 00 12 34 56 78 00 00 20 and
// three zeros.
std::vector<uint8_t> Cdb10(uint8_t op, uint32_t lba, uint16_t count) {
    return {op, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
            uint8_t(count >> 8), uint8_t(count), 0, 0, 0};
}

void ReadAll(Channel& ch, uint32_t perRequest, const std::string& path) {
    auto started = std::chrono::steady_clock::now();
    std::string result;
    uint64_t bytes = 0;
    uint32_t bs = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> file(size_t(perRequest) * 2352);
    if (fd < 0) result = "cannot open file";
    else if (!Exchange(ch, Cdb10(0x25, 0, 0), {}, "readall-capacity", false) || ch.reply[53] != 0) result = "capacity failed";
    if (result.empty()) {
        // READ CAPACITY returns the last block's number, so the count is one more: 359 and 2048
        // mean 360 blocks and a file of 737280 bytes.
        uint32_t blocks = GetBE32(&ch.reply[kHead]) + 1;
        bs = GetBE32(&ch.reply[kHead + 4]);
        off_t size = lseek(fd, 0, SEEK_END);
        if (bs == 0 || bs > 2352 || uint64_t(blocks) * bs != uint64_t(size)) result = "size differs";
        // Like the Kiv, ask for the next piece before checking this one: one
        // request is outstanding at a time, and the check overlaps its service.
        std::vector<uint8_t> spare(kMaxReply);
        // Returns the request, which Answer needs later for its compare; empty means the send
        // failed, and the loop reports that when it reaches the block. With 100 blocks by 32 the
        // last request is for 4.
        auto ask = [&](uint32_t lba) {
            auto req = Request(ch, Cdb10(0x28, lba, uint16_t(std::min(perRequest, blocks - lba))), {});
            return ch.conn.Write(req.data(), req.size()) ? req : std::vector<uint8_t>{};
        };
        std::vector<uint8_t> req = result.empty() && blocks ? ask(0) : std::vector<uint8_t>{};
        for (uint32_t lba = 0; result.empty() && lba < blocks;) {
            uint32_t n = std::min(perRequest, blocks - lba), len = 0;
            if (req.empty() || Answer(ch, req, len) != "ok" || ch.reply[53] != 0 || len != n * bs) {
                result = "read failed at block " + std::to_string(lba);
                break;
            }
            // Sets the answer aside without a copy, so that ch.reply is free for the next one.
            std::swap(ch.reply, spare);
            req = lba + n < blocks ? ask(lba + n) : std::vector<uint8_t>{};
            if (pread(fd, file.data(), size_t(n) * bs, off_t(lba) * bs) != ssize_t(n) * bs ||
                std::memcmp(file.data(), &spare[kHead], size_t(n) * bs) != 0) {
                result = "mismatch at block " + std::to_string(lba);
                // Left on the stream, it would be taken for the answer to the next script step.
                if (!req.empty()) Answer(ch, req, len);   // the answer still on its way
                break;
            }
            bytes += uint64_t(n) * bs;
            lba += n;
        }
        if (result.empty()) result = "match";
    }
    if (fd >= 0) close(fd);
    kivsim::LogRequest("media", "readall",
                       {{"channel", ch.name}, {"result", result}, {"bytes", std::to_string(bytes)},
                        {"blocksize", std::to_string(bs)},
                        {"ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started).count())}},
                       result == "match" ? 0 : 1);
}

std::vector<uint8_t> DataArg(const std::string& arg) {
    if (arg.rfind("data=", 0) == 0) return FromHex(arg.substr(5));
    if (arg.rfind("fill=", 0) == 0) {
        size_t colon = arg.find(':');
        // With no colon, colon - 5 wraps to a huge length, so substr takes the rest and the fill
        // byte is 0. "fill=512:AB" gives 512 bytes of 0xAB: the count is decimal, the byte hex.
        size_t n = std::stoul(arg.substr(5, colon - 5));
        uint8_t b = colon == std::string::npos ? 0 : uint8_t(std::stoul(arg.substr(colon + 1), nullptr, 16));
        return std::vector<uint8_t>(std::min<size_t>(n, 262144), b);
    }
    return {};
}

// Runs one script step; false ends the script (the channel is gone).
bool Step(Channel& ch, const std::vector<std::string>& w) {
    const std::string& op = w[0];
    if (op == "cmd" && w.size() >= 2) {
        auto cdb = FromHex(w[1]);
        return Exchange(ch, cdb, w.size() > 2 ? DataArg(w[2]) : std::vector<uint8_t>{}, "scsi") || true;
    }
    if (op == "write" && w.size() >= 5) {
        uint32_t lba = uint32_t(std::stoul(w[1])), count = uint32_t(std::stoul(w[2])), bs = uint32_t(std::stoul(w[3]));
        std::vector<uint8_t> data(std::min<size_t>(size_t(count) * bs, 262144));
        int fd = open(w[4].c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t got = fd >= 0 ? pread(fd, data.data(), data.size(), 0) : -1;
        if (fd >= 0) close(fd);
        // A file that is missing or shorter than the data sends nothing, and the script goes on.
        if (got != ssize_t(data.size())) { kivsim::LogRequest("media", "write", {{"channel", ch.name}, {"check", "data file"}}, -1); return true; }
        Exchange(ch, Cdb10(0x2A, lba, uint16_t(count)), data, "write");
        return true;
    }
    if (op == "readall" && w.size() >= 3) { ReadAll(ch, uint32_t(std::stoul(w[1])), w[2]); return true; }
    if (op == "header-only") {
        std::vector<uint8_t> h = Request(ch, {}, {});
        h.resize(32);
        PutLE32(&h[12], 0);
        // Cut to the header, the packet needs length 0 and a new checksum; byte 11 is cleared
        // first because its old value would be summed in.
        h[11] = 0;
        unsigned sum = 0;
        for (int i = 0; i < 32; ++i) sum += h[i];
        h[11] = uint8_t(0x100 - (sum & 0xFF));
        if (!ch.conn.Write(h.data(), h.size())) return false;
        uint32_t len = 0;
        std::string check = Answer(ch, h, len);
        LogAnswer(ch, "header-only", h, check, len);
        return true;
    }
    // Sent without a sequence number or checksum of its own, so broken packets can be made; an
    // answer to it would be read by the next step that awaits one.
    if (op == "raw" && w.size() >= 2) { auto b = FromHex(w[1]); return ch.conn.Write(b.data(), b.size()); }
    if (op == "flood" && w.size() >= 3) {
        auto cdb = FromHex(w[1]);
        int n = std::min(std::stoi(w[2]), 100000);
        // Answers stay unread. If the client does answer, a later cmd reads the first of them and
        // fails on the copied bytes, as the sequence number differs; expect-close drops them
        // instead.
        for (int i = 0; i < n; ++i) {
            auto req = Request(ch, cdb, {});
            if (!ch.conn.Write(req.data(), req.size())) return false;
        }
        kivsim::LogRequest("media", "flood", {{"channel", ch.name}, {"sent", std::to_string(n)}}, 0);
        return true;
    }
    if (op == "expect-close") {
        bool closed = ch.conn.WaitClosed(w.size() > 1 ? std::stoi(w[1]) : 10000);
        kivsim::LogRequest("media", "expect-close", {{"channel", ch.name}, {"result", closed ? "closed" : "open"}}, closed ? 0 : 1);
        return !closed;
    }
    if (op == "close") return false;
    if (op == "wait-go") {
        std::string go = "media_go_" + ch.name;
        // 3000 waits of 10 ms make 30 s; the script goes on even if the file never appears.
        for (int i = 0; i < 3000 && !kivsim::ReadStateFile(go); ++i) usleep(10000);
        return true;
    }
    if (op == "sleep" && w.size() >= 2) { usleep(useconds_t(std::stoi(w[1])) * 1000); return true; }
    return true;
}

std::vector<std::vector<std::string>> Script(const std::string& channel) {
    std::vector<std::vector<std::string>> steps;
    kivsim::StateLock lock;
    auto text = kivsim::ReadStateFile("media_script_" + channel);
    if (!text) return steps;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        // Empty lines are dropped, so Step and Serve can read w[0] without a test.
        if (!w.empty() && w[0][0] != '#') steps.push_back(w);
    }
    return steps;
}

// Checks the 161-byte authentication packet; "ok" or the first wrong offset.
std::string CheckAuth(const uint8_t* p, size_t n, bool& tokenOk) {
    tokenOk = false;
    if (n != 161) return "length " + std::to_string(n);
    if (std::memcmp(p, "IUSB    ", 8) != 0) return "offset 0";
    uint8_t expectLen[4] = {129, 0, 0, 0};
    if (std::memcmp(p + 12, expectLen, 4) != 0) return "offset 12";
    if (p[41] != 0xF2) return "offset 41";
    for (size_t i = 8; i < 161; ++i) {
        // Skips what is checked elsewhere: the length, byte 41 and the token. All else must be 0,
        // byte 11 included, so this packet carries no checksum.
        if ((i >= 12 && i < 16) || i == 41 || (i >= 63 && i < 79)) continue;
        if (p[i] != 0) return "offset " + std::to_string(i);
    }
    // A 16-character token fills the field and has no end mark, so the scan is bounded.
    size_t len = strnlen(reinterpret_cast<const char*>(p + 63), 16);
    for (size_t i = len; i < 16; ++i) if (p[63 + i] != 0) return "token padding";
    // Reported apart from the layout: a well-formed packet with an unknown token returns "ok" with
    // tokenOk false. An empty token is not looked up.
    tokenOk = len > 0 && TokenIssued(std::string(reinterpret_cast<const char*>(p + 63), len));
    return "ok";
}

void Serve(int fd, bool tls, bool cd) {
    SSL* ssl = nullptr;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int room = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    if (tls) {
        ssl = SSL_new(g_tls);
        SSL_set_fd(ssl, fd);
        // Whole records per read, as the Kiv reads them.
        SSL_set_read_ahead(ssl, 1);
        if (SSL_accept(ssl) != 1) {
            kivsim::LogRequest("media", "tls-accept", {{"channel", cd ? "cd" : "fd"}}, -1);
            SSL_free(ssl);
            ERR_clear_error();
            return;
        }
    }
    Conn conn(fd, ssl);
    Channel ch{conn, cd ? "cd" : "fd"};
    uint8_t auth[4096];
    size_t n = 0;
    if (conn.Read(auth, 32, 30000)) {
        uint32_t body = GetLE32(auth + 12);
        // The claimed length is capped at the buffer, 4064 bytes after the header; a longer packet
        // is read in part and fails CheckAuth by its length.
        n = 32 + std::min<uint32_t>(body, sizeof auth - 32);
        // With the body missing only the header counts, logged as length 32. If the header is
        // missing too, n stays 0 and no answer is sent.
        if (!conn.Read(auth + 32, n - 32, 30000)) n = 32;
    }
    bool tokenOk = false;
    std::string layout = n ? CheckAuth(auth, n, tokenOk) : "nothing received";
    std::vector<uint8_t> shown(auth, auth + n);
    for (size_t i = 63; i < 79 && i < n; ++i) shown[i] = 0xEE;   // the token itself is not logged
    kivsim::LogRequest("media", "auth",
                       {{"channel", ch.name}, {"tls", tls ? "1" : "0"}, {"cipher", ssl ? SSL_get_cipher_name(ssl) : ""},
                        {"packet", kivsim::HexBytes(shown.data(), shown.size())}, {"layout", layout},
                        {"token", tokenOk ? "ok" : "bad"}},
                       layout == "ok" && tokenOk ? 0 : 1);
    auto steps = Script(ch.name);
    // 1 accepts and 3 refuses unless an auth line sets another number, which can accept a bad
    // token too. The last such line wins wherever it stands, since the loop runs before any step.
    int result = tokenOk && layout == "ok" ? 1 : 3;
    std::string text;
    int delayMs = 0;
    for (const auto& w : steps) {
        if (w[0] == "auth" && w.size() >= 2) { result = std::stoi(w[1]); if (w.size() > 2) text = w[2]; }
        if (w[0] == "auth-delay" && w.size() >= 2) delayMs = std::min(std::stoi(w[1]), 60000);
    }
    if (n && delayMs > 0) usleep(useconds_t(delayMs) * 1000);
    if (n) {
        uint8_t answer[161] = {};
        std::memcpy(answer, "IUSB    ", 8);
        PutLE32(answer + 12, 129);
        answer[19] = 0x80;
        answer[41] = 0xF1;
        answer[62] = uint8_t(result);
        // 98 bytes follow from offset 63; at most 90 are used, so the text is always followed by
        // zeros.
        std::memcpy(answer + 63, text.data(), std::min<size_t>(text.size(), 90));
        conn.Write(answer, sizeof answer);
        if (result == 1) {
            bool alive = true;
            for (const auto& w : steps) {
                if (w[0] == "auth" || w[0] == "auth-delay") continue;
                if (!(alive = Step(ch, w))) break;
            }
            kivsim::LogRequest("media", "script-done", {{"channel", ch.name}}, 0);
            if (alive) {
                // Keeps the channel open for up to 300 s for the client to end it; PeerStop cuts
                // this short by shutting the socket down.
                bool closed = conn.WaitClosed(300000);
                kivsim::LogRequest("media", "closed", {{"channel", ch.name}, {"how", conn.HowClosed()}}, closed ? 0 : 1);
            }
        } else {
            bool closed = conn.WaitClosed(10000);
            kivsim::LogRequest("media", "closed", {{"channel", ch.name}}, closed ? 0 : 1);
        }
    }
    // Sends close_notify once and does not wait for the client's; the socket stays open for the
    // caller to close.
    if (ssl) { SSL_shutdown(ssl); SSL_free(ssl); }
    ERR_clear_error();
}

void AcceptLoop(Listener l) {
    for (;;) {
        pollfd fds[2] = {{l.fd, POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) { if (errno == EINTR) continue; return; }
        if (fds[1].revents || g_stopping) return;
        int c = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Held over the stop test, the entry and the thread's start, so a connection is either
        // listed for PeerStop or closed here. A thread that ends at once waits at its own lock
        // until it is listed.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_stopping) { close(c); return; }
        g_conns.insert(c);
        g_threads.emplace_back([c, l] {
            Serve(c, l.tls, l.cd);
            std::lock_guard<std::mutex> lock(g_mutex);
            g_conns.erase(c);
            shutdown(c, SHUT_RDWR);
            close(c);
        });
    }
}

// Kept apart from g_threads because these must end first: while one runs it can add channel
// threads.
std::vector<std::thread> g_acceptors;

}  // namespace

int PlainPort() { return g_plainPort; }
int SecurePort() { return g_securePort; }

int PeerStart() {
    Options& o = Opts();
    if (pipe2(g_stopPipe, O_CLOEXEC) != 0) return 1;
    // Names the port of the pair that is taken; what was bound is closed.
    auto cannot = [&](int port) {
        std::fprintf(stderr, "kivsimd: cannot listen on %s:%d%s\n", o.listen.c_str(), port,
                     kivsimd::ListenFailure(o.listen, port).c_str());
        PeerStop();
        return 1;
    };
    int failed = 0;
    if (!BindPair(o.port, false, &failed)) return cannot(failed);
    if (o.securePort >= 0) {
        std::string cert = o.redirCert.empty() ? o.cert : o.redirCert;
        std::string key = o.redirKey.empty() ? o.key : o.redirKey;
        g_tls = SSL_CTX_new(TLS_server_method());
        if (!g_tls || SSL_CTX_use_certificate_chain_file(g_tls, cert.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(g_tls, key.c_str(), SSL_FILETYPE_PEM) != 1) {
            std::fprintf(stderr, "kivsimd: media peer needs a certificate and key for TLS\n");
            PeerStop();
            return 1;
        }
        if (!BindPair(o.securePort, true, &failed)) return cannot(failed);
    }
    // Threads start only when all pairs are bound, so a failure above has none to stop, and each
    // gets its own copy of the Listener.
    for (const Listener& l : g_listeners) {
        KivsimReportPort(std::string(l.tls ? "media-secure-" : "media-") + (l.cd ? "cd" : "fd"), l.port);
        g_acceptors.emplace_back(AcceptLoop, l);
    }
    return 0;
}

// Works on a half-done start too, as PeerStart calls it on failure. The order matters: acceptors
// end first so that no connection is added, then channels are shut down and joined, and only then
// are the listeners and the TLS context released.
void PeerStop() {
    g_stopping = true;
    if (g_stopPipe[1] >= 0) { char b = 1; ssize_t w = write(g_stopPipe[1], &b, 1); (void)w; }
    for (auto& t : g_acceptors) t.join();
    g_acceptors.clear();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (int c : g_conns) shutdown(c, SHUT_RDWR);
        threads.swap(g_threads);
    }
    // Joined without the lock, which each thread takes on its way out. A channel in sleep or
    // wait-go finishes that step first.
    for (auto& t : threads) t.join();
    for (const Listener& l : g_listeners) close(l.fd);
    g_listeners.clear();
    if (g_tls) SSL_CTX_free(g_tls);
    g_tls = nullptr;
}

}  // namespace mediaface
#endif
