// OEM_QARN_BMC: the IPMI controller; only the LAN channel switch is
// writable. Its accessors come with their own feature; until then every row
// answers "not supported".
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kReadType6[] = {OEM_QUALIFIER("Read", CIM_TYPE_UINT32, ""), OEM_END_QUALIFIERS};
constexpr QualifierEntry kReadType0[] = {OEM_QUALIFIER("Read", CIM_TYPE_STRING, ""), OEM_END_QUALIFIERS};
constexpr QualifierEntry kSessions[] = {OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemBmcClassProperties[] = {
    OEM_PROPERTY("Name", CIM_TYPE_STRING, kReadType6),
    OEM_PROPERTY("IpmiVersion", CIM_TYPE_STRING, kReadType6),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT32, kSessions),
    OEM_PROPERTY("NumActiveSessions", CIM_TYPE_UINT32, kReadType6),
    OEM_PROPERTY("FirmwareVersion", CIM_TYPE_STRING, kReadType0),
    OEM_PROPERTY("LanEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemBmcPropertyTable[] = {
    {"Name", ACCESSOR_NOT_BUILT(BmcGetName), nullptr},
    {"IpmiVersion", ACCESSOR_NOT_BUILT(BmcGetIpmiVersion), nullptr},
    {"MaxSessions", ACCESSOR_NOT_BUILT(BmcGetMaxActiveSessions), nullptr},
    {"NumActiveSessions", ACCESSOR_NOT_BUILT(BmcGetNumActiveSessions), nullptr},
    {"FirmwareVersion", ACCESSOR_NOT_BUILT(BmcGetFirmwareVersion), nullptr},
    {"LanEnabled", ACCESSOR_NOT_BUILT(BmcIsLanEnabled), ACCESSOR_NOT_BUILT(BmcEnableLan)},
    {nullptr},
};
