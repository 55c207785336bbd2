// Empty tables of the classes whose feature is not built yet: such a class
// is defined with its qualifiers only and its provider registers, so every
// operation on one of its properties answers cleanly (no such property, or
// not supported). A feature moves its two tables into its own module.
#include "oem_catalogue.h"

#define OEM_PENDING_CLASS_TABLE(table) const ClassPropertyEntry table[] = {{nullptr, nullptr, 0, nullptr}};
#define OEM_PENDING_PROVIDER_TABLE(table) const ProviderPropertyEntry table[] = {{nullptr}};

