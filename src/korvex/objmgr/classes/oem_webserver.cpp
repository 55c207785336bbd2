// OEM_QARN_Webserver: the web server.
#include "oem_rows.h"
#include "webserv.h"

namespace {

// Applies to the session limit and to the current number of sessions alike.
constexpr QualifierEntry kSessions[] = {OEM_READ, OEM_MIN("0"), OEM_MAX("4"), OEM_END_QUALIFIERS};
// The lower bound is 60, so 0 is outside the declared range here, while SSH and telnet declare a
// range that starts at 0.
constexpr QualifierEntry kIdleTimeout[] = {OEM_MIN("60"), OEM_MAX("10800"), OEM_END_QUALIFIERS};
// Only a maximum: the validator refuses 0 and a port another service uses.
constexpr QualifierEntry kPort[] = {OEM_MAX("65535"), OEM_END_QUALIFIERS};

}  // namespace

// HttpPortNumber and HttpsPortNumber share one qualifier list, which says nothing about the two
// having to differ.
const ClassPropertyEntry oemWebServerClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT8, kSessions),
    OEM_PROPERTY("ActiveSessions", CIM_TYPE_UINT8, kSessions),
    OEM_PROPERTY("IdleTimeout", CIM_TYPE_UINT16, kIdleTimeout),
    OEM_PROPERTY("HttpPortNumber", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("HttpsPortNumber", CIM_TYPE_UINT16, kPort),
    OEM_END_PROPERTIES,
};

// Each port has its own getter and setter pair. ActiveSessions has a getter only.
const ProviderPropertyEntry oemWebServerPropertyTable[] = {
    {"Enabled", WebserverEnabled, WebserverEnable},
    {"MaxSessions", WebserverGetMaxConnections, WebserverSetMaxConnections},
    {"ActiveSessions", WebserverGetActiveConnections, nullptr},
    {"IdleTimeout", WebserverGetIdleTimeout, WebserverSetIdleTimeout},
    {"HttpPortNumber", WebserverGetHttpPortNumber, WebserverSetHttpPortNumber},
    {"HttpsPortNumber", WebserverGetHttpsPortNumber, WebserverSetHttpsPortNumber},
    {nullptr},
};
