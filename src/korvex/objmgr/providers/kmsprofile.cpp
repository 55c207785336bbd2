// Validator of the key-management profiles (OEM_QARN_KMS_Profile).
#include <cstring>

#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

// Decides whether a text may be given to a property of the key-management profile class, and
// stores nothing itself. The class name is checked first, then the property name picks the rule.
// Port and timeout share one numeric path with different ranges, and the device group is limited
// by its characters. A property name that matches none of the rules is refused.
CIM_STATUS MeKmsProfilePropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                        const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    if (strcmp(className, "OEM_QARN_KMS_Profile") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: entering the validation\n", TRACE_FILE, __LINE__);
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    const bool port = strcmp(propertyName, "KmsProfilePortNumber") == 0;
    if (port || strcmp(propertyName, "KmsProfileTimeout") == 0) {
        // The minus sign is looked for separately, so a text such as -5 is refused whatever the
        // numeric test says of it, and the conversion below sees only texts that passed both
        // tests.
        if (strchr(value, '-') != nullptr || StrIsNumeric(value) == 0) {
            return CIM_INVALID_PARAMETER;
        }
        const int32_t number = StrToINT32(value);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: PortNumber/Timeout =%d\n", TRACE_FILE, __LINE__, number);
        // Both ends belong to the range: a port of 65535 passes and 0 or 65536 does not, while a
        // timeout of 15 or 600 passes and 14 or 601 does not.
        const bool inRange = port ? number >= 1 && number <= 65535 : number >= 15 && number <= 600;
        if (!inRange) {
            TRACE_ASSERT_FAILED();
            return CIM_INVALID_PARAMETER;
        }
        return CIM_OK;
    }
    if (strcmp(propertyName, "KmsProfileIPAddress") == 0) {
        return CIM_OK;
    }
    if (strcmp(propertyName, "KmsProfileDevGroup") == 0) {
        if (StrIsAlphanumericUnderScore(value) == 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: DEV Group Invalid = %s\n", TRACE_FILE, __LINE__,
                            value);
            return CIM_INVALID_PARAMETER;
        }
        return CIM_OK;
    }
    return CIM_INVALID_PARAMETER;
}
