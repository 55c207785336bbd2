// Validator of the SD card's enable (OEM_QARN_NorbalSD).
#include <cstring>

#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

// Only NorbalSDEnable of OEM_QARN_NorbalSD is judged here; any other class or property passes with
// CIM_OK once the null test is done.
CIM_STATUS MeNorbalSDPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                      const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(className, "OEM_QARN_NorbalSD") != 0 || strcmp(propertyName, "NorbalSDEnable") != 0) {
        return CIM_OK;
    }
    // The whole number counts: "65537" is not 1.
    if ((StrIsNumeric(value) != 0 || StrIsHexValue(value) != 0) && value[0] != '-') {
        // A text with a leading minus never reaches this conversion, so "-1" is refused outright,
        // while "2" converts and then fails the limit.
        const uint32_t number = StrToUINT32(value);
        if (number <= 1) {
            return CIM_OK;
        }
    }
    TRACE_ASSERT_FAILED();
    return CIM_INVALID_PARAMETER;
}
