// OEM_QARN_Security: client address filtering and blocking after failed
// logins. Its accessors come with their own feature; until then every row
// answers "not supported".
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kFailCount[] = {OEM_MIN("2"), OEM_MAX("16"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kSeconds[] = {OEM_MIN("10"), OEM_MAX("65535"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSecurityClassProperties[] = {
    OEM_PROPERTY("IpRangeEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("IpRangeAddress", CIM_TYPE_IPV4, nullptr),
    OEM_PROPERTY("IpRangeMask", CIM_TYPE_IPV4, nullptr),
    OEM_PROPERTY("IpBlockEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("IpBlockFailCount", CIM_TYPE_UINT8, kFailCount),
    OEM_PROPERTY("IpBlockFailWindow", CIM_TYPE_UINT16, kSeconds),
    OEM_PROPERTY("IpBlockPenaltyTime", CIM_TYPE_UINT16, kSeconds),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSecurityPropertyTable[] = {
    {"IpRangeEnabled", ACCESSOR_NOT_BUILT(SecEnforcedClientIpEnabled), ACCESSOR_NOT_BUILT(SecEnforcedClientIpEnable)},
    {"IpRangeAddress", ACCESSOR_NOT_BUILT(SecGetEnforcedClientIp), ACCESSOR_NOT_BUILT(SecSetEnforcedClientIp)},
    {"IpRangeMask", ACCESSOR_NOT_BUILT(SecGetEnforcedClientIpMask), ACCESSOR_NOT_BUILT(SecSetEnforcedClientIpMask)},
    {"IpBlockEnabled", ACCESSOR_NOT_BUILT(SecGetEnforcedIpBlockEnabled),
     ACCESSOR_NOT_BUILT(SecSetEnforcedIpBlockEnable)},
    {"IpBlockFailCount", ACCESSOR_NOT_BUILT(SecGetEnforcedIpBlockFailcount),
     ACCESSOR_NOT_BUILT(SecSetEnforcedIpBlockFailcount)},
    {"IpBlockFailWindow", ACCESSOR_NOT_BUILT(SecGetEnforcedIpBlockFailWindow),
     ACCESSOR_NOT_BUILT(SecSetEnforcedIpBlockFailWindow)},
    {"IpBlockPenaltyTime", ACCESSOR_NOT_BUILT(SecGetEnforcedIpBlockPenaltyTime),
     ACCESSOR_NOT_BUILT(SecSetEnforcedIpBlockPenaltyTime)},
    {nullptr},
};
