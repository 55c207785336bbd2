// OEM_QARN_Security: client address filtering and blocking after failed
// logins.
#include "sec.h"
#include "oem_rows.h"

namespace {

// Declares two groups of settings, an address range and the blocking of an address after failed
// logins, and binds each property by name to a getter and a setter in the second and third row
// members. The fail count runs from 2 to 16, so 1 is too low and 17 too high.
constexpr QualifierEntry kFailCount[] = {OEM_MIN("2"), OEM_MAX("16"), OEM_END_QUALIFIERS};
// Shared by the fail window and the penalty time, so a new limit here changes both. The upper
// bound is the largest uint16 value, which leaves 10 as the bound that excludes anything.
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
    {"IpRangeEnabled", SecEnforcedClientIpEnabled, SecEnforcedClientIpEnable},
    {"IpRangeAddress", SecGetEnforcedClientIp, SecSetEnforcedClientIp},
    {"IpRangeMask", SecGetEnforcedClientIpMask, SecSetEnforcedClientIpMask},
    {"IpBlockEnabled", SecGetEnforcedIpBlockEnabled,
     SecSetEnforcedIpBlockEnable},
    {"IpBlockFailCount", SecGetEnforcedIpBlockFailcount,
     SecSetEnforcedIpBlockFailcount},
    {"IpBlockFailWindow", SecGetEnforcedIpBlockFailWindow,
     SecSetEnforcedIpBlockFailWindow},
    {"IpBlockPenaltyTime", SecGetEnforcedIpBlockPenaltyTime,
     SecSetEnforcedIpBlockPenaltyTime},
    {nullptr},
};
