// kivctl vantor ...: the Vantor stand-ins' areas. "vantor snmp" reads and
// seeds vantor_snmp (libsetupeng; also as "vantor-snmp"), "vantor dm" the
// data manager's model vantor_dm (libmiscore, libhwprobe).
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "dmmodel.hpp"
#include "kivctl.hpp"
#include "simstate.hpp"
#include "vantorarea.hpp"

namespace {

namespace dm = vantorsim::dm;
using Args = std::vector<std::string>;

constexpr size_t kMaxDimmName = 255;

int SnmpCmd(const Args& args) {
    const vantorsim::AreaDef& def = vantorsim::SnmpArea();
    kivsim::StateLock lock;
    vantorsim::AreaValues values = vantorsim::LoadArea(def);
    if (args.empty()) {
        for (const auto& [k, v] : values) std::printf("%s = %s\n", k.c_str(), v.c_str());
        return 0;
    }
    for (const std::string& a : args) {
        const size_t eq = a.find('=');
        const std::string key = a.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
        if (eq == std::string::npos || !values.count(key) || (value != "0" && value != "1")) {
            std::fprintf(stderr, "usage: kivctl vantor snmp [KEY=0|1...]; keys:\n");
            for (const vantorsim::AreaKey& k : def.keys)
                std::fprintf(stderr, "  %-10s %s (default %s)\n", k.name, k.help, k.defaultValue);
            return 2;
        }
        values[key] = value;
    }
    if (!vantorsim::SaveArea(def, values)) {
        std::fprintf(stderr, "kivctl: cannot write the state\n");
        return 1;
    }
    return 0;
}

const char kDmUsage[] =
    "usage: kivctl vantor dm add OID TYPE PARENTS [BODYHEX]   an object (PARENTS: OID,OID... or -)\n"
    "       kivctl vantor dm del OID                   it and the objects left without a parent\n"
    "       kivctl vantor dm ready [0|1]               whether the data manager answers\n"
    "       kivctl vantor dm dump                      readiness and one line per object\n"
    "       kivctl vantor dm dimm NAME [FAILMODE]      a memory connector with one device\n";

int DmUsage() {
    std::fputs(kDmUsage, stderr);
    return 2;
}

bool ParseU32(const std::string& text, uint32_t& v) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    const auto r = std::from_chars(first, last, v, hex ? 16 : 10);
    return first != last && r.ec == std::errc() && r.ptr == last;
}

int Saved(const dm::Model& m) {
    if (dm::Save(m)) return 0;
    std::fprintf(stderr, "kivctl: cannot write the state\n");
    return 1;
}

int DmCmd(const Args& args) {
    if (args.empty()) return DmUsage();
    const std::string& op = args[0];
    kivsim::StateLock lock;
    dm::Model m = dm::Load();
    if (op == "dump" && args.size() == 1) {
        std::printf("ready = %d\n", m.ready ? 1 : 0);
        for (const dm::Object& o : m.objects) std::printf("%s\n", dm::FormatObject(o).c_str());
        return 0;
    }
    if (op == "ready" && args.size() <= 2) {
        if (args.size() == 1) {
            std::printf("%d\n", m.ready ? 1 : 0);
            return 0;
        }
        if (args[1] != "0" && args[1] != "1") return DmUsage();
        m.ready = args[1] == "1";
        return Saved(m);
    }
    if (op == "add" && (args.size() == 4 || args.size() == 5)) {
        const auto o = dm::ParseObject(args[1] + " " + args[2] + " " + args[3] + " " + (args.size() == 5 ? args[4] : "-"));
        if (!o) return DmUsage();
        if (dm::Find(m, o->oid) != nullptr) {
            std::fprintf(stderr, "kivctl: object %u exists\n", o->oid);
            return 1;
        }
        m.objects.push_back(*o);
        return Saved(m);
    }
    uint32_t value = 0;
    if (op == "del" && args.size() == 2 && ParseU32(args[1], value)) {
        if (dm::Delete(m, value) == 0) {
            std::fprintf(stderr, "kivctl: no object %u\n", value);
            return 1;
        }
        return Saved(m);
    }
    if (op == "dimm" && (args.size() == 2 || args.size() == 3)) {
        if (args[1].empty() || args[1].size() > kMaxDimmName || args[1].find('\0') != std::string::npos)
            return DmUsage();
        if (args.size() == 3 && !ParseU32(args[2], value)) return DmUsage();
        const dm::Dimm d = dm::AddDimm(m, args[1], args.size() == 3 ? value : 0);
        if (const int rc = Saved(m); rc != 0) return rc;
        std::printf("connector %u device %u\n", d.connector, d.device);
        return 0;
    }
    return DmUsage();
}

int VantorCmd(const Args& args) {
    if (!args.empty() && args[0] == "snmp") return SnmpCmd(Args(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "dm") return DmCmd(Args(args.begin() + 1, args.end()));
    std::fprintf(stderr, "usage: kivctl vantor snmp [KEY=0|1...] | vantor dm ...\n");
    return 2;
}

const KivctlCommand kVantor{"vantor",
                            "vantor snmp [installed|snmp|sets|print=0|1...] | vantor dm add|del|ready|dump|dimm ...   "
                            "the Vantor stand-ins' areas",
                            VantorCmd};
// The earlier name of "vantor snmp".
const KivctlCommand kVantorSnmp{"vantor-snmp", "vantor-snmp [KEY=0|1...]   same as vantor snmp", SnmpCmd};
KivctlRegistrar regVantor(&kVantor);
KivctlRegistrar regVantorSnmp(&kVantorSnmp);

}  // namespace
