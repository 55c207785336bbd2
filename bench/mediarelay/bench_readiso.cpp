// kivsimd's redirection peer reads a whole ISO image through mediarelay on
// loopback. Two references in the same run, with the same checks (256 KiB
// pieces, compared with the file):
// - the protocol's own limit: the same pieces requested one at a time, as
//   the peer does, and answered by a minimal client (read into the reply
//   buffer behind the packet head, one send);
// - a plain streaming copy over loopback, which a protocol that asks for one
//   piece at a time cannot reach.
// Prints the rates and both ratios; the aim is at least 90 % of the
// protocol's limit. Each is measured three times and the best run counts
// (the machine is shared).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "harness.hpp"

using namespace mrtest;

namespace {

constexpr size_t kPiece = 128 * 2048;
constexpr size_t kHead = 61;

int Listener(sockaddr_in& a) {
    int lst = socket(AF_INET, SOCK_STREAM, 0);
    a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(lst, 1);
    getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len);
    return lst;
}

bool RecvAll(int s, uint8_t* into, size_t n) {
    for (size_t done = 0; done < n;) {
        ssize_t r = recv(s, into + done, n - done, MSG_WAITALL);
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

bool SendAll(int s, const uint8_t* data, size_t n) {
    for (size_t done = 0; done < n;) {
        ssize_t w = send(s, data + done, n - done, MSG_NOSIGNAL);
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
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

// The protocol's limit: READ(10) requests of 128 blocks, one outstanding at
// a time and the next asked before this one is checked (as the peer does),
// answered by a minimal client.
double ProtocolLimitMs(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t size = lseek(fd, 0, SEEK_END);
    uint32_t blocks = uint32_t(size / 2048);
    sockaddr_in a;
    int lst = Listener(a);
    int one = 1, room = 1 << 20;
    // The minimal client: one buffer for the request, one for the reply.
    std::thread client([&] {
        int c = socket(AF_INET, SOCK_STREAM, 0);
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(c, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        std::vector<uint8_t> req(kHead + 1), reply(kHead + kPiece + 1);
        while (RecvAll(c, req.data(), 32) && Le32(&req[12]) == kHead - 32 && RecvAll(c, &req[32], kHead - 32)) {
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
            if (!SendAll(c, reply.data(), kHead + n)) break;
        }
        close(c);
    });
    int s = accept(lst, nullptr, nullptr);
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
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
        return SendAll(s, r, kHead);
    };
    std::vector<uint8_t> answer(kHead + kPiece), spare(kHead + kPiece), file(kPiece);
    bool same = blocks > 0 && ask(0);
    for (uint32_t lba = 0; same && lba < blocks;) {
        uint32_t n = std::min<uint32_t>(128, blocks - lba);
        size_t bytes = size_t(n) * 2048;
        if (!RecvAll(s, answer.data(), 32) || Le32(&answer[12]) != bytes + kHead - 32 ||
            !RecvAll(s, &answer[32], bytes + kHead - 32) || answer[53] != 0) { same = false; break; }
        std::swap(answer, spare);
        if (lba + n < blocks && !ask(lba + n)) same = false;
        if (pread(fd, file.data(), bytes, off_t(lba) * 2048) != ssize_t(bytes) ||
            std::memcmp(file.data(), &spare[kHead], bytes) != 0) same = false;
        lba += n;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    shutdown(s, SHUT_RDWR);
    client.join();
    close(s);
    close(lst);
    close(fd);
    if (!same) std::fprintf(stderr, "protocol limit: data differs\n");
    return ms;
}

double PlainCopyMs(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t size = lseek(fd, 0, SEEK_END);
    sockaddr_in a;
    int lst = Listener(a);
    auto start = std::chrono::steady_clock::now();
    // The same socket buffers as mediarelay and the peer use.
    int room = 1 << 20;
    setsockopt(lst, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    std::thread sender([&] {
        int s = accept(lst, nullptr, nullptr);
        std::vector<char> buf(kPiece);
        for (off_t off = 0; off < size; off += off_t(kPiece)) {
            ssize_t n = pread(fd, buf.data(), kPiece, off);
            for (ssize_t done = 0; done < n;) done += send(s, buf.data() + done, size_t(n - done), 0);
        }
        close(s);
    });
    int c = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(c, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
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
    sender.join();
    close(c);
    close(lst);
    close(fd);
    if (!same) std::fprintf(stderr, "plain copy: data differs\n");
    return ms;
}

}  // namespace

int main() {
    testsupport::TempDir dir;
    std::string iso = MakeIso(dir, "bench.iso", 256u << 20);
    double mib = double(testsupport::ReadFile(iso).size()) / (1 << 20);
    Kivsim kiv;
    kiv.AddUser("bench", "bench");
    constexpr int kRounds = 3;
    std::string script = "cmd 00\ncmd 00\n";
    for (int i = 0; i < kRounds; ++i) script += "readall 128 " + iso + "\n";
    kiv.Script("cd", script);
    auto p = Relay({"-r", "127.0.0.1:" + std::to_string(kiv.Port("media-https")), "-u", "bench", "-p", "bench", "-S",
                    Certs::Get().ca, "-c", iso});
    if (!kiv.WaitLog({"\"op\":\"readall\""}, 600s, kRounds)) {
        std::fprintf(stderr, "the peer did not finish reading:\n%s\n", p->Out().c_str());
        return 1;
    }
    double relayMs = 1e18, plainMs = 1e18, limitMs = 1e18;
    for (const auto& line : kiv.LogLines({"\"op\":\"readall\""})) {
        if (Field(line, "result") != "match") {
            std::fprintf(stderr, "mediarelay: %s\n", Field(line, "result").c_str());
            return 1;
        }
        relayMs = std::min(relayMs, std::stod(Field(line, "ms")));
    }
    p->Send("1\n");
    p->Wait(30s);
    for (int i = 0; i < kRounds; ++i) {
        limitMs = std::min(limitMs, ProtocolLimitMs(iso));
        plainMs = std::min(plainMs, PlainCopyMs(iso));
    }
    double relayRate = mib / (relayMs / 1000), plainRate = mib / (plainMs / 1000), limitRate = mib / (limitMs / 1000);
    std::printf("image: %.0f MiB\n"
                "mediarelay:              %8.1f MiB/s (%.0f ms)\n"
                "protocol limit:          %8.1f MiB/s (%.0f ms; one piece at a time, minimal client)\n"
                "plain loopback copy:     %8.1f MiB/s (%.0f ms)\n"
                "ratio to the protocol limit: %.0f %% (aim: at least 90 %%)\n"
                "ratio to the streaming copy: %.0f %%\n",
                mib, relayRate, relayMs, limitRate, limitMs, plainRate, plainMs, 100 * relayRate / limitRate,
                100 * relayRate / plainRate);
    return 0;
}
