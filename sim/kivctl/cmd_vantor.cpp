// kivctl vantor ...: the Vantor stand-ins' areas. "vantor snmp" reads and
// seeds vantor_snmp (libsetupeng; also as "vantor-snmp"), "vantor dm" the
// data manager's model vantor_dm (libmiscore, libhwprobe, libinstlayer),
// "vantor net" libplatsvc's network area vantor_net, "vantor vanda" the
// area vantor_vanda of libvanda (its conversions and its data accessor).
#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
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

// Longest connector name the dimm operation accepts, in bytes.
constexpr size_t kMaxDimmName = 255;

// An area's values, one "KEY = VALUE" line each.
void PrintArea(const vantorsim::AreaValues& values) {
    for (const auto& [k, v] : values) std::printf("%s = %s\n", k.c_str(), v.c_str());
}

// The usage line of a keyed area, then its keys with their defaults: 2.
int AreaUsage(const char* usage, const vantorsim::AreaDef& def) {
    std::fprintf(stderr, "%s", usage);
    for (const vantorsim::AreaKey& k : def.keys)
        std::fprintf(stderr, "  %-10s %s (default %s)\n", k.name, k.help, k.defaultValue);
    return 2;
}

// Writes an area back: 0, or 1 when the state cannot be written.
int SavedArea(const vantorsim::AreaDef& def, const vantorsim::AreaValues& values) {
    if (vantorsim::SaveArea(def, values)) return 0;
    std::fprintf(stderr, "kivctl: cannot write the state\n");
    return 1;
}

// Starts from the stored values, changes the named ones in memory and writes the whole area back.
// Without arguments it only prints.
int SnmpCmd(const Args& args) {
    const vantorsim::AreaDef& def = vantorsim::SnmpArea();
    // Taken before the load and held until after the save, so that two runs changing the state do
    // not overwrite each other's result.
    kivsim::StateLock lock;
    vantorsim::AreaValues values = vantorsim::LoadArea(def);
    if (args.empty()) {
        PrintArea(values);
        return 0;
    }
    for (const std::string& a : args) {
        const size_t eq = a.find('=');
        const std::string key = a.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
        // Only keys that LoadArea returned can be set, and only to 0 or 1. For "snmp=1" the key is
        // "snmp" and the value "1".
        if (eq == std::string::npos || !values.count(key) || (value != "0" && value != "1")) {
            // Leaves before the save, so one bad argument also drops the good ones ahead of it.
            return AreaUsage("usage: kivctl vantor snmp [KEY=0|1...]; keys:\n", def);
        }
        values[key] = value;
    }
    return SavedArea(def, values);
}

const char kDmUsage[] =
    "usage: kivctl vantor dm add OID TYPE PARENTS [BODYHEX] [status=N] [flags=N] [refresh=N] [alias=TEXT]\n"
    "                                                  an object (PARENTS: OID,OID... or -)\n"
    "       kivctl vantor dm del OID                   it and the objects left without a parent\n"
    "       kivctl vantor dm load FILE                 the objects of a fixture tree replace all others\n"
    "       kivctl vantor dm ready [0|1|after N]       whether the data manager answers (after N asks)\n"
    "       kivctl vantor dm asks                      the readiness asks so far\n"
    "       kivctl vantor dm event TYPE [BODYHEX] [flags=N] [time=N] [delay=MS] | event clear\n"
    "                                                  an event sent to each listener\n"
    "       kivctl vantor dm dump                      readiness and one line per object and event\n"
    "       kivctl vantor dm dimm NAME [FAILMODE]      a memory connector with one device\n";

int DmUsage() {
    std::fputs(kDmUsage, stderr);
    return 2;
}

// Takes decimal, or hex after 0x. No sign or blank is accepted, "010" is 10 and not octal, and
// 4294967296 is refused as too large. Use v only when the result is true: "12x" fails but may
// already have stored 12.
bool ParseU32(const std::string& text, uint32_t& v) {
    // The length must exceed 2, so a bare "0x" is read as decimal and fails at the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    const auto r = std::from_chars(first, last, v, hex ? 16 : 10);
    // Requires that the whole text was used, not just a leading number.
    return first != last && r.ec == std::errc() && r.ptr == last;
}

