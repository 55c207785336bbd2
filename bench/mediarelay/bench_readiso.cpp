// kivsimd's redirection peer reads a whole ISO image through mediarelay on
// loopback, over the plain and over the encrypted channels, against three
// references measured in the same run over the same pieces (READ(10) of 128
// blocks of 2048 bytes, one outstanding at a time, the next asked before
// this one is checked, every piece compared with the file):
// - the protocol's lockstep limit: the same requests answered by a minimal
//   client (read into the reply buffer behind the packet head, one send),
//   over plain TCP, and over TLS with OpenSSL's default choice of cipher for
//   the encrypted figure;
// - a streaming copy of the file over loopback, which a protocol that asks
//   for one piece at a time cannot reach.
// Each run of RUNS (at least 5) of an image of MIB MiB (at least 1024)
// measures, one after the other: mediarelay plain, the plain lockstep limit,
// mediarelay encrypted, the TLS lockstep limit and the streaming copy (each
// mediarelay session reads the image once before the read that counts). Each
// ratio pairs the two figures of the same run (plain with the plain limit,
// encrypted with the TLS limit) and is shown as the median of those per-run
// ratios with its spread, so that it can be judged on a shared machine.
// Aims: encrypted at least 0.5 of plain; plain at least 0.9 of its lockstep
// limit; encrypted at least 0.9 of the TLS lockstep limit. An aim is "met"
// or "NOT met" only when a sign test over the runs says so (all 5 of 5);
// otherwise the bench says it cannot decide.
//   bench_mediarelay_readiso [MIB [RUNS]]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "paired.hpp"

using namespace mrtest;

namespace {

constexpr size_t kPiece = 128 * 2048;
constexpr size_t kHead = 61;

int Listener(sockaddr_in& a) {
    int lst = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(lst, 1);
    getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len);
    return lst;
}

// One end of a channel: plain TCP, or TLS over it. Set up as mediarelay and
// the peer set theirs: no Nagle delay, room for a whole reply, TLS records
// read ahead.
struct Link {
    int fd = -1;
    SSL* ssl = nullptr;
    bool Read(uint8_t* into, size_t n) {
        for (size_t done = 0; done < n;) {
            long r = ssl ? SSL_read(ssl, into + done, int(n - done)) : recv(fd, into + done, n - done, MSG_WAITALL);
            if (r <= 0) return false;
            done += size_t(r);
        }
        return true;
    }
    bool Write(const uint8_t* data, size_t n) {
        for (size_t done = 0; done < n;) {
            long w = ssl ? SSL_write(ssl, data + done, int(n - done)) : send(fd, data + done, n - done, MSG_NOSIGNAL);
            if (w <= 0) return false;
            done += size_t(w);
        }
        return true;
    }
    void Close() {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (fd >= 0) close(fd);
        ssl = nullptr;
        fd = -1;
    }
};

// TLS on a connected socket as mediarelay and the peer have it: records
// read ahead, whole, not header then body.
void SetTls(SSL* ssl, int fd) {
    SSL_set_fd(ssl, fd);
    SSL_set_read_ahead(ssl, 1);
}

void Tune(int fd) {
    int one = 1, room = 1 << 20;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
}

uint32_t Le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }
void PutLe32(uint8_t* b, uint32_t v) { for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i)); }
uint32_t Be32(const uint8_t* b) { return uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }

void Checksum(uint8_t* p) {
    p[11] = 0;
    unsigned sum = 0;
    for (int i = 0; i < 32; ++i) sum += p[i];
    p[11] = uint8_t(0x100 - (sum & 0xFF));
}

struct Tls {
    SSL_CTX* server = nullptr;
    SSL_CTX* client = nullptr;
    Tls() {
        // OpenSSL's defaults on both sides, as mediarelay and the peer use them.
        server = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(server, Certs::Get().cert.c_str());
        SSL_CTX_use_PrivateKey_file(server, Certs::Get().key.c_str(), SSL_FILETYPE_PEM);
        client = SSL_CTX_new(TLS_client_method());
    }
    ~Tls() {
        SSL_CTX_free(server);
        SSL_CTX_free(client);
    }
};

