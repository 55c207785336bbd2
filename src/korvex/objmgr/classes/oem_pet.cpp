// OEM_QARN_PET: platform event trap destinations 1 to 4, keyed by
// EventIndex.
#include "oem_rows.h"
#include "pet.h"

namespace {

// Declares a trap destination's key, address and switch, and binds them by name to accessors in
// the fourth and fifth members of each row. The two nulls before them leave the second and third
// members empty; the key has no setter.
constexpr QualifierEntry kIndex[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemPetClassProperties[] = {
    OEM_PROPERTY("EventIndex", CIM_TYPE_UINT32, kIndex),
    OEM_PROPERTY("DestinationAddress", CIM_TYPE_IPV4, nullptr),
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry mePetPropertyTable[] = {
    {"EventIndex", nullptr, nullptr, PetGetEventIndex, nullptr},
    {"DestinationAddress", nullptr, nullptr, PetGetDestinationAddress, PetSetDestinationAddress},
    {"Enabled", nullptr, nullptr, PetGetAlertEnable, PetSetAlertEnable},
    {nullptr},
};
