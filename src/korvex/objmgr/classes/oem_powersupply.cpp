// OEM_QARN_PowerSupply: power supplies 1 to 8, keyed by PowerSupplyIndex,
// all read only.
#include "oem_rows.h"
#include "power.h"

namespace {

// Declares seven properties of a supply and binds each by name to a getter. No row gives a setter:
// the rows stop after the fourth member, and aggregate initialization leaves the setter null. The
// index carries Key and Read but no Min or Max, so its range is not stated in these tables.
constexpr QualifierEntry kIndex[] = {OEM_KEY, OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kNumber[] = {OEM_QUALIFIER("Read", CIM_TYPE_UINT16, "0"), OEM_END_QUALIFIERS};
// Commas separate the four texts, so Predictive Failure is one value with a space in it. There is
// no ValueMap to tie the texts to numbers.
constexpr QualifierEntry kStatus[] = {OEM_QUALIFIER("Read", CIM_TYPE_STRING, ""),
                                      OEM_VALUES("Present,Absent,Failure,Predictive Failure"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kFirmware[] = {OEM_QUALIFIER("Read", CIM_TYPE_STRING, " "), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemPowerSupplyClassProperties[] = {
    OEM_PROPERTY("PowerSupplyIndex", CIM_TYPE_UINT16, kIndex),
    OEM_PROPERTY("PowerSupplyIpPower", CIM_TYPE_UINT16, kNumber),
    OEM_PROPERTY("PowerSupplyOpPower", CIM_TYPE_UINT16, kNumber),
    OEM_PROPERTY("PowerSupplyStatus", CIM_TYPE_STRING, kStatus),
    OEM_PROPERTY("PowerSupplyFwVer", CIM_TYPE_STRING, kFirmware),
    OEM_PROPERTY("PowerSupplyCurrDraw", CIM_TYPE_UINT16, kNumber),
    OEM_PROPERTY("PowerSupplyType", CIM_TYPE_STRING, kNumber),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemPowerSupplyPropTable[] = {
    {"PowerSupplyIndex", nullptr, nullptr, PowerSupplyGetIndex},
    {"PowerSupplyIpPower", nullptr, nullptr, PowerSupplyGetMaxInPow},
    {"PowerSupplyOpPower", nullptr, nullptr, PowerSupplyGetMaxOpPow},
    {"PowerSupplyStatus", nullptr, nullptr, PowerSupplyGetPowStatus},
    {"PowerSupplyFwVer", nullptr, nullptr, PowerSupplyGetFwVer},
    {"PowerSupplyCurrDraw", nullptr, nullptr, PowerSupplyGetCurrentDraw},
    {"PowerSupplyType", nullptr, nullptr, PowerSupplyGetType},
    {nullptr},
};
