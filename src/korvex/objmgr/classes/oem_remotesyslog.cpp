// OEM_QARN_RemoteSyslog: the remote syslog switch, port and servers. The
// port is typed string, so its Min and Max are not applied: its setter
// judges the number.
#include "oem_rows.h"
#include "remotesyslog.h"

namespace {

constexpr QualifierEntry kEnabled[] = {OEM_QUALIFIER("MaxLen", CIM_TYPE_BOOLEAN, "1"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kPort[] = {OEM_QUALIFIER("Min", CIM_TYPE_STRING, "1"),
                                    OEM_QUALIFIER("Max", CIM_TYPE_STRING, "65535"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kServer[] = {OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "512"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemRemoteSyslogClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, kEnabled),
    OEM_PROPERTY("Port", CIM_TYPE_STRING, kPort),
    OEM_PROPERTY("Server 1", CIM_TYPE_STRING, kServer),
    OEM_PROPERTY("Server 2", CIM_TYPE_STRING, kServer),
    OEM_PROPERTY("Server 3", CIM_TYPE_STRING, kServer),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemRemoteSyslogPropertyTable[] = {
    {"Enabled", RemoteSysLogGetEnable, RemoteSysLogSetEnable},
    {"Port", RemoteSysLogGetPortNumber, RemoteSysLogSetPortNumber},
    {"Server 1", RemoteSysLogGetServer1, RemoteSysLogSetServer1},
    {"Server 2", RemoteSysLogGetServer2, RemoteSysLogSetServer2},
    {"Server 3", RemoteSysLogGetServer3, RemoteSysLogSetServer3},
    {nullptr},
};
