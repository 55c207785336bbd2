// OEM_QARN_ConsoleRedirection: console redirection.
#include "oem_rows.h"
#include "consred.h"

namespace {

// Limits are written as text even for numeric properties. Nothing in this file compares a value
// with them; they describe the property in its class definition.
constexpr QualifierEntry kMaxSessions[] = {OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kActiveSessions[] = {OEM_QUALIFIER("Read", CIM_TYPE_UINT32, ""),
                                              OEM_END_QUALIFIERS};
// Shared by both port properties. The range leaves out the well-known ports below 1024 and ends at
// 65535, the largest value a uint16 can hold.
constexpr QualifierEntry kPort[] = {OEM_MIN("1024"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
// A list of permitted values, not a range. The property that uses it is a string, so the entries
// stand for the texts 0 and 1.
constexpr QualifierEntry kPlugin[] = {OEM_VALUEMAP("0,1"), OEM_END_QUALIFIERS};
// The two lists pair up by position: 0 is Deny, 1 is Read Only and 2 is Full Access. A new level
// needs an entry in both lists and a higher maximum.
constexpr QualifierEntry kAccess[] = {OEM_MIN("0"), OEM_MAX("2"), OEM_VALUEMAP("0,1,2"),
                                      OEM_VALUES("Deny,Read Only,Full Access"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemConsredClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT32, kMaxSessions),
    OEM_PROPERTY("ActiveSessions", CIM_TYPE_UINT32, kActiveSessions),
    OEM_PROPERTY("KMPortNumber", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("VideoPortNumber", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("EncryptionEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("LocalServerVideo", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("IEConsoleRedirectUsesJava", CIM_TYPE_STRING, kPlugin),
    OEM_PROPERTY("Post_Disable", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("Local_disable", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("AccessPrivilege", CIM_TYPE_UINT16, kAccess),
    OEM_END_PROPERTIES,
};

// Names repeat those of the class table. ActiveSessions is the one row without a setter, in line
// with its Read qualifier.
const ProviderPropertyEntry meConsredPropertyTable[] = {
    {"Enabled", ConsredEnabled, ConsredEnable},
    {"MaxSessions", ConsredGetMaxConnections,
     ConsredSetMaxConnections},
    {"ActiveSessions", ConsredGetActiveConnections, nullptr},
    {"KMPortNumber", ConsredGetKMPortNumber,
     ConsredSetKMPortNumber},
    {"VideoPortNumber", ConsredGetVideoPortNumber,
     ConsredSetVideoPortNumber},
    {"EncryptionEnabled", ConsredEncryptionEnabled,
     ConsredEncryptionEnable},
    {"LocalServerVideo", ConsredLocalServerVideoEnabled,
     ConsredLocalServerVideoEnable},
    {"IEConsoleRedirectUsesJava", ConsredIEConsoleUsesJavaEnabled,
     ConsredIEConsoleUsesJavaEnable},
    {"Post_Disable", PostConsredDisabled, PostConsredDisable},
    {"Local_disable", LocalConsredDisabled,
     LocalConsredDisable},
    {"AccessPrivilege", ConsredGetAccessPriv,
     ConsredSetAccessPriv},
    {nullptr},
};
