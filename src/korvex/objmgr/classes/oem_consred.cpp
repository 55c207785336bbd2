// OEM_QARN_ConsoleRedirection: console redirection. Its accessors come with
// their own feature; until then every row answers "not supported".
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kMaxSessions[] = {OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kActiveSessions[] = {OEM_QUALIFIER("Read", CIM_TYPE_UINT32, ""),
                                              OEM_END_QUALIFIERS};
constexpr QualifierEntry kPort[] = {OEM_MIN("1024"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kPlugin[] = {OEM_VALUEMAP("0,1"), OEM_END_QUALIFIERS};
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

const ProviderPropertyEntry meConsredPropertyTable[] = {
    {"Enabled", ACCESSOR_NOT_BUILT(ConsredEnabled), ACCESSOR_NOT_BUILT(ConsredEnable)},
    {"MaxSessions", ACCESSOR_NOT_BUILT(ConsredGetMaxConnections),
     ACCESSOR_NOT_BUILT(ConsredSetMaxConnections)},
    {"ActiveSessions", ACCESSOR_NOT_BUILT(ConsredGetActiveConnections), nullptr},
    {"KMPortNumber", ACCESSOR_NOT_BUILT(ConsredGetKMPortNumber),
     ACCESSOR_NOT_BUILT(ConsredSetKMPortNumber)},
    {"VideoPortNumber", ACCESSOR_NOT_BUILT(ConsredGetVideoPortNumber),
     ACCESSOR_NOT_BUILT(ConsredSetVideoPortNumber)},
    {"EncryptionEnabled", ACCESSOR_NOT_BUILT(ConsredEncryptionEnabled),
     ACCESSOR_NOT_BUILT(ConsredEncryptionEnable)},
    {"LocalServerVideo", ACCESSOR_NOT_BUILT(ConsredLocalServerVideoEnabled),
     ACCESSOR_NOT_BUILT(ConsredLocalServerVideoEnable)},
    {"IEConsoleRedirectUsesJava", ACCESSOR_NOT_BUILT(ConsredIEConsoleUsesJavaEnabled),
     ACCESSOR_NOT_BUILT(ConsredIEConsoleUsesJavaEnable)},
    {"Post_Disable", ACCESSOR_NOT_BUILT(PostConsredDisabled), ACCESSOR_NOT_BUILT(PostConsredDisable)},
    {"Local_disable", ACCESSOR_NOT_BUILT(LocalConsredDisabled),
     ACCESSOR_NOT_BUILT(LocalConsredDisable)},
    {"AccessPrivilege", ACCESSOR_NOT_BUILT(ConsredGetAccessPriv),
     ACCESSOR_NOT_BUILT(ConsredSetAccessPriv)},
    {nullptr},
};
