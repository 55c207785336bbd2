// SSH service accessors (class OEM_QARN_SSH): one field of the SSH group
// each. The port getter also serves the service-port comparison.
#pragma once

#include "syscore.h"

SyscoreStatus SshEnabled(char* out, uint16_t size);
SyscoreStatus SshEnable(const char* value);
SyscoreStatus SshGetMaxConnections(char* out, uint16_t size);
SyscoreStatus SshSetMaxConnections(const char* value);
SyscoreStatus SshGetActiveConnections(char* out, uint16_t size);
SyscoreStatus SshGetIdleTimeout(char* out, uint16_t size);
SyscoreStatus SshSetIdleTimeout(const char* value);
SyscoreStatus SshGetPortNumber(char* out, uint16_t size);
SyscoreStatus SshSetPortNumber(const char* value);
