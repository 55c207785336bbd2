// Runs one forwarded command (korvex -r ... getsysinfo) RUNS times against
// kivsimd on loopback and reports, per command, the TCP connections, TLS
// handshakes and requests that kivsimd logged, and the wall time. Exits 1
// when a command needed more than one connection, one handshake or the four
// requests discover, login, exec and logout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "kivsim_remote_fixture.hpp"

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    remotetest::KivSim sim;
    sim.Ctl({"remote-user", "add", "root", "calvin"});
    sim.Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "System Information"});

    testsupport::RunOptions o;
    o.env["SSL_CERT_FILE"] = remotetest::Certificates::Get().caPem;
    o.unsetEnv = {"KIV_ACCEPT_UNVERIFIED_CERT"};
    const std::vector<std::string> cmd{testsupport::BinPath("korvex"), "-r",
                                       "127.0.0.1:" + std::to_string(sim.port()), "-u", "root", "-p", "calvin",
                                       "getsysinfo"};
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = testsupport::Run(cmd, o);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (r.status != 0) {
            std::fprintf(stderr, "remote_bench: run %d failed (%d): %s\n", i, r.status, r.err.c_str());
            return 1;
        }
    }

    std::set<std::string> conns;
    int handshakes = 0, requests = 0;
    std::map<std::string, int> ops;
    for (const auto& l : sim.Log()) {
        auto field = [&](const std::string& key) {
            auto p = l.find("\"" + key + "\":\"");
            if (p == std::string::npos) return std::string();
            p += key.size() + 4;
            return l.substr(p, l.find('"', p) - p);
        };
        conns.insert(field("conn"));
        if (field("op") == "handshake") ++handshakes;
        else ++requests, ++ops[field("op")];
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("remote_bench: %d forwarded commands against kivsimd on loopback\n", runs);
    std::printf("  per command: %.2f TCP connections, %.2f TLS handshakes, %.2f requests (",
                static_cast<double>(conns.size()) / runs, static_cast<double>(handshakes) / runs,
                static_cast<double>(requests) / runs);
    for (const auto& [op, n] : ops) std::printf(" %s=%d", op.c_str(), n);
    std::printf(" )\n  wall time per command: mean %.1f ms, median %.1f ms, min %.1f ms, max %.1f ms\n",
                sum / runs, ms[ms.size() / 2], ms.front(), ms.back());
    bool ok = static_cast<int>(conns.size()) == runs && handshakes == runs && requests == 4 * runs;
    for (const char* op : {"discover", "login", "exec", "logout"}) ok = ok && ops[op] == runs;
    if (!ok) std::printf("remote_bench: expected 1 connection, 1 handshake and 4 requests per command\n");
    return ok ? 0 : 1;
}
