// Validator of the power-supply redundancy policy (OEM_QARN_SensorRedundancy).
#include <cstring>

#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

// Accepts or refuses the text given for RedundancyPolicy, trying it as a number first and then as
// one of the listed names in any letter case. Other properties of the class pass unjudged, while
// another class name is refused.
CIM_STATUS MeSensorRedundancyPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                              const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    if (strcmp(className, "OEM_QARN_SensorRedundancy") != 0) {
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "RedundancyPolicy") != 0) {
        return CIM_OK;
    }
    // The whole number counts: "257" is not 1.
    if (StrIsNumeric(value) != 0 || StrIsHexValue(value) != 0) {
        // The sign is tested on the text, before the unsigned conversion: "15" passes, "16" and
        // "-1" are refused without a look at the names.
        if (value[0] != '-' && StrToUINT32(value) < 16) {
            return CIM_OK;
        }
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    static constexpr const char* kPolicies[] = {"NonRedundant", "1+1Redundant", "2+1Redundant", "2+2Redundant", "0"};
    for (const char* policy : kPolicies) {
        if (StrEqualNoCase(value, policy) != 0) {
            return CIM_OK;
        }
    }
    TRACE_ASSERT_FAILED();
    return CIM_INVALID_PARAMETER;
}
