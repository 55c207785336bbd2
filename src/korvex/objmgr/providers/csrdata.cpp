// OEM_QARN_CSRData: the certificate-request data 1 and 2, and its validator.
// GetInstance and ModifyInstance are the base provider's.
#include <cctype>
#include <cstring>

#include "keyed.h"
#include "oem_catalogue.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

namespace {
const ProviderPropertyEntry* Table() { return oemCsrDataPropertyTable; }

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

const MeKeyedMember meCsrDataMember = {"csrdata", "cfgKivSecCsrIndex", 2,
                                       "DEBUG: %s [%d]: Invalid PSU Sensor ID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeCSRDataGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                                char* out)
{
    if (record != nullptr && record->authContext != nullptr && path != nullptr && propertyName != nullptr &&
        out != nullptr && size != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: objectPath=%s\n", TRACE_FILE, __LINE__, path);
    }
    return MeKeyedGetProperty(meCsrDataMember, record, path, propertyName, size, out);
}

CIM_STATUS MeCSRDataSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value)
{
    if (record == nullptr || record->authContext == nullptr || path == nullptr || propertyName == nullptr ||
        value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if ((record->authContext->rights & AUTH_WRITE) == 0) {
        return CIM_ACCESS_DENIED;
    }
    uint8_t index = 0;
    if (CIM_STATUS status = MeKeyedGetIndex(meCsrDataMember, path, &index); status != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: ERROR: Invalid object path: %s\n", TRACE_FILE,
                        __LINE__, path);
        return status;
    }
    const ProviderPropertyEntry* row = MeKeyedFindRow(Table(), propertyName);
    if (row == nullptr || row->indexedSetter == nullptr) {
        return CIM_FAILED;
    }
    // The setter's own status reaches the caller; its "bad argument" is 4.
    SyscoreStatus status = row->indexedSetter(index, value);
    return status == SYSCORE_BAD_ARGUMENT ? CIM_INVALID_PARAMETER : status;
}

CIM_STATUS MeCsrDataPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                     const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    if (strcmp(className, "OEM_QARN_CSRData") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: entering the validation\n", TRACE_FILE, __LINE__);
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    CIM_STATUS status = CIM_INVALID_PARAMETER;
    static constexpr const char* kFree[] = {"cfgKivSecCsrKeySize", "cfgKivSecCsrCommonName", "cfgKivSecCsrOrgName",
                                            "cfgKivSecCsrOrgUnit", "cfgKivSecCsrLocality", "cfgKivSecCsrStateName"};
    for (const char* name : kFree) {
        if (strcmp(propertyName, name) == 0) {
            status = CIM_OK;
        }
    }
    if (strcmp(propertyName, "cfgKivSecCsrCountryCode") == 0) {
        const size_t length = strlen(value);
        status = length == 0 || (length <= 2 && Letters(value)) ? CIM_OK : CIM_INVALID_PARAMETER;
        if (status != CIM_OK) {
            TRACE_ASSERT_FAILED();
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid Country Code = %s\n", TRACE_FILE, __LINE__,
                            value);
        }
    } else if (strcmp(propertyName, "cfgKivSecCsrEmail") == 0) {
        status = value[0] == '\0' || strchr(value, '@') != nullptr ? CIM_OK : CIM_INVALID_PARAMETER;
        if (status != CIM_OK) {
            TRACE_ASSERT_FAILED();
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Email ID = %s\n", TRACE_FILE, __LINE__, value);
        }
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Function Return Value = %d\n", TRACE_FILE, __LINE__, status);
    return status;
}
