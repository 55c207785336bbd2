// Empty tables of the classes whose feature is not built yet: such a class
// is defined with its qualifiers only and its provider registers, so every
// operation on one of its properties answers cleanly (no such property, or
// not supported). A feature moves its two tables into its own module.
#include "oem_catalogue.h"

#define OEM_PENDING_CLASS_TABLE(table) const ClassPropertyEntry table[] = {{nullptr, nullptr, 0, nullptr}};
#define OEM_PENDING_PROVIDER_TABLE(table) const ProviderPropertyEntry table[] = {{nullptr}};

OEM_PENDING_CLASS_TABLE(oemAlertClassProperties)
OEM_PENDING_CLASS_TABLE(oemPefClassProperties)
OEM_PENDING_CLASS_TABLE(oemPetClassProperties)
OEM_PENDING_CLASS_TABLE(oemSensorClassProperties)
OEM_PENDING_CLASS_TABLE(oemSnmpClassProperties)
OEM_PENDING_CLASS_TABLE(oemWatchdogClassProperties)
OEM_PENDING_CLASS_TABLE(oemMessageLogClassProperties)
OEM_PENDING_CLASS_TABLE(oemLogRecordClassProperties)
OEM_PENDING_CLASS_TABLE(oemPowerSupplyClassProperties)
OEM_PENDING_CLASS_TABLE(oemPowerClassProperties)
OEM_PENDING_CLASS_TABLE(oemPowerModularClassProperties)
OEM_PENDING_CLASS_TABLE(oemPetIpv6ClassProperties)
OEM_PENDING_CLASS_TABLE(oemRemoteSyslogClassProperties)
OEM_PENDING_CLASS_TABLE(oemSensorRedundancyClassProperties)
OEM_PENDING_CLASS_TABLE(oemNorbalSDClassProperties)
OEM_PENDING_CLASS_TABLE(oemNorbalPartitionClassProperties)
OEM_PENDING_CLASS_TABLE(oemNorbalPartitionNoMwClassProperties)

OEM_PENDING_PROVIDER_TABLE(oemSnmpPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemWatchdogPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemPowerSupplyPropTable)
OEM_PENDING_PROVIDER_TABLE(oemPowerPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemRemoteSyslogPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemSensorRedundancyPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemNorbalSDPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemNorbalPartitionPropTable)
