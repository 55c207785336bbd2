// Validator of the IPv6 settings (OEM_QARN_IPv6LanNetworking).
#include <cstring>

#include "strlib.h"
#include "validators.h"

// Judges one IPv6 setting by its property name and returns a status without storing anything. The
// address and both DNS servers must be valid IPv6 text or the unspecified address "::", while
// other property names are accepted as they are.
CIM_STATUS MeIPv6PropertyValidate(ProviderRecord*, const char*, const char* propertyName, const char* value,
                                  const ProviderPropertyEntry*)
{
    if (propertyName == nullptr || value == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "Address") == 0) {
        return strcmp(value, "::") == 0 || StrIsValidIPv6Address(value) != 0 ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "Gateway") == 0) {
        // Looks at the shape alone: a hyphen or a single character is refused, an empty value
        // passes.
        return strchr(value, '-') != nullptr || strlen(value) == 1 ? CIM_INVALID_PARAMETER : CIM_OK;
    }
    if (strcmp(propertyName, "DnsServer1") == 0 || strcmp(propertyName, "DnsServer2") == 0) {
        return StrEqualNoCase(value, "::") != 0 || StrIsValidIPv6Address(value) != 0 ? CIM_OK
                                                                                      : CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}
