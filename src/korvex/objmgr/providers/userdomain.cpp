// OEM_QARN_UserDomain: the user domains 1 to 40.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
const ProviderPropertyEntry* Table() { return oemUdPropertyTable; }
}  // namespace

const MeKeyedMember meUdMember = {"userdomain", "UserDomainId", 40,
                          "DEBUG: %s [%d]: Invalid RoleGroupID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeUdGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(meUdMember, record, path, propertyName, size, out);
}

CIM_STATUS MeUdGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(meUdMember, record, path, filter, instance);
}

CIM_STATUS MeUdSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    return MeKeyedSetProperty(meUdMember, record, path, propertyName, value);
}

CIM_STATUS MeUdModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(meUdMember.table(), record, path, list, AUTH_WRITE);
}
