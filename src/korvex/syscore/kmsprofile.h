// Key-management server profiles (class OEM_QARN_KMS_Profile): each
// property one configuration command of the firmware middleware.
#pragma once

#include "syscore.h"

// The first argument selects the profile, and values travel as text in both directions.
// KMSProfileGetIndex only prints that argument back; the other accessors run a firmware command,
// and KMSProfileGetDevGroup may run a second one under another object name.
SyscoreStatus KMSProfileGetIndex(uint8_t index, char* out, uint16_t size);
SyscoreStatus KMSProfileGetIPAddress(uint8_t index, char* out, uint16_t size);
SyscoreStatus KMSProfileSetIPAddress(uint8_t index, const char* value);
SyscoreStatus KMSProfileGetPortNumber(uint8_t index, char* out, uint16_t size);
SyscoreStatus KMSProfileSetPortNumber(uint8_t index, const char* value);
SyscoreStatus KMSProfileGetTimeout(uint8_t index, char* out, uint16_t size);
SyscoreStatus KMSProfileSetTimeout(uint8_t index, const char* value);
SyscoreStatus KMSProfileGetDevGroup(uint8_t index, char* out, uint16_t size);
SyscoreStatus KMSProfileSetDevGroup(uint8_t index, const char* value);
