// kivctl vantor-snmp: reads and seeds the area vantor_snmp of libsetupeng.
// Built into kivctl from this folder (see CMakeLists.txt).
#include <cstdio>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "simstate.hpp"
#include "vantorarea.hpp"

namespace {

// The lock is held from the load to the save, so the values written back build on the ones just
// read. Arguments are checked one by one before anything is written, so a bad one after good ones
// leaves the stored area as it was. Returns 0 on success, 1 when the save fails and 2 on a bad
// argument.
int VantorSnmpCmd(const std::vector<std::string>& args) {
    const vantorsim::AreaDef& def = vantorsim::SnmpArea();
    kivsim::StateLock lock;
    vantorsim::AreaValues values = vantorsim::LoadArea(def);
    if (args.empty()) {
        for (const auto& [k, v] : values) std::printf("%s = %s\n", k.c_str(), v.c_str());
        return 0;
    }
    for (const std::string& a : args) {
        const size_t eq = a.find('=');
        // Without '=' eq is npos and the key becomes the whole argument, which the check below
        // refuses. "snmp=1" splits into "snmp" and "1".
        const std::string key = a.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
        if (eq == std::string::npos || !values.count(key) || (value != "0" && value != "1")) {
            std::fprintf(stderr, "usage: kivctl vantor-snmp [KEY=0|1...]; keys:\n");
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

const KivctlCommand kVantorSnmp{"vantor-snmp",
                                "vantor-snmp [installed|snmp|sets|print=0|1...]   the Vantor's SNMP component (libsetupeng)",
                                VantorSnmpCmd};
KivctlRegistrar reg(&kVantorSnmp);

}  // namespace
