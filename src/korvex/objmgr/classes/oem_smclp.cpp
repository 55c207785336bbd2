// OEM_QARN_SMCLP: the SM-CLP access point (its accessors keep nothing).
#include "oem_rows.h"
#include "smclp.h"

namespace {

// Declares the access point's four properties and binds them by name to their accessors. Both
// session counts are marked Read, but MaxSessions has a setter in its row, so the qualifier alone
// marks it read only; ActiveSessions has no setter either.
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSmclpClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT8, kRead),
    OEM_PROPERTY("ActiveSessions", CIM_TYPE_UINT8, kRead),
    OEM_PROPERTY("IdleTimeout", CIM_TYPE_UINT16, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSmclpPropertyTable[] = {
    {"Enabled", SmclpEnabled, SmclpEnable},
    {"MaxSessions", SmclpGetMaxConnections, SmclpSetMaxConnections},
    {"ActiveSessions", SmclpGetActiveConnections, nullptr},
    {"IdleTimeout", SmclpGetIdleTimeout, SmclpSetIdleTimeout},
    {nullptr},
};
