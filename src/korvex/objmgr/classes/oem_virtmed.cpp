// OEM_QARN_VirtualMedia: virtual media.
#include "oem_rows.h"
#include "vm.h"

namespace {

// Spelled with the general macro so that the bounds carry the 8-bit type of Attached itself. The
// range 0 to 2 admits three values, so this isn't a plain on/off switch.
constexpr QualifierEntry kAttached[] = {OEM_QUALIFIER("Min", CIM_TYPE_UINT8, "0"),
                                        OEM_QUALIFIER("Max", CIM_TYPE_UINT8, "2"),
                                        OEM_END_QUALIFIERS};
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};
// Used for both the plain and the SSL port; each may be 1 to 65535, and 0 is outside the range.
constexpr QualifierEntry kPort[] = {OEM_MIN("1"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kImageType[] = {OEM_MIN("0"), OEM_QUALIFIER("Max", CIM_TYPE_STRING, "32"),
                                         OEM_END_QUALIFIERS};
// Lists the permitted values 0 and 1 without a list of display names beside them, unlike the
// privilege map of the user class.
constexpr QualifierEntry kSwitch[] = {OEM_VALUEMAP("0,1"), OEM_END_QUALIFIERS};

}  // namespace

// The properties with a null qualifier list, such as ImagePath and KeyEnabled, declare no limits
// here.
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

// ActiveSessions and SDCardReadWriteStatus have no setter. LCdriveEnable is written with a small d
// in both tables although its functions use LCDrive, so copy the property name from the class
// table and not from the function.
const ProviderPropertyEntry oemVirtMedPropertyTable[] = {
    {"Attached", VirtMedAttached, VirtMedAttach},
    {"MaxSessions", VirtMedGetMaxConnections,
     VirtMedSetMaxConnections},
    {"ActiveSessions", VirtMedGetActiveConnections, nullptr},
    {"PortNumber", VirtMedGetPortNumber, VirtMedSetPortNumber},
    {"SslPortNumber", VirtMediaGetSslPortNumber,
     VirtMediaSetSslPortNumber},
    {"EncryptionEnabled", VirtMedEncryptionEnabled,
     VirtMedEncryptionEnable},
    {"KeyEnabled", VirtMedKeyEnabled, VirtMedKeyEnable},
    {"ImagePath", VirtMedGetImagePath, VirtMedSetImagePath},
    {"ImageFileName", VirtMedGetImageFileName,
     VirtMedSetImageFileName},
    {"ImageType", VirtMedGetImageType, VirtMedSetImageType},
    {"BootOnceEnabled", VirtMedBootOnceEnabled,
     VirtMedBootOnceEnable},
    {"FloppyEmulation", VirtMedFloppyEmulEnabled,
     VirtMedFloppyEmulEnable},
    {"SDCardReadWriteStatus", VirtMedSDCardRWStatus, nullptr},
    {"LCdriveEnable", LCDriveEnabled, LCDriveEnable},
    {nullptr},
};
