// OEM_QARN_Alert: the e-mail alerts 1 to 4, and their validator.
#include "keyed.h"
#include "oem_catalogue.h"
#include "keyed_tables.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

#include <cstring>
namespace {
const ProviderPropertyEntry* Table() { return meAlertPropertyTable; }
}  // namespace

const MeKeyedMember meAlertMember = {"alerts", "AlertID", 4,
                          "DEBUG: %s [%d]: Invalid AlertID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeAlertGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(meAlertMember, record, path, propertyName, size, out);
}

CIM_STATUS MeAlertGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(meAlertMember, record, path, filter, instance);
}

CIM_STATUS MeAlertSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    return MeKeyedSetProperty(meAlertMember, record, path, propertyName, value);
}

CIM_STATUS MeAlertModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(meAlertMember.table(), record, path, list, AUTH_WRITE);
}

CIM_STATUS MeAlertPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                   const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    if (strcmp(className, "OEM_QARN_Alert") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Entering the validation\n", TRACE_FILE, __LINE__);
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "EmailAddress") == 0 && value[0] != '\0' &&
        (strchr(value, '@') == nullptr || StrIsValidEmailAddress(value) == 0)) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Email ID = %s\n", TRACE_FILE, __LINE__, value);
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}
