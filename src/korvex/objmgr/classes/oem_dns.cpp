// OEM_QARN_DNS: DNS servers and name registration of the controller.
#include "dns.h"
#include "oem_rows.h"

namespace {

// A DNS label holds at most 63 octets, so the longest name allowed here still fits into a single
// label.
constexpr QualifierEntry kKivName[] = {OEM_MAXLEN("63"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kDomainName[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};

}  // namespace

// Both server addresses are typed as IPv4 and carry no qualifiers; the IPv6 name servers are
// DnsServer1 and DnsServer2 in oemIPv6ClassProperties.
const ClassPropertyEntry oemDnsClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("DhcpEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("Server1", CIM_TYPE_IPV4, nullptr),
    OEM_PROPERTY("Server2", CIM_TYPE_IPV4, nullptr),
    OEM_PROPERTY("KivName", CIM_TYPE_STRING, kKivName),
    OEM_PROPERTY("DomainNameDhcp", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("DomainName", CIM_TYPE_STRING, kDomainName),
    OEM_END_PROPERTIES,
};

// The name ties a row to oemDnsClassProperties, so both spellings must match. The second column
// reads, the third writes, and the null name ends the table.
const ProviderPropertyEntry oemDnsPropertyTable[] = {
    {"Enabled", DnsEnabled, DnsEnable},
    {"DhcpEnabled", DnsFromDhcp, DnsEnableDhcp},
    {"Server1", DnsGetPrimaryServerAddress, DnsSetPrimaryServerAddress},
    {"Server2", DnsGetSecondaryServerAddress, DnsSetSecondaryServerAddress},
    {"KivName", DnsGetKivName, DnsSetKivName},
    {"DomainNameDhcp", DnsDomainNameFromDhcp, DnsDomainNameEnableDhcp},
    {"DomainName", DnsGetDomainName, DnsSetDomainName},
    {nullptr},
};
