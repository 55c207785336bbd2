// Validator of the certificate signing request's subject (OEM_QARN_CSR).
#include <cctype>
#include <cstring>

#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

namespace {

bool Letters(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        if (isalpha(static_cast<unsigned char>(*c)) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

CIM_STATUS MeCsrPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                 const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    if (strcmp(className, "OEM_QARN_CSR") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: entering the validation\n", TRACE_FILE, __LINE__);
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    CIM_STATUS status = CIM_INVALID_PARAMETER;
    static constexpr const char* kFree[] = {"KeySize", "CommonName", "OrgName", "OrgUnit", "Locality", "StateName"};
    for (const char* name : kFree) {
        if (strcmp(propertyName, name) == 0) {
            status = CIM_OK;
        }
    }
    if (strcmp(propertyName, "CountryCode") == 0) {
        status = value[0] == '\0' || (strlen(value) == 2 && Letters(value)) ? CIM_OK : CIM_INVALID_PARAMETER;
        if (status != CIM_OK) {
            TRACE_ASSERT_FAILED();
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Country Code = %s\n", TRACE_FILE, __LINE__,
                            value);
        }
    } else if (strcmp(propertyName, "Email") == 0) {
        status = value[0] == '\0' || (strchr(value, '@') != nullptr && StrIsValidEmailAddress(value) != 0)
                     ? CIM_OK
                     : CIM_INVALID_PARAMETER;
        if (status != CIM_OK) {
            TRACE_ASSERT_FAILED();
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Email ID = %s\n", TRACE_FILE, __LINE__, value);
        }
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Function Return Value = %d\n", TRACE_FILE, __LINE__, status);
    return status;
}
