// OEM_QARN_SSH: the SSH service.
#include "oem_rows.h"
#include "ssh.h"

namespace {

// Shared by MaxSessions and ActiveSessions, so a change to the range 0 to 4 alters what both
// declare.
constexpr QualifierEntry kSessions[] = {OEM_READ, OEM_MIN("0"), OEM_MAX("4"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kIdleTimeout[] = {OEM_MIN("0"), OEM_MAX("10800"), OEM_END_QUALIFIERS};
// Port 0 lies outside the declared range, and 65535 is the largest value a 16-bit property holds.
constexpr QualifierEntry kPort[] = {OEM_MIN("1"), OEM_MAX("65535"), OEM_END_QUALIFIERS};

}  // namespace

// A null third argument leaves a property without qualifiers, as for Enabled.
const ClassPropertyEntry oemSshClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_STRING, kSessions),
    OEM_PROPERTY("ActiveSessions", CIM_TYPE_UINT8, kSessions),
    OEM_PROPERTY("IdleTimeout", CIM_TYPE_UINT16, kIdleTimeout),
    OEM_PROPERTY("PortNumber", CIM_TYPE_UINT16, kPort),
    OEM_END_PROPERTIES,
};

// Names are spelled as in the class table and must change together. ActiveSessions has no setter.
const ProviderPropertyEntry oemSshPropertyTable[] = {
    {"Enabled", SshEnabled, SshEnable},
    {"MaxSessions", SshGetMaxConnections, SshSetMaxConnections},
    {"ActiveSessions", SshGetActiveConnections, nullptr},
    {"IdleTimeout", SshGetIdleTimeout, SshSetIdleTimeout},
    {"PortNumber", SshGetPortNumber, SshSetPortNumber},
    {nullptr},
};
