// Event filter accessors (class OEM_QARN_PEF): the action, switch, name and
// visibility of each filter of the Kiv's event filter table, and the name
// built from a filter's entry.
#pragma once

#include <cstddef>
#include <vector>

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

// The filter-list functions read and write filter entries through operations
// their caller lends them: the number of filters, the read and the write of
// one filter's entry (PEF_ENTRY_SIZE bytes), and a fourth that is kept for the
// caller and not called here. Each returns 0 on success.
using CPDCGetCountFn = uint32_t (*)(uint32_t* count);
using CPDCGetEntryFn = uint32_t (*)(uint8_t filter, uint8_t* entry);
using CPDCSetEntryFn = uint32_t (*)(uint8_t filter, const uint8_t* entry);
using CPDCOtherFn = uint32_t (*)(uint8_t filter);

// Keeps the four operations (a later attach replaces them); 0.
uint32_t CPDCAttach(CPDCGetCountFn count, CPDCGetEntryFn read, CPDCSetEntryFn write, CPDCOtherFn other);
// Forgets them; 0.
uint32_t CPDCDetach();

// Replaces the two action bytes of a filter's entry (byte 2, the filter's
// action, and byte 3, its alert policy) and writes the entry back: 2 without
// the operations, 4 for an unreadable entry, 11 for a failed write.
SyscoreStatus CPDCSetPEFConfig(uint8_t filter, uint8_t action, uint8_t policy);

// The list of filters: a u32 count, then per filter its number and its
// entry (PEF_LIST_ENTRY_SIZE bytes). Option 0 keeps the filters the display
// rule admits, option 1 every filter; any other option 2. 2 without the
// operations, 11 when the count cannot be read, 15 for a count above 255
// (filter numbers are bytes), 4 for an unreadable entry, 12 without memory.
constexpr size_t PEF_LIST_ENTRY_SIZE = 1 + PEF_ENTRY_SIZE;
SyscoreStatus CPDCGetPEFListTobeDisplayedOption(uint32_t option, std::vector<uint8_t>* list);
SyscoreStatus CPDCGetPEFListTobeDisplayed(std::vector<uint8_t>* list);
