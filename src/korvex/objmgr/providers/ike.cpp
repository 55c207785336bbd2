// OEM_QARN_Ike: the IKE policy entries 1 to 4.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
const ProviderPropertyEntry* Table() { return oemIkePropertyTable; }
}  // namespace

const MeKeyedMember meIkeMember = {"ike", "IKeyExchangeId", 4,
                          "DEBUG: %s [%d]: Invalid InstanceID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeIkeGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(meIkeMember, record, path, propertyName, size, out);
}

CIM_STATUS MeIkeGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(meIkeMember, record, path, filter, instance);
}

CIM_STATUS MeIkeSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    return MeKeyedSetProperty(meIkeMember, record, path, propertyName, value);
}

CIM_STATUS MeIkeModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(meIkeMember.table(), record, path, list, AUTH_WRITE);
}
