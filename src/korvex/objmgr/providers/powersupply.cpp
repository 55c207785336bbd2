// OEM_QARN_PowerSupply: the power supplies 1 to 8, read only.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
const ProviderPropertyEntry* Table() { return oemPowerSupplyPropTable; }
}  // namespace

const MeKeyedMember mePowerSupplyMember = {"powersupply", "PowerSupplyIndex", 8,
    "DEBUG: %s [%d]: Invalid PSU Sensor ID specifiedin Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MePowerSupply, mePowerSupplyMember)
