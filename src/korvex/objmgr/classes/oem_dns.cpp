// OEM_QARN_DNS: DNS registration of the controller. Its accessors come with
// their own feature; until then every row answers "not supported".
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kKivName[] = {OEM_MAXLEN("63"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kDomainName[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};

}  // namespace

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

const ProviderPropertyEntry oemDnsPropertyTable[] = {
    {"Enabled", ACCESSOR_NOT_BUILT(DnsEnabled), ACCESSOR_NOT_BUILT(DnsEnable)},
    {"DhcpEnabled", ACCESSOR_NOT_BUILT(DnsFromDhcp), ACCESSOR_NOT_BUILT(DnsEnableDhcp)},
    {"Server1", ACCESSOR_NOT_BUILT(DnsGetPrimaryServerAddress), ACCESSOR_NOT_BUILT(DnsSetPrimaryServerAddress)},
    {"Server2", ACCESSOR_NOT_BUILT(DnsGetSecondaryServerAddress), ACCESSOR_NOT_BUILT(DnsSetSecondaryServerAddress)},
    {"KivName", ACCESSOR_NOT_BUILT(DnsGetKivName), ACCESSOR_NOT_BUILT(DnsSetKivName)},
    {"DomainNameDhcp", ACCESSOR_NOT_BUILT(DnsDomainNameFromDhcp), ACCESSOR_NOT_BUILT(DnsDomainNameEnableDhcp)},
    {"DomainName", ACCESSOR_NOT_BUILT(DnsGetDomainName), ACCESSOR_NOT_BUILT(DnsSetDomainName)},
    {nullptr},
};
