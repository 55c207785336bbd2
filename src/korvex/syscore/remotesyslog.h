// Remote syslog accessors (class OEM_QARN_RemoteSyslog): the switch, the
// port and three servers of the remote syslog group.
#pragma once

#include "syscore.h"

SyscoreStatus RemoteSysLogGetEnable(char* out, uint16_t size);
SyscoreStatus RemoteSysLogSetEnable(const char* value);
SyscoreStatus RemoteSysLogGetPortNumber(char* out, uint16_t size);
// The setter's check of a port text: decimal digits, 1 to 65535.
bool RemoteSysLogPortValid(const char* value);
SyscoreStatus RemoteSysLogSetPortNumber(const char* value);
SyscoreStatus RemoteSysLogGetServer1(char* out, uint16_t size);
SyscoreStatus RemoteSysLogSetServer1(const char* value);
SyscoreStatus RemoteSysLogGetServer2(char* out, uint16_t size);
SyscoreStatus RemoteSysLogSetServer2(const char* value);
SyscoreStatus RemoteSysLogGetServer3(char* out, uint16_t size);
SyscoreStatus RemoteSysLogSetServer3(const char* value);
