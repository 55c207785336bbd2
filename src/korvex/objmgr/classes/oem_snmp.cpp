// OEM_QARN_SNMP: the SNMP agent's switch and read community.
#include "oem_rows.h"
#include "snmp.h"

namespace {

// Declares the agent's switch and community text, and binds both by name to a getter and a setter.
// The text may have up to 31 characters, so 32 is too long.
constexpr QualifierEntry kCommunity[] = {OEM_MAXLEN("31"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSnmpClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("CommunityName", CIM_TYPE_STRING, kCommunity),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSnmpPropertyTable[] = {
    {"Enabled", SnmpIsEnabled, SnmpEnable},
    {"CommunityName", SnmpGetCommunityNameForGet, SnmpSetCommunityNameForGet},
    {nullptr},
};
