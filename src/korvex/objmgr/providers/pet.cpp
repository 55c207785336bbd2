// OEM_QARN_PET: the IPv4 trap destinations 1 to 4, and their validator.
#include <cstring>

#include "keyed.h"
#include "keyed_tables.h"
#include "oem_catalogue.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

namespace {
// Serves the IPv4 trap destinations by handing a description of the class, with its key name,
// index limit and property table, to the shared keyed functions. Only two steps are its own:
// setting an address first rewrites it in plain form, and the validator checks the destination's
// syntax.
const ProviderPropertyEntry* Table() { return mePetPropertyTable; }
}  // namespace

const MeKeyedMember mePetMember = {"pet", "EventIndex", 4,
    "DEBUG: %s [%d]: Invalid PET Index specified in Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MePet, mePetMember)

CIM_STATUS MePetModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(mePetMember.table(), record, path, list, AUTH_WRITE);
}

CIM_STATUS MePetSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    // An address goes to the setter as plain dotted decimal: leading zeros
    // of its four numbers are dropped ("010.0.0.1" is "10.0.0.1"). A name
    // goes as it stands.
    char address[16];
    uint8_t bytes[4];
    if (propertyName != nullptr && value != nullptr && strcmp(propertyName, "DestinationAddress") == 0 &&
        StrIsIpAddress(value) != 0 && StrToIpAddress(value, bytes, sizeof bytes) != 0 &&
        StrFormatBounded(address, sizeof address, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3])) {
        return MeKeyedSetProperty(mePetMember, record, path, propertyName, address);
    }
    return MeKeyedSetProperty(mePetMember, record, path, propertyName, value);
}

CIM_STATUS MePetPropertyValidate(ProviderRecord*, const char* className, const char* propertyName, const char* value,
                                 const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(className, "OEM_QARN_PET") != 0) {
        return CIM_INVALID_PARAMETER;
    }
    // A destination is refused only if it is neither an IP address nor a domain name. Other
    // properties of the class pass unchecked.
    if (strcmp(propertyName, "DestinationAddress") == 0 && StrIsIpAddress(value) == 0 &&
        StrIsDomainName(value) == 0) {
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}
