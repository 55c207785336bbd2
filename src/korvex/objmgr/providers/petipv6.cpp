// OEM_QARN_PETIpv6: the IPv6 trap destinations 1 to 4.
#include "keyed.h"
#include "oem_catalogue.h"
#include "keyed_tables.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

#include <cstring>
namespace {
const ProviderPropertyEntry* Table() { return mePetIpv6PropertyTable; }
}  // namespace

const MeKeyedMember mePetIpv6Member = {"petipv6", "IPv6EventIndex", 4,
                          "DEBUG: %s [%d]: Invalid PETIPV6 Index specified in Object Path: %s\n", Table};

CIM_STATUS MePetIpv6GetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(mePetIpv6Member, record, path, propertyName, size, out);
}

CIM_STATUS MePetIpv6GetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(mePetIpv6Member, record, path, filter, instance);
}

CIM_STATUS MePetIpv6SetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Value: %s\n", TRACE_FILE, __LINE__,
                    value != nullptr ? value : "");
    return MeKeyedSetProperty(mePetIpv6Member, record, path, propertyName, value);
}

CIM_STATUS MePetIpv6ModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(mePetIpv6Member.table(), record, path, list, AUTH_WRITE);
}

// No record registers this one (the class has no validator slot filled).
CIM_STATUS MePetIpv6PropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                     const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr ||
        strcmp(className, "OEM_QARN_PETIpv6") != 0) {
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "IPv6DestinationAddress") == 0 && StrIsIpAddress(value) == 0 &&
        StrIsDomainName(value) == 0) {
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}
