// Host-library calls for reading the LDAP record filled to its capacity and
// the directory records, as getconfig reads them one property at a time: the
// first read of a group costs its chunked read (one request per 16 payload
// bytes after the header), every later one comes from the cache. Counts come
// from the stand-in's request log. Run from the build tree:
// build/bench/users_bench
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "kivext.h"
#include "simulated_kiv.hpp"

namespace {

unsigned ExtReads() {
    unsigned n = 0;
    std::ifstream f(std::string(getenv("KIVSIM_STATE")) + "/requests.log");
    for (std::string line; std::getline(f, line);)
        n += line.find("\"op\":\"HBRIDGEGetKIVExtendedConfigParameter\"") != std::string::npos;
    return n;
}

}  // namespace

int main(int, char** argv) {
    RunAgainstSimulatedKiv(argv);
    KivIpmi t;
    uint8_t block[kKivIpmiCallerBlockSize] = {};
    if (KivIpmiInit(&t, block) != 0) {
        std::fprintf(stderr, "users_bench: the table did not start\n");
        return 1;
    }
    // Every LDAP text at its longest.
    KivLDAPCfg full{};
    full.enabled = 1;
    full.serverNameLen = full.searchFilterLen = 1025;
    std::memset(full.serverName, 's', sizeof full.serverName);
    std::memset(full.searchFilter, 'f', sizeof full.searchFilter);
    full.port = 636;
    for (auto [len, text] : {std::pair{&full.baseDNLen, full.baseDN}, {&full.userAttributeLen, full.userAttribute},
                             {&full.groupAttributeLen, full.groupAttribute}, {&full.bindDNLen, full.bindDN},
                             {&full.bindPasswordLen, full.bindPassword}}) {
        *len = 255;
        std::memset(text, 'x', 255);
    }
    if (KIVIPMI_OP(&t, setKivLDAPCfg)(&t, 0x7FF, &full) != 0) {
        std::fprintf(stderr, "users_bench: the LDAP record was not written\n");
        return 1;
    }
    KivLDAPCfg ldap;
    KivAdCfg ad;
    KivAdSrvLookUp lookUp;
    struct Group {
        const char* name;
        unsigned properties;
        std::function<uint32_t()> read;
    } groups[] = {
        {"LDAP (0x29), full", 11, [&] { return KIVIPMI_OP(&t, getKivLDAPCfg)(&t, &ldap); }},
        {"directory (0x07)", 13, [&] { return KIVIPMI_OP(&t, getKivAdCfg)(&t, &ad); }},
        {"server lookup (0x2D)", 5, [&] { return KIVIPMI_OP(&t, getKivAdSrvLookUp)(&t, &lookUp); }},
    };
    std::printf("%-22s %10s %9s %10s\n", "group", "properties", "ext reads", "time");
    for (const Group& g : groups) {
        unsigned before = ExtReads(), failed = 0;
        auto start = std::chrono::steady_clock::now();
        for (unsigned p = 0; p < g.properties; ++p) failed += g.read() != 0;
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-22s %10u %9u %8.2fms%s\n", g.name, g.properties, ExtReads() - before, ms,
                    failed ? "  (failures!)" : "");
    }
    std::memset(&full, 0, sizeof full);
    std::memset(&ldap, 0, sizeof ldap);
    KivIpmiUninit(&t);
    RemoveSimulatedKivState();
    return 0;
}
