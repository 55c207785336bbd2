// OEM_QARN_SOL: serial over LAN.
#include "oem_rows.h"
#include "sol.h"

namespace {

// Declares the serial over LAN settings and binds all five by name to a getter and a setter. The
// baud rate list is a separate copy of the one in the serial console class, so an edit to one does
// not reach the other.
constexpr QualifierEntry kBaudRate[] = {OEM_VALUEMAP("9600,19200,57600,115200"), OEM_END_QUALIFIERS};
// Pairs by position: 2 is User, 3 is Operator, 4 is Admin.
constexpr QualifierEntry kPrivilege[] = {OEM_VALUEMAP("2,3,4"), OEM_VALUES("User,Operator,Admin"),
                                         OEM_END_QUALIFIERS};
// Typed string here, compared as numbers of the property's type.
constexpr QualifierEntry kCharacterLimit[] = {OEM_QUALIFIER("Min", CIM_TYPE_STRING, "1"),
                                              OEM_QUALIFIER("Max", CIM_TYPE_STRING, "255"),
                                              OEM_END_QUALIFIERS};

}  // namespace

// 255 is also the largest uint8 value, so in kCharacterLimit it is Min that excludes a value,
// namely 0.
const ClassPropertyEntry oemSolClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("BaudRate", CIM_TYPE_STRING, kBaudRate),
    OEM_PROPERTY("ChannelPrivLimit", CIM_TYPE_UINT8, kPrivilege),
    OEM_PROPERTY("AccumulateInterval", CIM_TYPE_UINT8, kCharacterLimit),
    OEM_PROPERTY("SendThreshold", CIM_TYPE_UINT8, kCharacterLimit),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSolPropertyTable[] = {
    {"Enabled", SolEnabled, SolEnable},
    {"BaudRate", SolGetBaudRate, SolSetBaudRate},
    {"ChannelPrivLimit", SolGetChannelPrivilegeLimit, SolSetChannelPrivilegeLimit},
    {"AccumulateInterval", SolGetAccumulateInterval, SolSetAccumulateInterval},
    {"SendThreshold", SolGetSendThreshold, SolSetSendThreshold},
    {nullptr},
};
