// Empty tables of the classes whose feature is not built yet: such a class
// is defined with its qualifiers only and its provider registers, so every
// operation on one of its properties answers cleanly (no such property, or
// not supported). A feature moves its two tables into its own module.
#include "oem_catalogue.h"

#define OEM_PENDING_CLASS_TABLE(table) const ClassPropertyEntry table[] = {{nullptr, nullptr, 0, nullptr}};
#define OEM_PENDING_PROVIDER_TABLE(table) const ProviderPropertyEntry table[] = {{nullptr}};

OEM_PENDING_CLASS_TABLE(oemAdClassProperties)
OEM_PENDING_CLASS_TABLE(oemLDAPClassProperties)
OEM_PENDING_CLASS_TABLE(oemLDAPRoleClassProperties)
OEM_PENDING_CLASS_TABLE(oemSsadClassProperties)
OEM_PENDING_CLASS_TABLE(oemCsrClassProperties)
OEM_PENDING_CLASS_TABLE(oemUserClassProperties)
OEM_PENDING_CLASS_TABLE(oemUdClassProperties)
OEM_PENDING_CLASS_TABLE(oemSmartCardClassProperties)
OEM_PENDING_CLASS_TABLE(oemKmsProfileClassProperties)

OEM_PENDING_PROVIDER_TABLE(oemAdPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemLDAPPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemLDAPRoleGroupPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemSsadPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemCsrPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemCertPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemUdPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemSmartCardPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemPKSSHPropertyTable)
OEM_PENDING_PROVIDER_TABLE(oemKMSProfileTable)
