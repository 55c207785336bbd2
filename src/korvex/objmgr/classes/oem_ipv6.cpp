// OEM_QARN_IPv6LanNetworking: the controller's IPv6 settings. The getter
// of Enabled is named IPv6Enable and its setter IPv6Enabled;
// NumberOfExtendedIP has no provider row. Its accessors come with their own
// feature; until then every row answers "not supported".
#include "oem_rows.h"

namespace {

#define OEM_IPV6_STRING(name, value) OEM_QUALIFIER(name, CIM_TYPE_STRING, value)
constexpr QualifierEntry kMaxLen40[] = {OEM_IPV6_STRING("MaxLen", "40"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kPrefixLen[] = {OEM_MIN("1"), OEM_MAX("128"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kReadAddress[] = {OEM_READ, OEM_IPV6_STRING("MaxLen", "40"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kExt2Prefix[] = {OEM_READ, OEM_QUALIFIER("MaxLen", CIM_TYPE_BOOLEAN, "1"),
                                          OEM_END_QUALIFIERS};
constexpr QualifierEntry kReadPrefix[] = {OEM_READ, OEM_IPV6_STRING("Min", "1"), OEM_IPV6_STRING("Max", "128"),
                                          OEM_END_QUALIFIERS};
constexpr QualifierEntry kReadCount[] = {OEM_READ, OEM_IPV6_STRING("Min", "1"), OEM_IPV6_STRING("Max", "255"),
                                         OEM_END_QUALIFIERS};
#undef OEM_IPV6_STRING

}  // namespace

const ClassPropertyEntry oemIPv6ClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("Address", CIM_TYPE_STRING, kMaxLen40),
    OEM_PROPERTY("Gateway", CIM_TYPE_STRING, kMaxLen40),
    OEM_PROPERTY("PrefixLen", CIM_TYPE_UINT32, kPrefixLen),
    OEM_PROPERTY("AutoConfig", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("LinkLocalAddress", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtendedAddress2", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("AutoDns", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("DnsServer1", CIM_TYPE_STRING, kMaxLen40),
    OEM_PROPERTY("DnsServer2", CIM_TYPE_STRING, kMaxLen40),
    OEM_PROPERTY("ExtAddr2PrefixLength", CIM_TYPE_BOOLEAN, kExt2Prefix),
    OEM_PROPERTY("LinkLocalPrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("NumberOfExtendedIP", CIM_TYPE_STRING, kReadCount),
    OEM_PROPERTY("ExtAddr3PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress3", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr4PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress4", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr5PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress5", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr6PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress6", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr7PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress7", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr8PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress8", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr9PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress9", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr10PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress10", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr11PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress11", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr12PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress12", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr13PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress13", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr14PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress14", CIM_TYPE_STRING, kReadAddress),
    OEM_PROPERTY("ExtAddr15PrefixLength", CIM_TYPE_STRING, kReadPrefix),
    OEM_PROPERTY("ExtendedAddress15", CIM_TYPE_STRING, kReadAddress),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemIpv6PropertyTable[] = {
    {"Enabled", ACCESSOR_NOT_BUILT(IPv6Enable), ACCESSOR_NOT_BUILT(IPv6Enabled)},
    {"Address", ACCESSOR_NOT_BUILT(IPv6GetIPAddress), ACCESSOR_NOT_BUILT(IPv6SetIPAddress)},
    {"Gateway", ACCESSOR_NOT_BUILT(IPv6GetIPGateway), ACCESSOR_NOT_BUILT(IPv6SetIPGateway)},
    {"PrefixLen", ACCESSOR_NOT_BUILT(IPv6GetPrefixLen), ACCESSOR_NOT_BUILT(IPv6SetPrefixLen)},
    {"AutoConfig", ACCESSOR_NOT_BUILT(IPv6GetAutoConfig), ACCESSOR_NOT_BUILT(IPv6SetAutoConfig)},
    {"LinkLocalAddress", ACCESSOR_NOT_BUILT(IPv6GetLinkAddress), nullptr},
    {"ExtendedAddress2", ACCESSOR_NOT_BUILT(IPv6GetExtAddr2), nullptr},
    {"AutoDns", ACCESSOR_NOT_BUILT(IPv6GetAutoDns), ACCESSOR_NOT_BUILT(IPv6SetAutoDns)},
    {"DnsServer1", ACCESSOR_NOT_BUILT(IPv6GetDnsSr1Address), ACCESSOR_NOT_BUILT(IPv6SetDnsSr1Address)},
    {"DnsServer2", ACCESSOR_NOT_BUILT(IPv6GetDnsSr2Address), ACCESSOR_NOT_BUILT(IPv6SetDnsSr2Address)},
    {"ExtAddr2PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr2PrefixLen), nullptr},
    {"LinkLocalPrefixLength", ACCESSOR_NOT_BUILT(IPv6GetLinkLocalPrefixLen), nullptr},
    {"ExtAddr3PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr3PrefixLen), nullptr},
    {"ExtendedAddress3", ACCESSOR_NOT_BUILT(IPv6GetExtAddr3), nullptr},
    {"ExtAddr4PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr4PrefixLen), nullptr},
    {"ExtendedAddress4", ACCESSOR_NOT_BUILT(IPv6GetExtAddr4), nullptr},
    {"ExtAddr5PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr5PrefixLen), nullptr},
    {"ExtendedAddress5", ACCESSOR_NOT_BUILT(IPv6GetExtAddr5), nullptr},
    {"ExtAddr6PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr6PrefixLen), nullptr},
    {"ExtendedAddress6", ACCESSOR_NOT_BUILT(IPv6GetExtAddr6), nullptr},
    {"ExtAddr7PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr7PrefixLen), nullptr},
    {"ExtendedAddress7", ACCESSOR_NOT_BUILT(IPv6GetExtAddr7), nullptr},
    {"ExtAddr8PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr8PrefixLen), nullptr},
    {"ExtendedAddress8", ACCESSOR_NOT_BUILT(IPv6GetExtAddr8), nullptr},
    {"ExtAddr9PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr9PrefixLen), nullptr},
    {"ExtendedAddress9", ACCESSOR_NOT_BUILT(IPv6GetExtAddr9), nullptr},
    {"ExtAddr10PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr10PrefixLen), nullptr},
    {"ExtendedAddress10", ACCESSOR_NOT_BUILT(IPv6GetExtAddr10), nullptr},
    {"ExtAddr11PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr11PrefixLen), nullptr},
    {"ExtendedAddress11", ACCESSOR_NOT_BUILT(IPv6GetExtAddr11), nullptr},
    {"ExtAddr12PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr12PrefixLen), nullptr},
    {"ExtendedAddress12", ACCESSOR_NOT_BUILT(IPv6GetExtAddr12), nullptr},
    {"ExtAddr13PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr13PrefixLen), nullptr},
    {"ExtendedAddress13", ACCESSOR_NOT_BUILT(IPv6GetExtAddr13), nullptr},
    {"ExtAddr14PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr14PrefixLen), nullptr},
    {"ExtendedAddress14", ACCESSOR_NOT_BUILT(IPv6GetExtAddr14), nullptr},
    {"ExtAddr15PrefixLength", ACCESSOR_NOT_BUILT(IPv6GetExtAddr15PrefixLen), nullptr},
    {"ExtendedAddress15", ACCESSOR_NOT_BUILT(IPv6GetExtAddr15), nullptr},
    {nullptr},
};