// Empty optional when the file cannot be opened; an empty file gives an empty string, so the
// caller can tell the two apart. Binary mode keeps the bytes unchanged.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int Saved(const dm::Model& m) {
    if (dm::Save(m)) return 0;
    std::fprintf(stderr, "kivctl: cannot write the state\n");
    return 1;
}

// Loads the whole model once, lets one operation change it in memory and writes it back through
// Saved. The queries return without saving. An operation with the wrong number of arguments
// matches no branch and ends at the usage text.
int DmCmd(const Args& args) {
    if (args.empty()) return DmUsage();
    const std::string& op = args[0];
    kivsim::StateLock lock;
    dm::Model m = dm::Load();
    if (op == "dump" && args.size() == 1) {
        std::printf("ready = %d\n", m.ready ? 1 : 0);
        if (m.readyAfter != 0) std::printf("readyafter = %u\n", m.readyAfter);
        if (m.asks != 0) std::printf("asks = %u\n", m.asks);
        for (const dm::Object& o : m.objects) std::printf("%s\n", dm::FormatObject(o).c_str());
        for (const dm::Event& e : m.events) std::printf("event %s\n", dm::FormatEvent(e).c_str());
        return 0;
    }
    if (op == "asks" && args.size() == 1) {
        std::printf("%u\n", m.asks);
        return 0;
    }
    if (op == "ready" && args.size() <= 3) {
        if (args.size() == 1) {
            std::printf("%d\n", m.ready ? 1 : 0);
            return 0;
        }
        uint32_t after = 0;
        // With three words the form must be "after N"; with two, only 0 or 1 will do, so "ready
        // after" without a number is refused.
        if (args.size() == 3 ? (args[1] != "after" || !ParseU32(args[2], after))
                             : (args[1] != "0" && args[1] != "1"))
            return DmUsage();
        // "after 3" also sets ready, with readyAfter 3 holding the wait. A plain 0 or 1 leaves
        // after at 0, which cancels an earlier wait.
        m.ready = args[1] != "0";
        m.readyAfter = after;
        // The count of asks starts again, so N is measured from this command and not from asks
        // made before it.
        m.asks = 0;
        return Saved(m);
    }
    if (op == "load" && args.size() == 2) {
        const auto content = ReadWhole(args[1]);
        if (!content) {
            std::fprintf(stderr, "kivctl: cannot read %s\n", args[1].c_str());
            return 1;
        }
        size_t bad = 0;
        // On failure, bad holds the line that did not parse, which the message prints as
        // FILE:LINE.
        auto objects = dm::ParseTree(*content, &bad);
        if (!objects) {
            std::fprintf(stderr, "kivctl: %s:%zu: not an object line (OID TYPE PARENTS BODYHEX [KEY=VALUE...])\n",
                         args[1].c_str(), bad);
            return 2;
        }
        // Reached only when the whole tree has parsed, so a faulty file leaves the stored objects
        // alone. Events and readiness are kept.
        m.objects = std::move(*objects);
        return Saved(m);
    }
    // Must stand before the general event branch, which would take "clear" as a TYPE.
    if (op == "event" && args.size() == 2 && args[1] == "clear") {
        m.events.clear();
        return Saved(m);
    }
    if (op == "event" && args.size() >= 2) {
        // Defaults for the fields not given; "-" stands for no body.
        std::string body = "-", flags = "0", time = "0", delay = "0";
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& a = args[i];
            // rfind with position 0 is a prefix test. The named fields may come in any order, but
            // a body counts only directly after TYPE and without '=', so "event 7 flags=1 0a0b"
            // gets the usage text.
            if (a.rfind("flags=", 0) == 0) flags = a.substr(6);
            else if (a.rfind("time=", 0) == 0) time = a.substr(5);
            else if (a.rfind("delay=", 0) == 0) delay = a.substr(6);
            else if (i == 2 && a.find('=') == std::string::npos) body = a;
            else return DmUsage();
        }
        // ParseEvent reads the fields in a fixed order: type, flags, time, body, delay. "event 7
        // 0a0b delay=50" becomes "7 0 0 0a0b 50".
        const auto e = dm::ParseEvent(args[1] + " " + flags + " " + time + " " + body + " " + delay);
        if (!e) return DmUsage();
        m.events.push_back(*e);
        return Saved(m);
    }
    if (op == "add" && args.size() >= 4) {
        std::string line = args[1] + " " + args[2] + " " + args[3];
        // A fifth word without '=' is the body. Otherwise "-" takes its place, so the options that
        // follow do not slip into the body's position.
        const bool hasBody = args.size() >= 5 && args[4].find('=') == std::string::npos;
        line += hasBody ? " " + args[4] : " -";
        for (size_t i = hasBody ? 5 : 4; i < args.size(); ++i) {
            // The words are joined with blanks and parsed again, so a blank inside an option would
            // split it in two.
            if (args[i].find_first_of(" \t") != std::string::npos) return DmUsage();
            line += " " + args[i];
        }
        const auto o = dm::ParseObject(line);
        if (!o) return DmUsage();
        // Object numbers are unique in the model; adding an existing one returns 1 and changes
        // nothing.
        if (dm::Find(m, o->oid) != nullptr) {
            std::fprintf(stderr, "kivctl: object %u exists\n", o->oid);
            return 1;
        }
        m.objects.push_back(*o);
        return Saved(m);
    }
    uint32_t value = 0;
    if (op == "del" && args.size() == 2 && ParseU32(args[1], value)) {
        // Delete reports how many objects it removed; with 0 there is nothing to save.
        if (dm::Delete(m, value) == 0) {
            std::fprintf(stderr, "kivctl: no object %u\n", value);
            return 1;
        }
        return Saved(m);
    }
    if (op == "dimm" && (args.size() == 2 || args.size() == 3)) {
        // The name must have 1 to 255 bytes. Checked before AddDimm, which changes the model.
        if (args[1].empty() || args[1].size() > kMaxDimmName || args[1].find('\0') != std::string::npos)
            return DmUsage();
        if (args.size() == 3 && !ParseU32(args[2], value)) return DmUsage();
        const dm::Dimm d = dm::AddDimm(m, args[1], args.size() == 3 ? value : 0);
        // The new numbers are printed only after the save succeeded, so a script never gets
        // numbers for objects that were not stored.
        if (const int rc = Saved(m); rc != 0) return rc;
        std::printf("connector %u device %u\n", d.connector, d.device);
        return 0;
    }
    return DmUsage();
}

