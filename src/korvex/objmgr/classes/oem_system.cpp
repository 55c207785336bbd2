// OEM_QARN_System: the managed server, read only. The power state is here;
// the other properties arrive with the system information accessors and
// until then answer "not supported".
#include "oem_rows.h"
#include "system.h"

namespace {

constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSystemClassProperties[] = {
    OEM_PROPERTY("Description", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("Reseller", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("BiosVersion", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("PowerStatus", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("ServiceTag", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("ExpressSvcCode", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("HostName", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("OSName", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("NumberOfNics", CIM_TYPE_UINT8, kRead),
    OEM_PROPERTY("Oem", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("Eth1Mac", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("iSCSI1", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("Eth2Mac", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("iSCSI2", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("Eth3Mac", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("iSCSI3", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("Eth4Mac", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("iSCSI4", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("SystemRevision", CIM_TYPE_UINT8, kRead),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSystemPropertyTable[] = {
    {"Description", ACCESSOR_NOT_BUILT(SystemGetDescription), nullptr},
    {"Reseller", ACCESSOR_NOT_BUILT(SystemGetResellerName), nullptr},
    {"BiosVersion", ACCESSOR_NOT_BUILT(SystemGetBiosVersion), nullptr},
    {"PowerStatus", SystemGetPowerStatus, nullptr},
    {"ServiceTag", ACCESSOR_NOT_BUILT(SystemGetServiceTag), nullptr},
    {"ExpressSvcCode", ACCESSOR_NOT_BUILT(SystemGetExprSvcCode), nullptr},
    {"HostName", ACCESSOR_NOT_BUILT(SystemGetHostName), nullptr},
    {"OSName", ACCESSOR_NOT_BUILT(SystemGetOsName), nullptr},
    {"NumberOfNics", ACCESSOR_NOT_BUILT(SystemGetNumNics), nullptr},
    {"Oem", ACCESSOR_NOT_BUILT(SystemGetOemStatus), nullptr},
    {"Eth1Mac", ACCESSOR_NOT_BUILT(SystemGetEth1Mac), nullptr},
    {"iSCSI1", ACCESSOR_NOT_BUILT(SystemGetiSCSI1), nullptr},
    {"Eth2Mac", ACCESSOR_NOT_BUILT(SystemGetEth2Mac), nullptr},
    {"iSCSI2", ACCESSOR_NOT_BUILT(SystemGetiSCSI2), nullptr},
    {"Eth3Mac", ACCESSOR_NOT_BUILT(SystemGetEth3Mac), nullptr},
    {"iSCSI3", ACCESSOR_NOT_BUILT(SystemGetiSCSI3), nullptr},
    {"Eth4Mac", ACCESSOR_NOT_BUILT(SystemGetEth4Mac), nullptr},
    {"iSCSI4", ACCESSOR_NOT_BUILT(SystemGetiSCSI4), nullptr},
    {"SystemRevision", ACCESSOR_NOT_BUILT(SystemGetSysRevision), nullptr},
    {nullptr},
};
