// OEM_QARN_Watchdog: the server's watchdog timer, read only.
#include "oem_rows.h"
#include "watchdog.h"

namespace {

// Shared by all three timer properties.
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

// Both countdowns are 16-bit numbers, which bounds them at 65535; the action is a text.
const ClassPropertyEntry oemWatchdogClassProperties[] = {
    OEM_PROPERTY("RecoveryAction", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("InitialCountdown", CIM_TYPE_UINT16, kRead),
    OEM_PROPERTY("PresentCountdown", CIM_TYPE_UINT16, kRead),
    OEM_END_PROPERTIES,
};

// No row has a setter, in keeping with the read qualifier on each property.
const ProviderPropertyEntry oemWatchdogPropertyTable[] = {
    {"RecoveryAction", WatchdogGetRecoveryAction, nullptr},
    {"InitialCountdown", WatchdogGetInitialCountdown, nullptr},
    {"PresentCountdown", WatchdogGetPresentCountdown, nullptr},
    {nullptr},
};