// vantor_net: any text for the names; addresses must parse.
int NetCmd(const Args& args) {
    const vantorsim::AreaDef& def = vantorsim::NetArea();
    kivsim::StateLock lock;
    vantorsim::AreaValues values = vantorsim::LoadArea(def);
    if (args.empty()) {
        PrintArea(values);
        return 0;
    }
    for (const std::string& a : args) {
        const size_t eq = a.find('=');
        const std::string key = a.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
        // An empty value is accepted, which clears a name or the address list.
        bool ok = eq != std::string::npos && values.count(key) && value.size() <= 255 &&
                  value.find_first_of("\n\r\t ") == std::string::npos;
        if (ok && key == "addrs") {
            size_t pos = 0;
            while (ok && pos <= value.size() && !value.empty()) {
                size_t comma = value.find(',', pos);
                if (comma == std::string::npos) comma = value.size();
                const std::string item = value.substr(pos, comma - pos);
                // Sized for an IPv6 address, the larger of the two. The converted bytes are
                // dropped, as only the text is stored.
                unsigned char buf[16];
                ok = inet_pton(AF_INET, item.c_str(), buf) == 1 || inet_pton(AF_INET6, item.c_str(), buf) == 1;
                pos = comma + 1;
            }
        }
        if (!ok) {
            return AreaUsage("usage: kivctl vantor net [KEY=VALUE...]; keys:\n", def);
        }
        values[key] = value;
    }
    return SavedArea(def, values);
}

