// Serial console accessors (class OEM_QARN_Serial): one field of the serial
// shell group each.
#pragma once

#include "syscore.h"

// Getters write the setting as text into out[size]; setters take the new value as text.
SyscoreStatus SerialEnabled(char* out, uint16_t size);
SyscoreStatus SerialEnable(const char* value);
SyscoreStatus SerialGetShellType(char* out, uint16_t size);
// Like the other number setters, it refuses null but checks no range, so a caller that needs
// limits applies them first.
SyscoreStatus SerialSetShellType(const char* value);
SyscoreStatus SerialRedirectEnabled(char* out, uint16_t size);
SyscoreStatus SerialRedirectEnable(const char* value);
// No value: 1, nothing written.
SyscoreStatus SerialGetMaxSessions(char* out, uint16_t size);
SyscoreStatus SerialGetIdleTimeout(char* out, uint16_t size);
SyscoreStatus SerialSetIdleTimeout(const char* value);
SyscoreStatus SerialGetBaudRate(char* out, uint16_t size);
SyscoreStatus SerialSetBaudRate(const char* value);
// Both calls use the authDisabled field directly, with no inversion on this side.
SyscoreStatus SerialAuthDisabled(char* out, uint16_t size);
SyscoreStatus SerialAuthDisable(const char* value);
SyscoreStatus SerialGetEscKey(char* out, uint16_t size);
// The limit passed on is 32 here and 129 for the login command.
SyscoreStatus SerialSetEscKey(const char* value);
SyscoreStatus SerialGetHistBufferSize(char* out, uint16_t size);
SyscoreStatus SerialSetHistBufferSize(const char* value);
SyscoreStatus SerialGetConsoleLoginCommand(char* out, uint16_t size);
SyscoreStatus SerialSetConsoleLoginCommand(const char* value);
