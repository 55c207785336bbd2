// OEM_QARN_IPv6URL: the URL under which the controller is reached over IPv6;
// declared read only, while the provider table also names a setter.
#include "ipv6url.h"
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kUrl[] = {OEM_READ, OEM_MAXLEN("80"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemIPv6URLClassProperties[] = {
    OEM_PROPERTY("URL", CIM_TYPE_STRING, kUrl),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemIpv6URLPropertyTable[] = {
    {"URL", IPv6URLGet, IPv6URLSet},
    {nullptr},
};