const char kVandaUsage[] =
    "usage: kivctl vantor vanda vary [on|off]      every conversion gives other XML\n"
    "       kivctl vantor vanda set KEY VALUE      an element of the data accessor's answers\n"
    "       kivctl vantor vanda                    the area's keys\n";

// An element name, and a text that stands in an element as it is.
bool VandaKey(const std::string& k) {
    // "vary" shares the map with the element names, so it is refused here; otherwise "set" could
    // give the switch something other than 0 or 1.
    if (k.empty() || k.size() > 64 || k == "vary") return false;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char c : k)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

bool VandaValue(const std::string& v) {
    // Blanks are refused at the ends but allowed inside, and an empty text is fine.
    if (v.size() > 255 || (!v.empty() && (v.front() == ' ' || v.back() == ' '))) return false;
    // Refuses control characters and the markup signs, since the text is not escaped. Without the
    // cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would count as
    // control characters.
    for (const char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&') return false;
    return true;
}

int VandaCmd(const Args& args) {
    const vantorsim::AreaDef& def = vantorsim::VandaArea();
    kivsim::StateLock lock;
    vantorsim::AreaValues values = vantorsim::LoadArea(def);
    if (args.empty()) {
        PrintArea(values);
        return 0;
    }
    if (args.size() == 1 && args[0] == "vary") {
        std::printf("%s\n", vantorsim::Flag(values, "vary") ? "on" : "off");
        return 0;
    }
    if (args.size() == 2 && args[0] == "vary" && (args[1] == "on" || args[1] == "off")) {
        // Typed as on or off but stored as "1" or "0".
        values["vary"] = std::string(args[1] == "on" ? "1" : "0");
    } else if (args.size() == 3 && args[0] == "set" && VandaKey(args[1]) && VandaValue(args[2])) {
        // Unlike the snmp and net areas, this may add a key the area did not have; VandaKey only
        // checks its form.
        values[args[1]] = args[2];
    } else {
        std::fputs(kVandaUsage, stderr);
        return 2;
    }
    return SavedArea(def, values);
}

int VantorCmd(const Args& args) {
    // The empty case is handled apart because begin() + 1 is not valid on an empty vector.
    // Dropping the first word gives SnmpCmd the same arguments here as under the name vantor-snmp.
    const Args rest = args.empty() ? Args{} : Args(args.begin() + 1, args.end());
    if (!args.empty() && args[0] == "snmp") return SnmpCmd(rest);
    if (!args.empty() && args[0] == "dm") return DmCmd(rest);
    if (!args.empty() && args[0] == "net") return NetCmd(rest);
    if (!args.empty() && args[0] == "vanda") return VandaCmd(rest);
    std::fprintf(stderr, "usage: kivctl vantor snmp [KEY=0|1...] | vantor dm ... | vantor net [KEY=VALUE...] | "
                         "vantor vanda vary on|off | vantor vanda set KEY VALUE\n");
    return 2;
}

const KivctlCommand kVantor{"vantor",
                            "vantor snmp [installed|snmp|sets|print=0|1...] | vantor dm add|del|load|ready|asks|event|dump|dimm ... | "
                            "vantor net [hostname|dnssuffix|addrs=...] | vantor vanda vary on|off | vantor vanda set KEY VALUE   "
                            "the Vantor stand-ins' areas",
                            VantorCmd};
// The earlier name of "vantor snmp".
const KivctlCommand kVantorSnmp{"vantor-snmp", "vantor-snmp [KEY=0|1...]   same as vantor snmp", SnmpCmd};
// Both names end in the same SnmpCmd, so a change there applies to both.
KivctlRegistrar regVantor(&kVantor);
KivctlRegistrar regVantorSnmp(&kVantorSnmp);

}  // namespace
