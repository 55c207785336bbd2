// OEM_QARN_PowerSupply: the power supplies 1 to 8, read only.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
const ProviderPropertyEntry* Table() { return oemPowerSupplyPropTable; }
}  // namespace

const MeKeyedMember mePowerSupplyMember = {"powersupply", "PowerSupplyIndex", 8,
                          "DEBUG: %s [%d]: Invalid PSU Sensor ID specifiedin Object Path: %s\n", Table};

CIM_STATUS MePowerSupplyGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(mePowerSupplyMember, record, path, propertyName, size, out);
}

CIM_STATUS MePowerSupplyGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(mePowerSupplyMember, record, path, filter, instance);
}
