// OEM_QARN_RemoteImage: sharing of a remote image. The password is write
// only: a "Write" qualifier and no getter. Its accessors come with their
// own feature; until then every row answers "not supported".
#include "oem_rows.h"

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
    {"Enabled", ACCESSOR_NOT_BUILT(VMediaSharingGetEnable), ACCESSOR_NOT_BUILT(VMediaSharingSetEnable)},
    {"UserName", ACCESSOR_NOT_BUILT(VMediaSharingGetUserName),
     ACCESSOR_NOT_BUILT(VMediaSharingSetUserName)},
    {"Password", nullptr, ACCESSOR_NOT_BUILT(VMediaSharingSetPassword)},
    {"ShareName", ACCESSOR_NOT_BUILT(VMediaSharingGetShareName),
     ACCESSOR_NOT_BUILT(VMediaSharingSetShareName)},
    {nullptr},
};
