// Runs one forwarded command (korvex -r ... getsysinfo) RUNS times against
// kivsimd on loopback and reports, per command, the TCP connections, TLS
// handshakes and requests that kivsimd logged, and the wall time. Exits 1
// when a command needed more than one connection, one handshake or the four
// requests discover, login, exec and logout.
//
// When curl is installed, the same four requests are also sent by curl over
// one connection to the same kivsimd, alternating with korvex in the same
// run; each korvex call is paired with the curl call after it, and the
// median of the per-pair ratios (with its spread) is printed against its
// aim (at most 1.3 x curl). The ratio is shown, not enforced: timing on a
// shared machine is no pass or fail.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kivsim_remote_fixture.hpp"
#include "paired.hpp"

namespace {

constexpr double kAimRatio = 1.3;

struct Counts {
    std::set<std::string> conns;
    int handshakes = 0, requests = 0;
    std::map<std::string, int> ops;
};

std::string Field(const std::string& line, const std::string& key)
{
    auto p = line.find("\"" + key + "\":\"");
    if (p == std::string::npos) return {};
    p += key.size() + 4;
    return line.substr(p, line.find('"', p) - p);
}

void Add(Counts& c, const std::vector<std::string>& log, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < log.size(); ++i) {
        c.conns.insert(Field(log[i], "conn"));
        if (Field(log[i], "op") == "handshake") ++c.handshakes;
        else ++c.requests, ++c.ops[Field(log[i], "op")];
    }
}

bool OnePerCommand(const Counts& c, int runs)
{
    bool ok = static_cast<int>(c.conns.size()) == runs && c.handshakes == runs && c.requests == 4 * runs;
    for (const char* op : {"discover", "login", "exec", "logout"}) ok = ok && c.ops.count(op) && c.ops.at(op) == runs;
    return ok;
}

void PrintCounts(const char* who, const Counts& c, int runs)
{
    std::printf("  %s per command: %.2f TCP connections, %.2f TLS handshakes, %.2f requests (", who,
                static_cast<double>(c.conns.size()) / runs, static_cast<double>(c.handshakes) / runs,
                static_cast<double>(c.requests) / runs);
    for (const auto& [op, n] : c.ops) std::printf(" %s=%d", op.c_str(), n);
    std::printf(" )\n");
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintTimes(const char* who, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("  %s wall time per command: mean %.1f ms, median %.1f ms, min %.1f ms, max %.1f ms\n", who,
                sum / static_cast<double>(ms.size()), Median(ms), ms.front(), ms.back());
}

std::string FindCurl()
{
    for (const char* p : {"/usr/bin/curl", "/usr/local/bin/curl", "/bin/curl"}) {
        if (access(p, X_OK) == 0) return p;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    remotetest::KivSim sim;
    sim.Ctl({"remote-user", "add", "root", "calvin"});
    sim.Ctl({"remote-exec", "set", "korvex getsysinfo", "0", "System Information"});
    const std::string ca = remotetest::Certificates::Get().caPem;
    const std::string base = "https://127.0.0.1:" + std::to_string(sim.port()) + "/cgi-bin/";

    testsupport::RunOptions o;
    o.env["SSL_CERT_FILE"] = ca;
    o.unsetEnv = {"KIV_ACCEPT_UNVERIFIED_CERT"};
    const std::vector<std::string> korvex{testsupport::BinPath("korvex"), "-r",
                                          "127.0.0.1:" + std::to_string(sim.port()), "-u", "root", "-p", "calvin",
                                          "getsysinfo"};

    // The same four requests as korvex sends them, over one connection
    // (curl keeps it across --next and shares the session cookie).
    testsupport::TempDir docs;
    const std::string curl = FindCurl();
    const std::string loginDoc = docs.file("login.xml"), execDoc = docs.file("exec.xml");
    testsupport::WriteFile(loginDoc, std::string("<?xml version='1.0'?><LOGIN><REQ><USERNAME>root</USERNAME><PASSWORD>"
                                                 "calvin</PASSWORD></REQ></LOGIN>") + '\0');
    testsupport::WriteFile(execDoc, std::string("<?xml version='1.0'?><EXEC><REQ><CMDINPUT>korvex getsysinfo"
                                                "</CMDINPUT><MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN></REQ></EXEC>") + '\0');
    const std::vector<std::string> curlCmd{
        curl, "-sS", "--cacert", ca, "-c", "/dev/null", base + "discover",
        "--next", "--cacert", ca, "-c", "/dev/null", "--data-binary", "@" + loginDoc, base + "login",
        "--next", "--cacert", ca, "-c", "/dev/null", "--data-binary", "@" + execDoc, base + "exec",
        "--next", "--cacert", ca, "-c", "/dev/null", base + "logout"};

    Counts kc, cc;
    std::vector<double> kms, cms;
    size_t seen = 0;
    auto timed = [&](const std::vector<std::string>& cmd, std::vector<double>& ms, Counts& counts) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = testsupport::Run(cmd, o);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        auto log = sim.Log();
        Add(counts, log, seen, log.size());
        seen = log.size();
        return r;
    };
    for (int i = 0; i < runs; ++i) {
        auto r = timed(korvex, kms, kc);
        if (r.status != 0) {
            std::fprintf(stderr, "remote_bench: korvex run %d failed (%d): %s\n", i, r.status, r.err.c_str());
            return 1;
        }
        if (curl.empty()) continue;
        r = timed(curlCmd, cms, cc);
        if (r.status != 0 || r.out.find("<CMDOUTPUT>System Information</CMDOUTPUT>") == std::string::npos ||
            r.out.find("<LOGOUT><RESP><RC>0x0</RC>") == std::string::npos) {
            std::fprintf(stderr, "remote_bench: curl run %d failed (%d): %s%s\n", i, r.status, r.err.c_str(),
                         r.out.c_str());
            return 1;
        }
    }

    std::printf("remote_bench: %d forwarded commands against kivsimd on loopback\n", runs);
    PrintCounts("korvex", kc, runs);
    PrintTimes("korvex", kms);
    bool ok = OnePerCommand(kc, runs);
    if (!ok) std::printf("remote_bench: expected 1 connection, 1 handshake and 4 requests per command\n");
    if (curl.empty()) {
        std::printf("  curl is not installed: no comparison\n");
        return ok ? 0 : 1;
    }
    PrintCounts("curl  ", cc, runs);
    PrintTimes("curl  ", cms);
    if (!OnePerCommand(cc, runs)) std::printf("remote_bench: curl did not send the four requests on one connection\n");
    std::vector<double> ratios;
    for (size_t i = 0; i < kms.size() && i < cms.size(); ++i) ratios.push_back(kms[i] / std::max(cms[i], 0.001));
    bench::PrintRatio("  korvex / curl, pair by pair:", ratios, kAimRatio, bench::Aim::AtMost);
    return ok ? 0 : 1;
}
