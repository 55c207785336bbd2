// OEM_QARN_Serial: the serial console.
#include "oem_rows.h"
#include "serialcon.h"

namespace {

// Declares the console's ten properties and binds each by name to its accessors in the second and
// third row members. The qualifiers hold the limits: a list of texts for the baud rate, in which
// 38400 for example is absent, number ranges for the shell type, timeout and history size, and
// lengths for the escape key and login command. The three switches have no qualifiers.
constexpr QualifierEntry kBaudRate[] = {OEM_VALUEMAP("9600,19200,57600,115200"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kShellType[] = {OEM_MIN("1"), OEM_MAX("2"), OEM_END_QUALIFIERS};
// MaxSessions is marked Read and has no setter in its row, so 0 to 4 is the declared range of a
// reported value, not of a setting.
constexpr QualifierEntry kSessions[] = {OEM_READ, OEM_MIN("0"), OEM_MAX("4"), OEM_END_QUALIFIERS};
// 1920 does not fit a uint8, hence the uint16 type of IdleTimeout; the same holds for 8192 and
// HistBufSize.
constexpr QualifierEntry kIdleTimeout[] = {OEM_MIN("0"), OEM_MAX("1920"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kEscapeKey[] = {OEM_MAXLEN("16"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kHistory[] = {OEM_MIN("0"), OEM_MAX("8192"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kLoginCommand[] = {OEM_MAXLEN("128"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSerialClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("BaudRate", CIM_TYPE_STRING, kBaudRate),
    OEM_PROPERTY("ShellType", CIM_TYPE_UINT8, kShellType),
    OEM_PROPERTY("RedirectEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT8, kSessions),
    OEM_PROPERTY("IdleTimeout", CIM_TYPE_UINT16, kIdleTimeout),
    OEM_PROPERTY("AuthDisabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("EscapeKey", CIM_TYPE_STRING, kEscapeKey),
    OEM_PROPERTY("HistBufSize", CIM_TYPE_UINT16, kHistory),
    OEM_PROPERTY("LoginCommand", CIM_TYPE_STRING, kLoginCommand),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSerialPropertyTable[] = {
    {"Enabled", SerialEnabled, SerialEnable},
    {"BaudRate", SerialGetBaudRate, SerialSetBaudRate},
    {"ShellType", SerialGetShellType, SerialSetShellType},
    {"RedirectEnabled", SerialRedirectEnabled, SerialRedirectEnable},
    {"MaxSessions", SerialGetMaxSessions, nullptr},
    {"IdleTimeout", SerialGetIdleTimeout, SerialSetIdleTimeout},
    {"AuthDisabled", SerialAuthDisabled, SerialAuthDisable},
    {"EscapeKey", SerialGetEscKey, SerialSetEscKey},
    {"HistBufSize", SerialGetHistBufferSize, SerialSetHistBufferSize},
    {"LoginCommand", SerialGetConsoleLoginCommand, SerialSetConsoleLoginCommand},
    {nullptr},
};
