// OEM_QARN_PETIpv6: IPv6 platform event trap destinations 1 to 4, keyed by
// IPv6EventIndex.
#include "oem_rows.h"
#include "petipv6.h"

namespace {

// Declares an IPv6 trap destination and binds its three properties by name to accessors in the
// fourth and fifth row members, with no setter for the key.
constexpr QualifierEntry kIndex[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};
// Fits the full hexadecimal form: eight groups of four digits plus seven colons make 39
// characters.
constexpr QualifierEntry kAddress[] = {OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "40"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemPetIpv6ClassProperties[] = {
    OEM_PROPERTY("IPv6EventIndex", CIM_TYPE_UINT32, kIndex),
    OEM_PROPERTY("IPv6DestinationAddress", CIM_TYPE_STRING, kAddress),
    OEM_PROPERTY("IPv6Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry mePetIpv6PropertyTable[] = {
    {"IPv6EventIndex", nullptr, nullptr, PetIpv6GetEventIndex, nullptr},
    {"IPv6DestinationAddress", nullptr, nullptr, PetIpv6GetDestinationAddress, PetIpv6SetDestinationAddress},
    {"IPv6Enabled", nullptr, nullptr, PetIpv6GetAlertEnable, PetIpv6SetAlertEnable},
    {nullptr},
};
