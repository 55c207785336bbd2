// kivsimd's redirection peer reads a whole ISO image through mediarelay on
// loopback; the same file is then copied over a plain loopback connection
// with the same checks (256 KiB pieces, compared with the file). Prints both
// rates and their ratio; the aim is at least 70 %. Each is measured three
// times and the best run counts (the machine is shared).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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

double PlainCopyMs(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t size = lseek(fd, 0, SEEK_END);
    int lst = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(lst, 1);
    getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len);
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
    double relayMs = 1e18, plainMs = 1e18;
    for (const auto& line : kiv.LogLines({"\"op\":\"readall\""})) {
        if (Field(line, "result") != "match") {
            std::fprintf(stderr, "mediarelay: %s\n", Field(line, "result").c_str());
            return 1;
        }
        relayMs = std::min(relayMs, std::stod(Field(line, "ms")));
    }
    p->Send("1\n");
    p->Wait(30s);
    for (int i = 0; i < kRounds; ++i) plainMs = std::min(plainMs, PlainCopyMs(iso));
    double relayRate = mib / (relayMs / 1000), plainRate = mib / (plainMs / 1000);
    std::printf("image: %.0f MiB\nmediarelay:         %8.1f MiB/s (%.0f ms)\nplain loopback copy: %7.1f MiB/s (%.0f ms)\n"
                "ratio: %.0f %% (aim: at least 70 %%)\n",
                mib, relayRate, relayMs, plainRate, plainMs, 100 * relayRate / plainRate);
    return 0;
}
