// The provider property tables of the alert and trap-destination classes
// come with their alert accessors. Declared weak here, so that the
// providers build before those accessors do: until a module defines a
// table, its address is null and the provider finds no row in it.
#pragma once

#include "omapi.h"

extern const ProviderPropertyEntry meAlertPropertyTable[] __attribute__((weak));
extern const ProviderPropertyEntry mePetPropertyTable[] __attribute__((weak));
extern const ProviderPropertyEntry mePetIpv6PropertyTable[] __attribute__((weak));
