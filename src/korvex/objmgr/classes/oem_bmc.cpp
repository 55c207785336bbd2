// OEM_QARN_BMC: the IPMI controller; only the LAN channel switch is
// writable.
#include "ipmilan.h"
#include "oem_rows.h"

namespace {

// The two Read lists differ only in the CIM type given to the qualifier itself. That type is
// separate from the property's own: kReadType6 sits on string properties as well as on the numeric
// NumActiveSessions.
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

// Rows match the class table above by name, so a renamed property must change in both. A null
// second accessor means no setter, as in every row but LanEnabled.
const ProviderPropertyEntry oemBmcPropertyTable[] = {
    {"Name", BmcGetName, nullptr},
    {"IpmiVersion", BmcGetIpmiVersion, nullptr},
    {"MaxSessions", BmcGetMaxActiveSessions, nullptr},
    {"NumActiveSessions", BmcGetNumActiveSessions, nullptr},
    {"FirmwareVersion", BmcGetFirmwareVersion, nullptr},
    {"LanEnabled", BmcIsLanEnabled, BmcEnableLan},
    {nullptr},
};
