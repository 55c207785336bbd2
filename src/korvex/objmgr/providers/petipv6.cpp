// OEM_QARN_PETIpv6: the IPv6 trap destinations 1 to 4.
#include <cstring>

#include "keyed.h"
#include "keyed_tables.h"
#include "oem_catalogue.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

namespace {
// Serves the IPv6 trap destinations through the shared keyed functions, which get the key name,
// index limit and property table from one description of the class. Unlike the IPv4 setter, the
// one here passes the value on exactly as it came.
const ProviderPropertyEntry* Table() { return mePetIpv6PropertyTable; }
}  // namespace

const MeKeyedMember mePetIpv6Member = {"petipv6", "IPv6EventIndex", 4,
    "DEBUG: %s [%d]: Invalid PETIPV6 Index specified in Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MePetIpv6, mePetIpv6Member)

CIM_STATUS MePetIpv6ModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(mePetIpv6Member.table(), record, path, list, AUTH_WRITE);
}

CIM_STATUS MePetIpv6SetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    // A null value is traced as empty text, because formatting a null with %s is undefined. The
    // null itself still goes on to MeKeyedSetProperty.
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Value: %s\n", TRACE_FILE, __LINE__,
                    value != nullptr ? value : "");
    return MeKeyedSetProperty(mePetIpv6Member, record, path, propertyName, value);
}

// No record registers this one (the class has no validator slot filled).
CIM_STATUS MePetIpv6PropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                     const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr ||
        strcmp(className, "OEM_QARN_PETIpv6") != 0) {
        return CIM_INVALID_PARAMETER;
    }
    // Either form is enough: the value is refused only when both tests fail, and other property
    // names are accepted without a check.
    if (strcmp(propertyName, "IPv6DestinationAddress") == 0 && StrIsIpAddress(value) == 0 &&
        StrIsDomainName(value) == 0) {
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}
