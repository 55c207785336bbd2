// Console redirection accessors (class OEM_QARN_ConsoleRedirection) and the
// local configuration locks (class OEM_QARN_LocalConfig): one field of the
// console-redirection, console-disable or configuration-disable group each.
// The two port getters also serve the service-port comparison.
#pragma once

#include "syscore.h"

SyscoreStatus ConsredEnabled(char* out, uint16_t size);
SyscoreStatus ConsredEnable(const char* value);
SyscoreStatus ConsredGetMaxConnections(char* out, uint16_t size);
SyscoreStatus ConsredSetMaxConnections(const char* value);
SyscoreStatus ConsredGetActiveConnections(char* out, uint16_t size);
SyscoreStatus ConsredGetKMPortNumber(char* out, uint16_t size);
SyscoreStatus ConsredSetKMPortNumber(const char* value);
SyscoreStatus ConsredGetVideoPortNumber(char* out, uint16_t size);
SyscoreStatus ConsredSetVideoPortNumber(const char* value);
SyscoreStatus ConsredEncryptionEnabled(char* out, uint16_t size);
SyscoreStatus ConsredEncryptionEnable(const char* value);
SyscoreStatus ConsredLocalServerVideoEnabled(char* out, uint16_t size);
SyscoreStatus ConsredLocalServerVideoEnable(const char* value);
SyscoreStatus ConsredIEConsoleUsesJavaEnabled(char* out, uint16_t size);
SyscoreStatus ConsredIEConsoleUsesJavaEnable(const char* value);
SyscoreStatus PostConsredDisabled(char* out, uint16_t size);
SyscoreStatus PostConsredDisable(const char* value);
SyscoreStatus LocalConsredDisabled(char* out, uint16_t size);
SyscoreStatus LocalConsredDisable(const char* value);
// Only decimal 0 to 255.
SyscoreStatus ConsredGetAccessPriv(char* out, uint16_t size);
SyscoreStatus ConsredSetAccessPriv(const char* value);

SyscoreStatus BbbCfgDisabled(char* out, uint16_t size);
SyscoreStatus BbbCfgDisable(const char* value);
SyscoreStatus LocalCfgDisabled(char* out, uint16_t size);
SyscoreStatus LocalCfgDisable(const char* value);
