// Host-library calls for reading every field of the service records through
// the controller interface table: each field read is one group read (as the
// accessors do it), and a group reaches the Kiv with one chunked read per
// process; every later read is answered from the cache. Counts come from the
// stand-in's request log. Run from the build tree: build/bench/kivext_bench
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kivext.h"
#include "simulated_kiv.hpp"

namespace {

// Host-library calls in the request log so far, by entry point.
std::map<std::string, unsigned> Calls() {
    std::map<std::string, unsigned> calls;
    std::ifstream f(std::string(getenv("KIVSIM_STATE")) + "/requests.log");
    for (std::string line; std::getline(f, line);) {
        if (line.find("\"face\":\"hostbridge\"") == std::string::npos) continue;
        size_t p = line.find("\"op\":\"") + 6;
        ++calls[line.substr(p, line.find('"', p) - p)];
    }
    return calls;
}

unsigned Total(const std::map<std::string, unsigned>& m) {
    unsigned n = 0;
    for (const auto& [k, v] : m) n += v;
    return n;
}

struct Group {
    const char* name;
    unsigned fields;
    std::function<uint32_t()> read;
};

}  // namespace

int main(int, char** argv) {
    RunAgainstSimulatedKiv(argv);
    KivIpmi t;
    uint8_t block[kKivIpmiCallerBlockSize] = {};
    if (KivIpmiInit(&t, block) != 0) {
        std::fprintf(stderr, "kivext_bench: the table did not start\n");
        return 1;
    }
    KivWebServerCfg web;
    KivTelnetCfg telnet;
    KivSshCfg ssh;
    KivSerialShell shell;
    KivRemoteSysLogGroup syslog;
    KivEmailAlertCfg email;
    KivMisc misc;
    std::vector<Group> groups = {
        {"web server (0x0C)", 6, [&] { return KIVIPMI_OP(&t, getKivWebServerCfg)(&t, &web); }},
        {"telnet (0x0B)", 6, [&] { return KIVIPMI_OP(&t, getKivTelnetCfg)(&t, &telnet); }},
        {"SSH (0x0A)", 5, [&] { return KIVIPMI_OP(&t, getKivSshCfg)(&t, &ssh); }},
        {"serial shell (0x11)", 9, [&] { return KIVIPMI_OP(&t, getKivSerialShell)(&t, &shell); }},
        {"remote syslog (0x28)", 5, [&] { return KIVIPMI_OP(&t, getKivRemoteSysLogGroup)(&t, &syslog); }},
        {"e-mail alert 1 (0x08)", 3, [&] { return KIVIPMI_OP(&t, getKivEmailAlertCfg)(&t, 1, &email); }},
        {"e-mail alert 2 (0x08)", 3, [&] { return KIVIPMI_OP(&t, getKivEmailAlertCfg)(&t, 2, &email); }},
        {"miscellaneous (0x12)", 7, [&] { return KIVIPMI_OP(&t, getKivMisc)(&t, &misc); }},
    };
    std::printf("%-24s %6s %9s %7s %9s %9s %10s\n", "group", "fields", "ext reads", "chunked", "readiness",
                "all calls", "time");
    unsigned sumCalls = 0, sumFields = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) std::printf("-- the same reads again in this process (every group cached):\n");
        for (const Group& g : groups) {
            auto before = Calls();
            auto start = std::chrono::steady_clock::now();
            unsigned failed = 0;
            for (unsigned f = 0; f < g.fields; ++f) failed += g.read() != 0;
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            auto after = Calls();
            auto diff = [&](const char* op) { return after[op] - before[op]; };
            unsigned ext = diff("HBRIDGEGetKIVExtendedConfigParameter");
            unsigned ready = diff("HBRIDGEGetSensorReading");
            unsigned all = Total(after) - Total(before);
            // A group read is one header request and then its chunks.
            std::printf("%-24s %6u %9u %7s %9u %9u %8.2fms%s\n", g.name, g.fields, ext,
                        ext == 0 ? "cache" : (ext >= 2 ? "1 read" : "?"), ready, all, ms,
                        failed ? "  (failures!)" : "");
            sumCalls += all;
            sumFields += g.fields;
        }
    }
    std::printf("%u field reads, %u host-library calls\n", sumFields, sumCalls);
    KivIpmiUninit(&t);
    RemoveSimulatedKivState();
    return 0;
}
