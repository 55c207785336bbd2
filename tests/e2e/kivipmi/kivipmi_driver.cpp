// kivipmi_driver [-d] STEP...: starts the controller interface table against
// whatever libhostbridge.so.8 the loader finds, runs each step through the
// table's slots, prints one line per step, and tears the table down.
//
// Steps:
//   slots                      the slot layout: empty slots, 289, 150
//   chan                       LAN and serial channel numbers
//   status N | cc N            the status / completion-code text
//   OP [ARG...]                a table operation by name (see kOps below);
//                              byte arguments and outputs in hex
// Output: "init rc=N", then "OP rc=N [out]" per step, "uninit rc=N nonnull=N".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kivext.h"
#include "kivipmi.h"
#include "tracelog.h"

namespace {

using Args = std::vector<std::string>;

std::vector<uint8_t> Hex(const std::string& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

unsigned long Num(const Args& a, size_t i) { return i < a.size() ? std::strtoul(a[i].c_str(), nullptr, 0) : 0; }

KivIpmi g_table;

void Print(const std::string& op, uint32_t rc, const std::string& out = {}) {
    std::printf("%s rc=%u%s%s\n", op.c_str(), rc, out.empty() ? "" : " ", out.c_str());
    std::fflush(stdout);
}

using Op = std::function<void(const std::string& name, const Args&)>;

#define OP(name) KIVIPMI_OP(&g_table, name)

// Operations with a byte-array output of fixed size.
Op GetBytes(uint32_t (*fn)(KivIpmi*, uint8_t*), size_t n) {
    return [fn, n](const std::string& name, const Args&) {
        std::vector<uint8_t> out(n, 0xEE);
        uint32_t rc = fn(&g_table, out.data());
        Print(name, rc, rc == 0 ? ToHex(out.data(), n) : "");
    };
}
Op SetBytes(uint32_t (*fn)(KivIpmi*, const uint8_t*)) {
    return [fn](const std::string& name, const Args& a) {
        auto in = Hex(a.empty() ? "" : a[0]);
        Print(name, fn(&g_table, in.data()));
    };
}
Op GetU32(uint32_t (*fn)(KivIpmi*, uint32_t*)) {
    return [fn](const std::string& name, const Args&) {
        uint32_t v = 0xEEEEEEEE;
        uint32_t rc = fn(&g_table, &v);
        Print(name, rc, rc == 0 ? std::to_string(v) : "");
    };
}
Op SetU32(uint32_t (*fn)(KivIpmi*, uint32_t)) {
    return [fn](const std::string& name, const Args& a) { Print(name, fn(&g_table, static_cast<uint32_t>(Num(a, 0)))); };
}

// Each entry is looked up in the table at call time, so an empty slot shows.
std::map<std::string, std::function<Op()>> Ops() {
    return {
        {"getNicIpAddr", [] { return GetBytes(OP(getNicIpAddr), 4); }},
        {"setNicIpAddr", [] { return SetBytes(OP(setNicIpAddr)); }},
        {"getNicSubnetMask", [] { return GetBytes(OP(getNicSubnetMask), 4); }},
        {"setNicSubnetMask", [] { return SetBytes(OP(setNicSubnetMask)); }},
        {"getNicGateway", [] { return GetBytes(OP(getNicGateway), 4); }},
        {"setNicGateway", [] { return SetBytes(OP(setNicGateway)); }},
        {"getNicMacAddr", [] { return GetBytes(OP(getNicMacAddr), 6); }},
        {"getNicUseDhcpState", [] { return GetU32(OP(getNicUseDhcpState)); }},
        {"setNicUseDhcpState", [] { return SetU32(OP(setNicUseDhcpState)); }},
        {"getNicVlanState", [] { return GetU32(OP(getNicVlanState)); }},
        {"setNicVlanState", [] { return SetU32(OP(setNicVlanState)); }},
        {"getNicVlanID", [] {
             return Op([](const std::string& name, const Args&) {
                 uint16_t v = 0xEEEE;
                 uint32_t rc = OP(getNicVlanID)(&g_table, &v);
                 Print(name, rc, rc == 0 ? std::to_string(v) : "");
             });
         }},
        {"setNicVlanID", [] {
             return Op([](const std::string& name, const Args& a) {
                 Print(name, OP(setNicVlanID)(&g_table, static_cast<uint16_t>(Num(a, 0))));
             });
         }},
        {"getNicVlanPriority", [] { return GetBytes(OP(getNicVlanPriority), 1); }},
        {"setNicVlanPriority", [] {
             return Op([](const std::string& name, const Args& a) {
                 Print(name, OP(setNicVlanPriority)(&g_table, static_cast<uint8_t>(Num(a, 0))));
             });
         }},
        {"getLanPetCommunityName", [] {
             return Op([](const std::string& name, const Args&) {
                 char out[19];
                 std::memset(out, 'E', sizeof out);
                 uint32_t rc = OP(getLanPetCommunityName)(&g_table, out);
                 Print(name, rc, rc == 0 ? ToHex(reinterpret_cast<uint8_t*>(out), sizeof out) : "");
             });
         }},
        {"setLanPetCommunityName", [] {
             return Op([](const std::string& name, const Args& a) {
                 Print(name, OP(setLanPetCommunityName)(&g_table, a.empty() ? nullptr : a[0].c_str()));
             });
         }},
        {"getPetAlertDest", [] {
             return Op([](const std::string& name, const Args& a) {
                 uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
                 uint32_t rc = OP(getPetAlertDest)(&g_table, static_cast<uint8_t>(Num(a, 0)), out);
                 Print(name, rc, rc == 0 ? ToHex(out, 4) : "");
             });
         }},
        {"setPetAlertDest", [] {
             return Op([](const std::string& name, const Args& a) {
                 auto in = Hex(a.size() > 1 ? a[1] : "");
                 Print(name, OP(setPetAlertDest)(&g_table, static_cast<uint8_t>(Num(a, 0)), in.data()));
             });
         }},
        {"getChanSecurityKey", [] {
             return Op([](const std::string& name, const Args& a) {
                 uint8_t out[20];
                 uint32_t rc = OP(getChanSecurityKey)(&g_table, static_cast<uint32_t>(Num(a, 0)), out);
                 Print(name, rc, rc == 0 ? ToHex(out, 20) : "");
             });
         }},
        {"setChanSecurityKey", [] {
             return Op([](const std::string& name, const Args& a) {
                 auto in = Hex(a.size() > 1 ? a[1] : "");
                 in.resize(20);
                 Print(name, OP(setChanSecurityKey)(&g_table, static_cast<uint32_t>(Num(a, 0)), in.data()));
             });
         }},
        {"getKivStatus", [] {
             return Op([](const std::string& name, const Args&) {
                 uint32_t state = 0;
                 uint32_t rc = OP(getKivStatus)(&g_table, &state);
                 char b[64];
                 std::snprintf(b, sizeof b, "state=0x%02X type=%u specific=%u rssa=0x%02X", state, getKivType(),
                               getSpecificKivType(), g_IpmiKivRSSA);
                 Print(name, rc, b);
             });
         }},
    };
}

void Slots() {
    std::string empty;
    for (uint32_t i = 0; i < KIVIPMI_SLOT_COUNT; ++i)
        if (i != KIVIPMI_SLOT_pPrivateData && !g_table.slot[i].op) empty += " " + std::to_string(i);
    std::printf("slots empty:%s\n", empty.c_str());
    std::printf("slot 289 %s\n", KivIpmiPriv(&g_table) && KivIpmiPriv(&g_table) == g_pPrivateData ? "private" : "other");
    std::printf("slot 150 %s\n",
                g_table.slot[150].op == reinterpret_cast<KivIpmiSlotFn>(&getKivStatus) ? "getKivStatus" : "other");
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-d") == 0) {
        TraceLogSetLevel(TRACE_LEVEL_ALL);
        TraceLogEnableTimestamps(0);
        first = 2;
    }
    std::memset(&g_table, 0xA5, sizeof g_table);  // Init must zero what it does not fill
    uint8_t block[kKivIpmiCallerBlockSize] = {};
    uint32_t rc = KivIpmiInit(&g_table, block);
    std::printf("init rc=%u\n", rc);
    std::fflush(stdout);
    if (rc != 0) {
        size_t nonnull = 0;
        for (const KivIpmiSlot& s : g_table.slot) nonnull += s.op != nullptr;
        std::printf("nonnull=%zu\n", nonnull);
        return 0;
    }
    auto ops = Ops();
    for (int i = first; i < argc; ++i) {
        std::string step = argv[i];
        Args args;
        // A step's arguments are the following words up to the next step name.
        while (i + 1 < argc && !ops.count(argv[i + 1]) && std::strcmp(argv[i + 1], "slots") != 0 &&
               std::strcmp(argv[i + 1], "chan") != 0 && std::strcmp(argv[i + 1], "status") != 0 &&
               std::strcmp(argv[i + 1], "cc") != 0)
            args.push_back(argv[++i]);
        if (step == "slots") {
            Slots();
        } else if (step == "chan") {
            uint8_t lan = 0xEE, serial = 0xEE;
            uint32_t r1 = getLanChanNumb(KivIpmiPriv(&g_table), &lan);
            uint32_t r2 = getSerialChanNumb(KivIpmiPriv(&g_table), &serial);
            std::printf("chan rc=%u,%u lan=%u serial=%u loaded=%u\n", r1, r2, lan, serial,
                        KivIpmiPriv(&g_table)->chanLoaded);
        } else if (step == "status") {
            std::printf("status %lu %s\n", Num(args, 0), KivIpmiGetStatusStr(static_cast<uint32_t>(Num(args, 0))));
        } else if (step == "cc") {
            std::printf("cc 0x%lX %s\n", Num(args, 0), getIpmiCompletionCodeStr(static_cast<uint32_t>(Num(args, 0))));
        } else if (auto it = ops.find(step); it != ops.end()) {
            it->second()(step, args);
        } else {
            std::printf("unknown step %s\n", step.c_str());
        }
        std::fflush(stdout);
    }
    rc = KivIpmiUninit(&g_table);
    size_t nonnull = 0;
    for (const KivIpmiSlot& s : g_table.slot) nonnull += s.op != nullptr;
    std::printf("uninit rc=%u nonnull=%zu\n", rc, nonnull);
    return 0;
}
