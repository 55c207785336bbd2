/*
 * Defines three state areas with their keys and defaults, and loads and saves their values as text
 * files. LoadArea starts from the defaults of an AreaDef and lays the file's lines over them;
 * SaveArea writes the whole map back. Both derive the file name from the area's name, so a
 * definition is all that ties a caller to its file.
 */
#include "vantorarea.hpp"

#include "simstate.hpp"

namespace vantorsim {

namespace {

std::string FileName(const AreaDef& def) { return std::string("vantor_") + def.name + ".state"; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

const AreaDef& SnmpArea() {
    static const AreaDef def{"snmp",
                             {{"installed", "1", "1 the Vantor's SNMP component is installed (0: status 301)"},
                              {"snmp", "1", "1 the SNMP component is enabled"},
                              {"sets", "0", "1 SNMP set requests are allowed"},
                              {"print", "1", "the print flag the SNMP calls hand back"}}};
    return def;
}

const AreaDef& NetArea() {
    static const AreaDef def{"net",
                             {{"hostname", "kivsim-host", "the host name"},
                              {"dnssuffix", "kivsim.test", "the DNS suffix (empty: none)"},
                              {"addrs", "127.0.0.1", "the host's addresses, comma-separated (IPv4 and IPv6)"}}};
    return def;
}

const AreaDef& VandaArea() {
    static const AreaDef def{"vanda",
                             {{"vary", "0", "1 every conversion gives different XML"},
                              {"machineID", "0x0145", "element machineID of every get answer"},
                              {"systemIDExt", "0x0000", "element systemIDExt (read when machineID is 254)"},
                              {"ObjCount", "1", "element ObjCount"},
                              {"SMStatus", "0", "element SMStatus; non-zero: set requests fail and keep nothing"}},
                             true};
    return def;
}

AreaValues LoadArea(const AreaDef& def) {
    AreaValues values;
    // Defaults go in first, which also lets the values.count test below recognise the listed keys.
    for (const AreaKey& k : def.keys) values[k.name] = k.defaultValue;
    const auto content = kivsim::ReadStateFile(FileName(def));
    if (!content) return values;
    size_t pos = 0;
    while (pos < content->size()) {
        size_t nl = content->find('\n', pos);
        // The last line may lack its line end.
        if (nl == std::string::npos) nl = content->size();
        const std::string_view line(content->data() + pos, nl - pos);
        pos = nl + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key(Trim(line.substr(0, eq)));
        // Unlisted keys are dropped unless the area has openKeys. Only the first "=" separates, so
        // "a = b=c" gives key "a" and value "b=c"; of two lines with the same key the later one
        // wins.
        if (!key.empty() && (def.openKeys || values.count(key))) values[key] = std::string(Trim(line.substr(eq + 1)));
    }
    return values;
}

bool SaveArea(const AreaDef& def, const AreaValues& values) {
    std::string content;
    // Defaults are written out too, so after a save the file, not the AreaDef, decides those keys.
    // A line end inside a value would split it on the next load.
    for (const auto& [k, v] : values) content += k + " = " + v + "\n";
    return kivsim::WriteStateFile(FileName(def), content);
}

// Exactly "1" counts as set; "true", "01" or a missing key gives false.
bool Flag(const AreaValues& values, std::string_view key) {
    const auto it = values.find(key);
    return it != values.end() && it->second == "1";
}

}  // namespace vantorsim
