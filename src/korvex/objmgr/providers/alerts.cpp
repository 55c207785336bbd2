// OEM_QARN_Alert: the e-mail alerts 1 to 4, and their validator.
#include <cstring>

#include "keyed.h"
#include "keyed_tables.h"
#include "oem_catalogue.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

namespace {
// The member below stores this function rather than the table, so the table is reached by calling
// it.
const ProviderPropertyEntry* Table() { return meAlertPropertyTable; }
}  // namespace

// Both macro lines below name this one object, so the readers and the writers of the class are
// defined from the same data.
const MeKeyedMember meAlertMember = {"alerts", "AlertID", 4,
    "DEBUG: %s [%d]: Invalid AlertID specifiedin Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MeAlert, meAlertMember)
ME_KEYED_DEFINE_WRITERS(MeAlert, meAlertMember)

CIM_STATUS MeAlertPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                   const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    // A foreign class is an error here, not a silent pass.
    if (strcmp(className, "OEM_QARN_Alert") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Entering the validation\n", TRACE_FILE, __LINE__);
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Only a non-empty EmailAddress is judged. The search for '@' comes first, so "admin" is
    // refused without calling StrIsValidEmailAddress; a text with '@' must still satisfy that
    // function.
    if (strcmp(propertyName, "EmailAddress") == 0 && value[0] != '\0' &&
        (strchr(value, '@') == nullptr || StrIsValidEmailAddress(value) == 0)) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Email ID = %s\n", TRACE_FILE, __LINE__, value);
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}
