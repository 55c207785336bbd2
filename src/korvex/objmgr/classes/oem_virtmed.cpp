// OEM_QARN_VirtualMedia: virtual media. Its accessors come with their own
// feature; until then every row answers "not supported".
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kAttached[] = {OEM_QUALIFIER("Min", CIM_TYPE_UINT8, "0"),
                                        OEM_QUALIFIER("Max", CIM_TYPE_UINT8, "2"),
                                        OEM_END_QUALIFIERS};
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kPort[] = {OEM_MIN("1"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kImageType[] = {OEM_MIN("0"), OEM_QUALIFIER("Max", CIM_TYPE_STRING, "32"),
                                         OEM_END_QUALIFIERS};
constexpr QualifierEntry kSwitch[] = {OEM_VALUEMAP("0,1"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemVirtMedClassProperties[] = {
    OEM_PROPERTY("Attached", CIM_TYPE_UINT8, kAttached),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT8, kRead),
    OEM_PROPERTY("ActiveSessions", CIM_TYPE_UINT8, kRead),
    OEM_PROPERTY("PortNumber", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("SslPortNumber", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("EncryptionEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("KeyEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("ImagePath", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("ImageFileName", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("ImageType", CIM_TYPE_UINT8, kImageType),
    OEM_PROPERTY("BootOnceEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("FloppyEmulation", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("SDCardReadWriteStatus", CIM_TYPE_BOOLEAN, kRead),
    OEM_PROPERTY("LCdriveEnable", CIM_TYPE_STRING, kSwitch),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemVirtMedPropertyTable[] = {
    {"Attached", ACCESSOR_NOT_BUILT(VirtMedAttached), ACCESSOR_NOT_BUILT(VirtMedAttach)},
    {"MaxSessions", ACCESSOR_NOT_BUILT(VirtMedGetMaxConnections),
     ACCESSOR_NOT_BUILT(VirtMedSetMaxConnections)},
    {"ActiveSessions", ACCESSOR_NOT_BUILT(VirtMedGetActiveConnections), nullptr},
    {"PortNumber", ACCESSOR_NOT_BUILT(VirtMedGetPortNumber), ACCESSOR_NOT_BUILT(VirtMedSetPortNumber)},
    {"SslPortNumber", ACCESSOR_NOT_BUILT(VirtMediaGetSslPortNumber),
     ACCESSOR_NOT_BUILT(VirtMediaSetSslPortNumber)},
    {"EncryptionEnabled", ACCESSOR_NOT_BUILT(VirtMedEncryptionEnabled),
     ACCESSOR_NOT_BUILT(VirtMedEncryptionEnable)},
    {"KeyEnabled", ACCESSOR_NOT_BUILT(VirtMedKeyEnabled), ACCESSOR_NOT_BUILT(VirtMedKeyEnable)},
    {"ImagePath", ACCESSOR_NOT_BUILT(VirtMedGetImagePath), ACCESSOR_NOT_BUILT(VirtMedSetImagePath)},
    {"ImageFileName", ACCESSOR_NOT_BUILT(VirtMedGetImageFileName),
     ACCESSOR_NOT_BUILT(VirtMedSetImageFileName)},
    {"ImageType", ACCESSOR_NOT_BUILT(VirtMedGetImageType), ACCESSOR_NOT_BUILT(VirtMedSetImageType)},
    {"BootOnceEnabled", ACCESSOR_NOT_BUILT(VirtMedBootOnceEnabled),
     ACCESSOR_NOT_BUILT(VirtMedBootOnceEnable)},
    {"FloppyEmulation", ACCESSOR_NOT_BUILT(VirtMedFloppyEmulEnabled),
     ACCESSOR_NOT_BUILT(VirtMedFloppyEmulEnable)},
    {"SDCardReadWriteStatus", ACCESSOR_NOT_BUILT(VirtMedSDCardRWStatus), nullptr},
    {"LCdriveEnable", ACCESSOR_NOT_BUILT(LCDriveEnabled), ACCESSOR_NOT_BUILT(LCDriveEnable)},
    {nullptr},
};
