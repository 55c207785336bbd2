// System event log accessors: the number of entries, one entry as text with
// its raw record, the raw record alone, and clearing the log. Entries are
// numbered from 1 here; the controller layer below numbers them from 0.
#pragma once

#include <cstdint>

#include "syscore.h"

constexpr uint16_t SEL_RECORD_SIZE = 16;
// The buffers the log providers hand in.
constexpr uint16_t SEL_DESCRIPTION_SIZE = 256;
constexpr uint16_t SEL_TIMESTAMP_SIZE = 64;

// 0; 2 null pointer; 11 when the controller layer fails.
SyscoreStatus SelGetNumberOfEntries(uint16_t* count);
// Entry `number` into record[16] with its text, severity and the 0-based
// number of the following entry (65535 after the last). 0; 2 when a pointer
// is null; 11 when the read or the decoding fails (also entry 0 and an
// entry beyond the log).
SyscoreStatus SelGet(uint16_t number, uint16_t* next, char* description, uint16_t descriptionSize, char* timestamp,
                     uint16_t timestampSize, uint8_t* severity, uint8_t* record);
// SelGet without the next-entry number.
SyscoreStatus SelGetTextByIndex(uint16_t number, char* description, uint16_t descriptionSize, char* timestamp,
                                uint16_t timestampSize, uint8_t* severity, uint8_t* record);
// The raw record alone.
SyscoreStatus SelGetData(uint16_t number, uint8_t* record, uint16_t* next);
// Erases the log: 0; 11 failure. The request is never repeated here.
SyscoreStatus SelClear();
