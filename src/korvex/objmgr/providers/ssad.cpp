// OEM_QARN_SSAD: the standard-schema role groups 1 to 5.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
const ProviderPropertyEntry* Table() { return oemSsadPropertyTable; }
}  // namespace

const MeKeyedMember meSsadMember = {"ssad", "RoleGroupId", 5,
                          "DEBUG: %s [%d]: Invalid RoleGroupID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeSsadGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(meSsadMember, record, path, propertyName, size, out);
}

CIM_STATUS MeSsadGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(meSsadMember, record, path, filter, instance);
}

CIM_STATUS MeSsadSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    return MeKeyedSetProperty(meSsadMember, record, path, propertyName, value);
}

CIM_STATUS MeSsadModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(meSsadMember.table(), record, path, list, AUTH_WRITE);
}
