// OEM_QARN_System: the managed server, read only.
#include "oem_rows.h"
#include "system.h"

namespace {

// One qualifier list serves every property of this class, so adding a limit or a label here would
// apply it to all of them. A property that needs its own qualifier needs its own array.
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};

}  // namespace

// The interface properties come as pairs, EthNMac then iSCSIN, for N from 1 to 4. Each name has a
// row of the same spelling in the provider table below, so a property is added to or renamed in
// both.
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

// The third field is null in every row, which matches the read qualifier above. Property and
// getter names don't always agree: Reseller is answered by SystemGetResellerName and Oem by
// SystemGetOemStatus. The closing row gives only a null name; aggregate initialisation zeroes its
// other fields.
const ProviderPropertyEntry oemSystemPropertyTable[] = {
    {"Description", SystemGetDescription, nullptr},
    {"Reseller", SystemGetResellerName, nullptr},
    {"BiosVersion", SystemGetBiosVersion, nullptr},
    {"PowerStatus", SystemGetPowerStatus, nullptr},
    {"ServiceTag", SystemGetServiceTag, nullptr},
    {"ExpressSvcCode", SystemGetExprSvcCode, nullptr},
    {"HostName", SystemGetHostName, nullptr},
    {"OSName", SystemGetOsName, nullptr},
    {"NumberOfNics", SystemGetNumNics, nullptr},
    {"Oem", SystemGetOemStatus, nullptr},
    {"Eth1Mac", SystemGetEth1Mac, nullptr},
    {"iSCSI1", SystemGetiSCSI1, nullptr},
    {"Eth2Mac", SystemGetEth2Mac, nullptr},
    {"iSCSI2", SystemGetiSCSI2, nullptr},
    {"Eth3Mac", SystemGetEth3Mac, nullptr},
    {"iSCSI3", SystemGetiSCSI3, nullptr},
    {"Eth4Mac", SystemGetEth4Mac, nullptr},
    {"iSCSI4", SystemGetiSCSI4, nullptr},
    {"SystemRevision", SystemGetSysRevision, nullptr},
    {nullptr},
};
