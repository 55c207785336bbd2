// Telnet service accessors (class OEM_QARN_Telnet): one field of the telnet
// group each. The port getter also serves the service-port comparison.
#pragma once

#include "syscore.h"

SyscoreStatus TelnetEnabled(char* out, uint16_t size);
SyscoreStatus TelnetEnable(const char* value);
SyscoreStatus TelnetGetMaxConnections(char* out, uint16_t size);
SyscoreStatus TelnetSetMaxConnections(const char* value);
SyscoreStatus TelnetGetActiveConnections(char* out, uint16_t size);
SyscoreStatus TelnetGetIdleTimeout(char* out, uint16_t size);
SyscoreStatus TelnetSetIdleTimeout(const char* value);
SyscoreStatus TelnetGetPortNumber(char* out, uint16_t size);
SyscoreStatus TelnetSetPortNumber(const char* value);
SyscoreStatus Telnet7fBackspaceEnabled(char* out, uint16_t size);
SyscoreStatus Telnet7fBackspaceEnable(const char* value);
