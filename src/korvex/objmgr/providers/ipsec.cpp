// OEM_QARN_IPSec: the IPsec policy entries 1 to 16.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
const ProviderPropertyEntry* Table() { return oemIpSecPropertyTable; }
}  // namespace

const MeKeyedMember meIpSecMember = {"ipsec", "IPSecurityId", 16,
                          "DEBUG: %s [%d]: Invalid InstanceID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeIpSecGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(meIpSecMember, record, path, propertyName, size, out);
}

CIM_STATUS MeIpSecGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(meIpSecMember, record, path, filter, instance);
}

CIM_STATUS MeIpSecSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    return MeKeyedSetProperty(meIpSecMember, record, path, propertyName, value);
}

CIM_STATUS MeIpSecModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(meIpSecMember.table(), record, path, list, AUTH_WRITE);
}
