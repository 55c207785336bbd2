// OEM_QARN_SELLogging: the event filter switch and circular logging of the
// system event log, kept by the firmware's middleware.
#include "oem_rows.h"
#include "sellogging.h"

const ClassPropertyEntry oemSELLoggingClassProperties[] = {
    OEM_PROPERTY("EventFilter", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("CircularLogging", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSELLoggingPropertyTable[] = {
    {"EventFilter", LoggingSELOEFEnabled, LoggingSELOEFEnable},
    {"CircularLogging", LoggingSELSLEnabled, LoggingSELSLEnable},
    {nullptr},
};