// The protocol's lockstep limit: READ(10) requests of 128 blocks, one
// outstanding at a time and the next asked before this one is checked (as
// the peer does), answered by a minimal client. TLS when tls is given; the
// cipher negotiated is left in cipher.
double LockstepMs(const std::string& path, Tls* tls, std::string* cipher) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t size = lseek(fd, 0, SEEK_END);
    uint32_t blocks = uint32_t(size / 2048);
    sockaddr_in a;
    int lst = Listener(a);
    // The minimal client: one buffer for the request, one for the reply; a
    // process of its own, as mediarelay is beside the peer.
    auto serve = [&] {
        Link c;
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Tune(c.fd);
        if (connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        if (tls) {
            c.ssl = SSL_new(tls->client);
            SetTls(c.ssl, c.fd);
            if (SSL_connect(c.ssl) != 1) { c.Close(); return; }
        }
        std::vector<uint8_t> req(kHead + 1), reply(kHead + kPiece + 1);
        while (c.Read(req.data(), 32) && Le32(&req[12]) == kHead - 32 && c.Read(&req[32], kHead - 32)) {
            uint32_t lba = Be32(&req[43]), count = uint32_t(req[48] << 8 | req[49]);
            size_t n = size_t(count) * 2048;
            std::memcpy(reply.data(), req.data(), kHead);
            ssize_t got = n <= kPiece ? pread(fd, &reply[kHead], n, off_t(lba) * 2048) : -1;
            bool ok = got == ssize_t(n);
            if (!ok) n = 0;
            reply[19] = 0x80;
            reply[53] = ok ? 0 : 1;
            PutLe32(&reply[12], uint32_t(n + kHead - 32));
            PutLe32(&reply[57], uint32_t(n));
            Checksum(reply.data());
            if (!c.Write(reply.data(), kHead + n)) break;
        }
        c.Close();
    };
    std::fflush(nullptr);
    pid_t client = fork();
    if (client == 0) {
        close(lst);
        serve();
        _exit(0);
    }
    Link s;
    s.fd = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
    Tune(s.fd);
    bool same = s.fd >= 0;
    if (same && tls) {
        s.ssl = SSL_new(tls->server);
        SetTls(s.ssl, s.fd);
        same = SSL_accept(s.ssl) == 1;
        if (same && cipher) *cipher = SSL_get_cipher_name(s.ssl);
    }
    auto start = std::chrono::steady_clock::now();
    uint32_t seq = 0;
    auto ask = [&](uint32_t lba) {
        uint8_t r[kHead] = {};
        std::memcpy(r, "IUSB    ", 8);
        PutLe32(&r[12], kHead - 32);
        PutLe32(&r[20], ++seq);
        uint32_t n = std::min<uint32_t>(128, blocks - lba);
        r[41] = 0x28;
        r[43] = uint8_t(lba >> 24); r[44] = uint8_t(lba >> 16); r[45] = uint8_t(lba >> 8); r[46] = uint8_t(lba);
        r[48] = uint8_t(n >> 8); r[49] = uint8_t(n);
        Checksum(r);
        return s.Write(r, kHead);
    };
    std::vector<uint8_t> answer(kHead + kPiece), spare(kHead + kPiece), file(kPiece);
    same = same && blocks > 0 && ask(0);
    for (uint32_t lba = 0; same && lba < blocks;) {
        uint32_t n = std::min<uint32_t>(128, blocks - lba);
        size_t bytes = size_t(n) * 2048;
        if (!s.Read(answer.data(), 32) || Le32(&answer[12]) != bytes + kHead - 32 ||
            !s.Read(&answer[32], bytes + kHead - 32) || answer[53] != 0) { same = false; break; }
        std::swap(answer, spare);
        if (lba + n < blocks && !ask(lba + n)) same = false;
        if (pread(fd, file.data(), bytes, off_t(lba) * 2048) != ssize_t(bytes) ||
            std::memcmp(file.data(), &spare[kHead], bytes) != 0) same = false;
        lba += n;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (s.ssl) SSL_shutdown(s.ssl);
    shutdown(s.fd, SHUT_RDWR);
    int status = 0;
    if (client > 0) waitpid(client, &status, 0);
    s.Close();
    close(lst);
    close(fd);
    if (!same) {
        std::fprintf(stderr, "lockstep limit%s: data differs\n", tls ? " (TLS)" : "");
        std::exit(1);
    }
    return ms;
}

double StreamingCopyMs(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t size = lseek(fd, 0, SEEK_END);
    sockaddr_in a;
    int lst = Listener(a);
    auto start = std::chrono::steady_clock::now();
    std::thread sender([&] {
        int s = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
        Tune(s);
        std::vector<char> buf(kPiece);
        for (off_t off = 0; off < size; off += off_t(kPiece)) {
            ssize_t n = pread(fd, buf.data(), kPiece, off);
            for (ssize_t done = 0; done < n;) {
                ssize_t w = send(s, buf.data() + done, size_t(n - done), MSG_NOSIGNAL);
                if (w <= 0) { close(s); return; }
                done += w;
            }
        }
        close(s);
    });
    int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Tune(c);
    connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::vector<char> got(kPiece), file(kPiece);
    off_t off = 0;
    bool same = true;
    while (off < size) {
        size_t want = size_t(std::min<off_t>(off_t(kPiece), size - off));
        if (recv(c, got.data(), want, MSG_WAITALL) != ssize_t(want)) { same = false; break; }
        if (pread(fd, file.data(), want, off) != ssize_t(want) || std::memcmp(got.data(), file.data(), want) != 0) same = false;
        off += off_t(want);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(c);
    sender.join();
    close(lst);
    close(fd);
    if (!same) {
        std::fprintf(stderr, "streaming copy: data differs\n");
        std::exit(1);
    }
    return ms;
}

// mediarelay serving the image to kivsimd's peer: the times of its runs
// whole reads (the peer's own measure) after `warmups` whole reads that are
// not counted (a session's first read is slower: its buffers and the
// connection's windows grow); the cipher of the channel with -e.
std::vector<double> RelayMs(const std::string& iso, int runs, bool encrypted, std::string* cipher, int warmups = 0) {
    Kivsim kiv;
    kiv.AddUser("bench", "bench");
    std::string script = "cmd 00\ncmd 00\n";
    for (int i = 0; i < warmups + runs; ++i) script += "readall 128 " + iso + "\n";
    kiv.Script("cd", script);
    std::vector<std::string> args = {"-r", "127.0.0.1:" + std::to_string(kiv.Port("media-https")), "-u", "bench",
                                     "-p", "bench", "-S", Certs::Get().ca, "-c", iso};
    if (encrypted) args.push_back("-e");
    auto p = Relay(args);
    const size_t reads = size_t(warmups + runs);
    if (!kiv.WaitLog({"\"op\":\"readall\""}, std::chrono::seconds(120 * reads), reads)) {
        std::fprintf(stderr, "the peer did not finish reading:\n%s\n", p->Out().c_str());
        std::exit(1);
    }
    std::vector<double> ms;
    for (const auto& line : kiv.LogLines({"\"op\":\"readall\""})) {
        if (Field(line, "result") != "match") {
            std::fprintf(stderr, "mediarelay%s: %s\n", encrypted ? " -e" : "", Field(line, "result").c_str());
            std::exit(1);
        }
        ms.push_back(std::stod(Field(line, "ms")));
    }
    ms.erase(ms.begin(), ms.begin() + std::min<ptrdiff_t>(warmups, ptrdiff_t(ms.size())));
    if (cipher) {
        auto auth = kiv.LogLines({"\"op\":\"auth\""});
        if (!auth.empty()) *cipher = Field(auth[0], "cipher");
    }
    p->Send("1\n");
    p->Wait(30s);
    return ms;
}

struct Figure {
    double median = 0, min = 0, max = 0;   // MiB/s
};

Figure Rates(const std::vector<double>& ms, double mib) {
    std::vector<double> r;
    for (double m : ms) r.push_back(mib / (std::max(m, 0.001) / 1000));
    std::sort(r.begin(), r.end());
    size_t n = r.size();
    double median = n % 2 ? r[n / 2] : (r[n / 2 - 1] + r[n / 2]) / 2;
    return {median, r.front(), r.back()};
}

// A payload of the given size in pieces (never all of it in memory), then
// the ISO image around it; the payload goes again.
std::string MakeBigIso(const testsupport::TempDir& dir, size_t mib) {
    std::string src = dir.file("bench.d");
    mkdir(src.c_str(), 0700);
    std::string payload = src + "/DATA.BIN";
    int fd = open(payload.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<uint8_t> piece(1 << 20);
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < mib; ++i) {
        for (auto& b : piece) {
            x ^= x << 13; x ^= x >> 17; x ^= x << 5;
            b = uint8_t(x);
        }
        if (write(fd, piece.data(), piece.size()) != ssize_t(piece.size())) { std::perror("payload"); std::exit(1); }
    }
    close(fd);
    std::string iso = dir.file("bench.iso");
    auto r = testsupport::Run({"/usr/bin/genisoimage", "-quiet", "-V", "BENCH", "-o", iso, src});
    unlink(payload.c_str());
    if (r.status != 0) { std::fprintf(stderr, "genisoimage: %s\n", r.err.c_str()); std::exit(1); }
    return iso;
}

}  // namespace

int main(int argc, char** argv) {
    size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (mib == 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_mediarelay_readiso [MIB [RUNS]]\n");
        return 2;
    }
    testsupport::TempDir dir;
    std::string iso = MakeBigIso(dir, mib);
    int isoFd = open(iso.c_str(), O_RDONLY | O_CLOEXEC);
    double isoMib = double(lseek(isoFd, 0, SEEK_END)) / (1 << 20);
    close(isoFd);

    std::string relayCipher, limitCipher;
    std::vector<double> plainMs, encMs, limitMs, tlsLimitMs, copyMs;
    Tls tls;
    // Side by side, run by run: a busy moment of the machine spoils the
    // pairs of one run, not one side of every ratio.
    // Each side warmed up once, as mediarelay is in its session.
    LockstepMs(iso, nullptr, nullptr);
    LockstepMs(iso, &tls, nullptr);
    for (int i = 0; i < runs; ++i) {
        plainMs.push_back(RelayMs(iso, 1, false, nullptr, 1).at(0));
        limitMs.push_back(LockstepMs(iso, nullptr, nullptr));
        encMs.push_back(RelayMs(iso, 1, true, &relayCipher, 1).at(0));
        tlsLimitMs.push_back(LockstepMs(iso, &tls, &limitCipher));
        copyMs.push_back(StreamingCopyMs(iso));
    }
    Figure plain = Rates(plainMs, isoMib), enc = Rates(encMs, isoMib), limit = Rates(limitMs, isoMib),
           tlsLimit = Rates(tlsLimitMs, isoMib), copy = Rates(copyMs, isoMib);

    std::printf("image: %.0f MiB, %d runs each; MiB/s as median (min..max)\n", isoMib, runs);
    if (mib < 1024 || runs < 5) std::printf("(fewer than 5 runs of 1 GiB: the aims are judged on those)\n");
    auto row = [](const char* name, const Figure& f, const char* note) {
        std::printf("%-28s %8.1f  (%.1f..%.1f)%s\n", name, f.median, f.min, f.max, note);
    };
    row("mediarelay, plain:", plain, "");
    row("mediarelay, encrypted (-e):", enc, "");
    row("lockstep limit, plain:", limit, "  minimal client, one piece at a time");
    row("lockstep limit, TLS:", tlsLimit, "  the same over TLS");
    row("streaming copy:", copy, "  no protocol");
    std::printf("cipher: %s (mediarelay -e), %s (TLS lockstep limit)\n", relayCipher.c_str(), limitCipher.c_str());
    // A rate ratio of one run: the time of the reference over the time of the
    // figure.
    auto perRun = [](const std::vector<double>& figureMs, const std::vector<double>& referenceMs) {
        std::vector<double> r;
        for (size_t i = 0; i < figureMs.size() && i < referenceMs.size(); ++i) {
            r.push_back(referenceMs[i] / std::max(figureMs[i], 0.001));
        }
        return r;
    };
    std::printf("ratios of rates, run by run: median (min..max)\n");
    bench::PrintRatio("encrypted / plain:", perRun(encMs, plainMs), 0.5);
    bench::PrintRatio("plain / lockstep limit:", perRun(plainMs, limitMs), 0.9);
    bench::PrintRatio("encrypted / TLS lockstep limit:", perRun(encMs, tlsLimitMs), 0.9);
    bench::PrintRatio("plain / streaming copy:", perRun(plainMs, copyMs));
    return 0;
}
