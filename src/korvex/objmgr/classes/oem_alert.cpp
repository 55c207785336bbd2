// OEM_QARN_Alert: e-mail alerts 1 to 4, keyed by AlertID.
#include "alert.h"
#include "oem_rows.h"

namespace {

// AlertID is the key of the class, with values from 1 to 4. It is marked read and has no setter
// below, because it selects the alert and is not a setting of it.
constexpr QualifierEntry kId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kAddress[] = {OEM_MAXLEN("64"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kMessage[] = {OEM_MAXLEN("32"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemAlertClassProperties[] = {
    OEM_PROPERTY("AlertID", CIM_TYPE_UINT32, kId),
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("EmailAddress", CIM_TYPE_STRING, kAddress),
    OEM_PROPERTY("CustomMessage", CIM_TYPE_STRING, kMessage),
    OEM_END_PROPERTIES,
};

// The first accessor pair stays null and the second is filled, since each value belongs to one of
// four alerts.
const ProviderPropertyEntry meAlertPropertyTable[] = {
    {"AlertID", nullptr, nullptr, AlertGetAlertID, nullptr},
    {"Enabled", nullptr, nullptr, AlertEnabled, AlertEnable},
    {"EmailAddress", nullptr, nullptr, AlertGetEmailAddress, AlertSetEmailAddress},
    {"CustomMessage", nullptr, nullptr, AlertGetCustomMessage, AlertSetCustomMessage},
    {nullptr},
};
