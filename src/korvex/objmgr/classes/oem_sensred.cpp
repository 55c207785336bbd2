// OEM_QARN_SensorRedundancy: the power-supply redundancy unit. The policy's
// Values list mixes numbers and words and has no ValueMap, so the
// qualifiers do not restrict the policy text: its setter does.
#include "oem_rows.h"
#include "sensred.h"

namespace {

constexpr QualifierEntry kIndex[] = {OEM_KEY, OEM_MIN("1"), OEM_MAX("1"), OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kPolicy[] = {
    OEM_VALUES("0,1,2,4,8,NonRedundant,1+1Redundant,2+1Redundant,2+2Redundant"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSensorRedundancyClassProperties[] = {
    OEM_PROPERTY("RedundancyIndex", CIM_TYPE_UINT32, kIndex),
    OEM_PROPERTY("RedundancyPolicy", CIM_TYPE_STRING, kPolicy),
    OEM_PROPERTY("RedundancyCapabilities", CIM_TYPE_UINT32, kRead),
    OEM_PROPERTY("RedundancyStatus", CIM_TYPE_UINT32, kRead),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSensorRedundancyPropertyTable[] = {
    {"RedundancyIndex", SensorRedundancyGetIndex, nullptr},
    {"RedundancyPolicy", SensorRedundancyGetPolicy, SensorRedundancySetPolicy},
    {"RedundancyCapabilities", SensorRedundancyGetCapabilities, nullptr},
    {"RedundancyStatus", SensorRedundancyGetStatus, nullptr},
    {nullptr},
};
