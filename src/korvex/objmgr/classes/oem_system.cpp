// OEM_QARN_System: the managed server, read only. The power state is here;
// the other properties arrive with the system information accessors.
#include "oem_rows.h"
#include "system.h"

namespace {

constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSystemClassProperties[] = {
    OEM_PROPERTY("PowerStatus", CIM_TYPE_STRING, kRead),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSystemPropertyTable[] = {
    {"PowerStatus", SystemGetPowerStatus, nullptr},
    {nullptr},
};
