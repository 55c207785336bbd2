// OEM_QARN_Telnet: the telnet service.
#include "oem_rows.h"
#include "telnet.h"

namespace {

// The range 0 to 4 is declared for both the session limit and the current number of sessions, so
// the two can't be given different bounds without a second array.
constexpr QualifierEntry kSessions[] = {OEM_READ, OEM_MIN("0"), OEM_MAX("4"), OEM_END_QUALIFIERS};
// The upper bound 10800 fits the 16-bit type of IdleTimeout.
constexpr QualifierEntry kIdleTimeout[] = {OEM_MIN("0"), OEM_MAX("10800"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kPort[] = {OEM_MIN("1"), OEM_MAX("65535"), OEM_END_QUALIFIERS};

}  // namespace

// Enabled and 7fBackspaceEnabled carry no qualifiers, hence the null.
const ClassPropertyEntry oemTelnetClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT8, kSessions),
    OEM_PROPERTY("ActiveSessions", CIM_TYPE_UINT8, kSessions),
    OEM_PROPERTY("IdleTimeout", CIM_TYPE_UINT16, kIdleTimeout),
    OEM_PROPERTY("PortNumber", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("7fBackspaceEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

// ActiveSessions alone has no setter. The strings must stay identical to those of the class table.
const ProviderPropertyEntry oemTelnetPropertyTable[] = {
    {"Enabled", TelnetEnabled, TelnetEnable},
    {"MaxSessions", TelnetGetMaxConnections, TelnetSetMaxConnections},
    {"ActiveSessions", TelnetGetActiveConnections, nullptr},
    {"IdleTimeout", TelnetGetIdleTimeout, TelnetSetIdleTimeout},
    {"PortNumber", TelnetGetPortNumber, TelnetSetPortNumber},
    {"7fBackspaceEnabled", Telnet7fBackspaceEnabled, Telnet7fBackspaceEnable},
    {nullptr},
};
