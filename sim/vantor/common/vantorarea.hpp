// State areas of the Vantor stand-ins in the simulation's state directory:
// one file per area ("vantor_<area>.state"), one "KEY = VALUE" line per key.
// A key never written holds its default. Callers hold kivsim::StateLock
// around a load and the save that follows it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorsim {

struct AreaKey {
    const char* name;
    const char* defaultValue;
    const char* help;
};

struct AreaDef {
    const char* name;  // e.g. "snmp": file vantor_snmp.state
    std::vector<AreaKey> keys;
    bool openKeys = false;  // keys besides the listed ones are kept too
};

// Area vantor_snmp of libsetupeng: the Vantor's SNMP component.
const AreaDef& SnmpArea();

// Area vantor_net of libplatsvc's network calls: host name, DNS suffix,
// addresses.
const AreaDef& NetArea();
// Area vantor_vanda of libvanda: the conversion's "vary" flag, and the
// elements its data-accessor entry point answers with (any further key is
// an element too; set requests keep theirs).
const AreaDef& VandaArea();

using AreaValues = std::map<std::string, std::string, std::less<>>;

AreaValues LoadArea(const AreaDef& def);
bool SaveArea(const AreaDef& def, const AreaValues& values);

// A 0/1 key's value.
bool Flag(const AreaValues& values, std::string_view key);

}  // namespace vantorsim
