// OEM_QARN_IPMISerial: the IPMI serial channel.
#include "ipmi_serial.h"
#include "oem_rows.h"

namespace {

// The two lists pair up by position: 0 is Terminal and 1 is Basic. Insert into both at the same
// place, or the later names shift.
constexpr QualifierEntry kConnectionMode[] = {OEM_VALUEMAP("0,1"), OEM_VALUES("Terminal,Basic"),
                                              OEM_END_QUALIFIERS};
// No list of names goes with these values, since each is its own text; BaudRate is a string
// property to match.
constexpr QualifierEntry kBaudRate[] = {OEM_VALUEMAP("9600,19200,57600,115200"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kFlowControl[] = {OEM_VALUEMAP("0,1"), OEM_VALUES("None,CTS/RTS"),
                                           OEM_END_QUALIFIERS};
// The numbers are the IPMI privilege levels and start at 2, so a value is no index into the names:
// 3 is Operator, the second name.
constexpr QualifierEntry kPrivilege[] = {OEM_VALUEMAP("2,3,4"), OEM_VALUES("User,Operator,Admin"),
                                         OEM_END_QUALIFIERS};
constexpr QualifierEntry kDeleteControl[] = {OEM_VALUEMAP("0,1"), OEM_VALUES("<DEL>,<BKSP><SP><BKSP>"),
                                             OEM_END_QUALIFIERS};
// Output sequences have their own numbering, which differs from kInputNewLine: <CR> is 3 here but
// 1 there, while NULL is 2 in both. A value must not be carried from one property to the other.
constexpr QualifierEntry kNewLine[] = {OEM_VALUEMAP("0,1,2,3,4,5"),
                                       OEM_VALUES("None,<CR-LF>,NULL,<CR>,<LF-CR>,<LF>"),
                                       OEM_END_QUALIFIERS};
// There is no 0 here, so "None" cannot be chosen for input as it can for output.
constexpr QualifierEntry kInputNewLine[] = {OEM_VALUEMAP("1,2"), OEM_VALUES("<CR>,NULL"),
                                            OEM_END_QUALIFIERS};

}  // namespace

// The properties with a nullptr qualifier list are the booleans, whose type already limits them to
// two values.
const ClassPropertyEntry oemIpmiSerialClassProperties[] = {
    OEM_PROPERTY("ConnectionMode", CIM_TYPE_UINT8, kConnectionMode),
    OEM_PROPERTY("BaudRate", CIM_TYPE_STRING, kBaudRate),
    OEM_PROPERTY("FlowControl", CIM_TYPE_UINT8, kFlowControl),
    OEM_PROPERTY("ChannelPrivLimit", CIM_TYPE_UINT8, kPrivilege),
    OEM_PROPERTY("LineEdit", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("DeleteControl", CIM_TYPE_UINT8, kDeleteControl),
    OEM_PROPERTY("EchoControl", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("HandshakeControl", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("NewLineSequence", CIM_TYPE_UINT8, kNewLine),
    OEM_PROPERTY("InputNLSequence", CIM_TYPE_UINT8, kInputNewLine),
    OEM_END_PROPERTIES,
};

// One serial channel exists, so the rows use the plain getter and setter columns and leave the
// remaining members null; compare oemIpSecPropertyTable, whose accessors need an entry number.
const ProviderPropertyEntry oemIpmiSerialPropertyTable[] = {
    {"ConnectionMode", IpmiSerialGetConnectionMode, IpmiSerialSetConnectionMode},
    {"BaudRate", IpmiSerialGetBaudRate, IpmiSerialSetBaudRate},
    {"FlowControl", IpmiSerialGetFlowControl, IpmiSerialSetFlowControl},
    {"ChannelPrivLimit", IpmiSerialGetChannelPrivilegeLimit, IpmiSerialSetChannelPrivilegeLimit},
    {"LineEdit", IpmiSerialGetLineEditing, IpmiSerialSetLineEditing},
    {"DeleteControl", IpmiSerialGetDeleteControl, IpmiSerialSetDeleteControl},
    {"EchoControl", IpmiSerialGetEchoControl, IpmiSerialSetEchoControl},
    {"HandshakeControl", IpmiSerialGetHandshakeControl, IpmiSerialSetHandshakeControl},
    {"NewLineSequence", IpmiSerialGetNewlineSequence, IpmiSerialSetNewlineSequence},
    {"InputNLSequence", IpmiSerialGetInputNLSequence, IpmiSerialSetInputNLSequence},
    {nullptr},
};
