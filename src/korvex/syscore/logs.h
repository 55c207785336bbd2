// Log record accessors: the line records of the Kiv's controller log and
// trace log as parsed records (time stamp, source, severity, description),
// their count, and clearing the controller log.
#pragma once

#include <cstdint>

#include "syscore.h"

// Log types of these accessors.
enum : uint8_t {
    SYSCORE_LOG_TRACELOG = 1,
    SYSCORE_LOG_KIVLOG = 2,
};

struct SyscoreLogRecord {
    char timestamp[64];
    char source[64];
    char severity[8];
    char description[256];
};
static_assert(sizeof(SyscoreLogRecord) == 392);

// Records first, first+1, ... (numbered from 1) into out[*count]; *count
// becomes the number delivered, also when a record read fails (11).
// 1 when first lies beyond the log.
SyscoreStatus LogGetRecords(uint8_t type, uint16_t first, uint16_t* count, SyscoreLogRecord* out);
SyscoreStatus LogGetNumRecords(uint8_t type, uint32_t* count);
SyscoreStatus LogClear(uint8_t type);

// What a listing shows: only the lines that parse into a record with a time
// stamp, a source and a description, numbered from 1 in their order, so that
// a line the parser cannot split neither ends a listing nor leaves a gap in
// its numbers. The count of such records; record `number` of them (1 when
// there are fewer). Reading them in ascending order walks the log once.
SyscoreStatus LogGetNumListed(uint8_t type, uint32_t* count);
SyscoreStatus LogGetListedRecord(uint8_t type, uint32_t number, SyscoreLogRecord* out);
SyscoreStatus LogUpdateLogInfo();
SyscoreStatus LogCleanup();

SyscoreStatus KivlogGetRecords(uint16_t first, uint16_t* count, SyscoreLogRecord* out);
SyscoreStatus KivlogGetNumRecords(uint32_t* count);
SyscoreStatus KivlogClear();
SyscoreStatus TracelogGetRecords(uint16_t first, uint16_t* count, SyscoreLogRecord* out);
SyscoreStatus TracelogGetNumRecords(uint32_t* count);

// One line into a record (exposed for the tests).
void LogParseLine(uint8_t type, const char* line, SyscoreLogRecord* record);
