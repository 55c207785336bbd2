// OEM_QARN_KIV: the controller itself. The last-crash screen flag's group
// comes with virtual media and console redirection; until then its row
// answers "not supported".
#include "fwupdate.h"
#include "kiv.h"
#include "oem_rows.h"

namespace {

// For read-only values with no declared length: HardwareVersion, FirmwareUpdated and KivTime.
constexpr QualifierEntry kRead[] = {OEM_READ, OEM_END_QUALIFIERS};
constexpr QualifierEntry kName[] = {OEM_READ, OEM_MAXLEN("15"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kDescription[] = {OEM_READ, OEM_MAXLEN("255"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kProductInfo[] = {OEM_READ, OEM_MAXLEN("63"), OEM_END_QUALIFIERS};
// Shared by FirmwareVersion and BuildVersion, so a longer build string means raising the limit for
// both.
constexpr QualifierEntry kVersion[] = {OEM_READ, OEM_MAXLEN("16"), OEM_END_QUALIFIERS};
// The digit in a name is not its value: 5 is "TAMB 4", 6 is "TAMB 5" and 7 is "TAMB M/C". Code
// that compares KivType must use the value.
constexpr QualifierEntry kKivType[] = {OEM_READ, OEM_VALUEMAP("5,6,7"), OEM_VALUES("TAMB 4,TAMB 5,TAMB M/C"),
                                       OEM_END_QUALIFIERS};
// The lower end is negative, which is why TimezoneOffset is a signed property; the range is not
// symmetric, reaching 720 down but 780 up.
constexpr QualifierEntry kTimezone[] = {OEM_MIN("-720"), OEM_MAX("780"), OEM_END_QUALIFIERS};
// Never negative and at most 60, so it fits the uint8 of DaylightOffset.
constexpr QualifierEntry kDaylight[] = {OEM_MIN("0"), OEM_MAX("60"), OEM_END_QUALIFIERS};

}  // namespace

// The first nine properties, Name to KivType, are read only; the last six can be written. KivTime
// itself cannot be set through this class, only the two offsets. TftpPath has no qualifiers and
// therefore no declared length limit.
const ClassPropertyEntry oemKivClassProperties[] = {
    OEM_PROPERTY("Name", CIM_TYPE_STRING, kName),
    OEM_PROPERTY("Description", CIM_TYPE_STRING, kDescription),
    OEM_PROPERTY("ProductInfo", CIM_TYPE_STRING, kProductInfo),
    OEM_PROPERTY("HardwareVersion", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("FirmwareVersion", CIM_TYPE_STRING, kVersion),
    OEM_PROPERTY("BuildVersion", CIM_TYPE_STRING, kVersion),
    OEM_PROPERTY("FirmwareUpdated", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("KivTime", CIM_TYPE_STRING, kRead),
    OEM_PROPERTY("KivType", CIM_TYPE_UINT32, kKivType),
    OEM_PROPERTY("TftpEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("TftpIpAddress", CIM_TYPE_IPV4, nullptr),
    OEM_PROPERTY("TftpPath", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("TimezoneOffset", CIM_TYPE_SINT32, kTimezone),
    OEM_PROPERTY("DaylightOffset", CIM_TYPE_UINT8, kDaylight),
    OEM_PROPERTY("AsrEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

// The null setters fall on the same nine properties that the class marks read only. Making one of
// them writable takes both steps: dropping its Read qualifier and naming a setter here.
const ProviderPropertyEntry oemKivPropertyTable[] = {
    {"Name", KivGetName, nullptr},
    {"Description", KivGetDescription, nullptr},
    {"ProductInfo", KivGetProductInfo, nullptr},
    {"HardwareVersion", KivGetHardwareVersion, nullptr},
    {"FirmwareVersion", KivGetFirmwareVersion, nullptr},
    {"BuildVersion", KivGetFirmwareBuildVersion, nullptr},
    {"FirmwareUpdated", KivGetFirmwareLastUpdate, nullptr},
    {"KivTime", KivGetTime, nullptr},
    {"KivType", KivGetType, nullptr},
    {"TftpEnabled", KivFwUpdateTftpEnabled, KivFwUpdateTftpEnable},
    {"TftpIpAddress", KivGetFwUpdateTftpIpAddress,
     KivSetFwUpdateTftpIpAddress},
    {"TftpPath", KivGetFwUpdateTftpPath, KivSetFwUpdateTftpPath},
    {"TimezoneOffset", KivGetTimezoneOffset, KivSetTimezoneOffset},
    {"DaylightOffset", KivGetDaylightSavingsOffset,
     KivSetDaylightSavingsOffset},
    {"AsrEnabled", KivAsrEnabled, KivAsrEnable},
    {nullptr},
};
