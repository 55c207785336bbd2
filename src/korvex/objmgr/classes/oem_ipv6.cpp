// OEM_QARN_IPv6LanNetworking: the controller's IPv6 settings. The getter
// of Enabled is named IPv6Enable and its setter IPv6Enabled;
// NumberOfExtendedIP has no provider row.
#include "ipv6.h"
#include "oem_rows.h"

namespace {

// Takes the qualifier's name as well as its value, because in this class Min and Max are given the
// string type too, not just MaxLen.
#define OEM_IPV6_STRING(name, value) OEM_QUALIFIER(name, CIM_TYPE_STRING, value)
// Bounds the four addresses that can be written: Address, Gateway, DnsServer1 and DnsServer2.
// Eight groups of four hex digits and seven colons make 39 characters, so a fully written address
// fits into 40.
constexpr QualifierEntry kMaxLen40[] = {OEM_IPV6_STRING("MaxLen", "40"), OEM_END_QUALIFIERS};
// An IPv6 address has 128 bits, which sets the upper end; a prefix of 0 is out of range. This is
// the writable prefix, held as a uint32, unlike the read-only ones that use kReadPrefix.
constexpr QualifierEntry kPrefixLen[] = {OEM_MIN("1"), OEM_MAX("128"), OEM_END_QUALIFIERS};
// The same length as kMaxLen40 with the read-only mark added, for the link-local address and the
// extended addresses 2 to 15. The 40 is written out in both arrays, so change them together.
constexpr QualifierEntry kReadAddress[] = {OEM_READ, OEM_IPV6_STRING("MaxLen", "40"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kExt2Prefix[] = {OEM_READ, OEM_QUALIFIER("MaxLen", CIM_TYPE_BOOLEAN, "1"),
                                          OEM_END_QUALIFIERS};
// The same 1 to 128 as kPrefixLen, but with Min and Max typed as strings, like the properties that
// use them: LinkLocalPrefixLength and the prefix lengths of the extended addresses 3 to 15.
constexpr QualifierEntry kReadPrefix[] = {OEM_READ, OEM_IPV6_STRING("Min", "1"), OEM_IPV6_STRING("Max", "128"),
                                          OEM_END_QUALIFIERS};
// Used by NumberOfExtendedIP alone. It starts at 1, so a count of 0 is outside the declared range.
constexpr QualifierEntry kReadCount[] = {OEM_READ, OEM_IPV6_STRING("Min", "1"), OEM_IPV6_STRING("Max", "255"),
                                         OEM_END_QUALIFIERS};
#undef OEM_IPV6_STRING

}  // namespace

// Eight properties can be written: Enabled, Address, Gateway, PrefixLen, AutoConfig, AutoDns and
// the two DNS servers. The others carry the Read qualifier, and those of them that have a provider
// row have no setter there. Extended addresses are numbered from 2 to 15, with no row for a number
// 1. From 3 on, each prefix length stands just before its address.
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

// Rows are matched to the class by name, not by position: NumberOfExtendedIP is absent here, so
// ExtAddr3PrefixLength is the fourteenth row of the class but the thirteenth of this table. The
// column decides what a function is used for, whatever its name says, so the pair for Enabled must
// stay in this order. Another extended address needs a prefix row and an address row in both
// tables, each with its getter and a null setter.
const ProviderPropertyEntry oemIpv6PropertyTable[] = {
    {"Enabled", IPv6Enable, IPv6Enabled},
    {"Address", IPv6GetIPAddress, IPv6SetIPAddress},
    {"Gateway", IPv6GetIPGateway, IPv6SetIPGateway},
    {"PrefixLen", IPv6GetPrefixLen, IPv6SetPrefixLen},
    {"AutoConfig", IPv6GetAutoConfig, IPv6SetAutoConfig},
    {"LinkLocalAddress", IPv6GetLinkAddress, nullptr},
    {"ExtendedAddress2", IPv6GetExtAddr2, nullptr},
    {"AutoDns", IPv6GetAutoDns, IPv6SetAutoDns},
    {"DnsServer1", IPv6GetDnsSr1Address, IPv6SetDnsSr1Address},
    {"DnsServer2", IPv6GetDnsSr2Address, IPv6SetDnsSr2Address},
    {"ExtAddr2PrefixLength", IPv6GetExtAddr2PrefixLen, nullptr},
    {"LinkLocalPrefixLength", IPv6GetLinkLocalPrefixLen, nullptr},
    {"ExtAddr3PrefixLength", IPv6GetExtAddr3PrefixLen, nullptr},
    {"ExtendedAddress3", IPv6GetExtAddr3, nullptr},
    {"ExtAddr4PrefixLength", IPv6GetExtAddr4PrefixLen, nullptr},
    {"ExtendedAddress4", IPv6GetExtAddr4, nullptr},
    {"ExtAddr5PrefixLength", IPv6GetExtAddr5PrefixLen, nullptr},
    {"ExtendedAddress5", IPv6GetExtAddr5, nullptr},
    {"ExtAddr6PrefixLength", IPv6GetExtAddr6PrefixLen, nullptr},
    {"ExtendedAddress6", IPv6GetExtAddr6, nullptr},
    {"ExtAddr7PrefixLength", IPv6GetExtAddr7PrefixLen, nullptr},
    {"ExtendedAddress7", IPv6GetExtAddr7, nullptr},
    {"ExtAddr8PrefixLength", IPv6GetExtAddr8PrefixLen, nullptr},
    {"ExtendedAddress8", IPv6GetExtAddr8, nullptr},
    {"ExtAddr9PrefixLength", IPv6GetExtAddr9PrefixLen, nullptr},
    {"ExtendedAddress9", IPv6GetExtAddr9, nullptr},
    {"ExtAddr10PrefixLength", IPv6GetExtAddr10PrefixLen, nullptr},
    {"ExtendedAddress10", IPv6GetExtAddr10, nullptr},
    {"ExtAddr11PrefixLength", IPv6GetExtAddr11PrefixLen, nullptr},
    {"ExtendedAddress11", IPv6GetExtAddr11, nullptr},
    {"ExtAddr12PrefixLength", IPv6GetExtAddr12PrefixLen, nullptr},
    {"ExtendedAddress12", IPv6GetExtAddr12, nullptr},
    {"ExtAddr13PrefixLength", IPv6GetExtAddr13PrefixLen, nullptr},
    {"ExtendedAddress13", IPv6GetExtAddr13, nullptr},
    {"ExtAddr14PrefixLength", IPv6GetExtAddr14PrefixLen, nullptr},
    {"ExtendedAddress14", IPv6GetExtAddr14, nullptr},
    {"ExtAddr15PrefixLength", IPv6GetExtAddr15PrefixLen, nullptr},
    {"ExtendedAddress15", IPv6GetExtAddr15, nullptr},
    {nullptr},
};
