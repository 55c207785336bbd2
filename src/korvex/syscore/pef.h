// Event filter accessors (class OEM_QARN_PEF): the action, switch, name and
// visibility of each filter of the Kiv's event filter table, and the name
// built from a filter's entry.
#pragma once

#include <cstddef>

#include "syscore.h"

SyscoreStatus PefGetEventFilterAction(uint8_t filter, char* out, uint16_t size);
SyscoreStatus PefSetEventFilterAction(uint8_t filter, const char* value);
SyscoreStatus PefGetFilterEnabled(uint8_t filter, char* out, uint16_t size);
SyscoreStatus PefSetFilterEnable(uint8_t filter, const char* value);
SyscoreStatus PefGetFilterName(uint8_t filter, char* out, uint16_t size);
SyscoreStatus PefGetFilterKeyValue(uint8_t filter, char* out, uint16_t size);
SyscoreStatus PefGetFilterDisplayable(uint8_t filter, char* out, uint16_t size);

// Operations no property table names.
SyscoreStatus PefGetEventFilterIndex(uint8_t filter, char* out, uint16_t size);
SyscoreStatus PefSetEventFilterAlert(uint8_t filter, const char* value);
SyscoreStatus PefGetEventFilterAlert(uint8_t filter, char* out, uint16_t size);
SyscoreStatus PefSetAlerts(const char* value);
SyscoreStatus PefGetAlerts(char* out, uint16_t size);

// The 20 bytes of an event filter entry (byte 1, the filter configuration,
// first) and the room its name needs.
constexpr size_t PEF_ENTRY_SIZE = 20;
constexpr size_t PEF_NAME_SIZE = 128;

// The readable name of a filter entry into name[size] (the caller's own
// storage): true, or false when the name and its NUL do not fit.
bool CPDCGetPEFName(const uint8_t* entry, char* name, size_t size);

// The display rule of a filter entry: true when it is shown to users.
bool CPDCPEFDisplayable(const uint8_t* entry);
