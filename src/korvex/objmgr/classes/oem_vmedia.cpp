// OEM_QARN_RemoteImage: sharing of a remote image. The password is write
// only: a "Write" qualifier and no getter (VMediaSharingGetPassword, which
// answers an empty text, is no row of the table).
#include "oem_rows.h"
#include "vmshare.h"

namespace {

constexpr QualifierEntry kEnabled[] = {OEM_QUALIFIER("MaxLen", CIM_TYPE_BOOLEAN, "1"),
                                       OEM_END_QUALIFIERS};
constexpr QualifierEntry kUserName[] = {OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "255"),
                                        OEM_END_QUALIFIERS};
constexpr QualifierEntry kPassword[] = {OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "255"), OEM_WRITE,
                                        OEM_END_QUALIFIERS};
constexpr QualifierEntry kShareName[] = {OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "512"),
                                         OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemRemoteShrClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, kEnabled),
    OEM_PROPERTY("UserName", CIM_TYPE_STRING, kUserName),
    OEM_PROPERTY("Password", CIM_TYPE_STRING, kPassword),
    OEM_PROPERTY("ShareName", CIM_TYPE_STRING, kShareName),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemVMediaSharingPropertyTable[] = {
    {"Enabled", VMediaSharingGetEnable, VMediaSharingSetEnable},
    {"UserName", VMediaSharingGetUserName,
     VMediaSharingSetUserName},
    {"Password", nullptr, VMediaSharingSetPassword},
    {"ShareName", VMediaSharingGetShareName,
     VMediaSharingSetShareName},
    {nullptr},
};
