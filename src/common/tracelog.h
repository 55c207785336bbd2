// Developer trace of korvex: one printf-style message call, a hex dump, and
// the process-wide settings that switch them on. Everything is off until a
// front end sets a level mask.
#pragma once

#include <cstdint>

// One bit per message; the caller's format begins with the level's prefix.
enum TraceLogLevel : uint32_t {
    TRACE_LEVEL_ENTER_EXIT = 1,   // "ENTER: [%s]\n", "EXIT:  [%s]\n"
    TRACE_LEVEL_INFO = 2,         // "INFO:  ..."
    TRACE_LEVEL_WARNING = 4,      // "WARN:  ..."
    TRACE_LEVEL_ERROR = 8,        // "ERROR: %s [%d]: ..." (file base name, line)
    TRACE_LEVEL_DEBUG = 16,       // "DEBUG: %s [%d]: ..." (file base name, line)
    TRACE_LEVEL_ALL = 0xFFFFFFFFu,
};

// Where messages go; both bits may be set.
enum TraceLogTarget : uint32_t {
    TRACE_TARGET_STDOUT = 1,
    TRACE_TARGET_FILE = 2,
};

constexpr uint32_t TRACE_PATH_SIZE = 255;            // path buffer, NUL included
constexpr uint32_t TRACE_MESSAGE_SIZE = 65536;       // one message, NUL included
constexpr const char* TRACE_DEFAULT_FILE = "/tmp/tracelog.txt";

// Snapshot of the process-wide settings (start values in brackets).
struct TraceLogSettings {
    uint32_t levelMask;              // [0] trace off while 0
    uint32_t componentMask;          // [0xFFFFFFFF] must be non-zero
    uint32_t target;                 // [1] TraceLogTarget bits
    uint32_t timeStamps;             // [1] non-zero: "%08u " tick count first
    char logFile[TRACE_PATH_SIZE];   // ["/tmp/tracelog.txt"] empty: no file
};

// Formats and writes one message when level & level mask is non-zero (and the
// component mask and target are non-zero). A message that would not fit in
// TRACE_MESSAGE_SIZE is dropped whole. Never adds a line end. errno is kept.
void TraceLogMessage(uint32_t level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Async-signal-safe variant for signal handlers: no allocation, no stdio.
// Understands only %s, %d, %u and %%; other conversions print as they stand.
void TraceLogSignalMessage(uint32_t level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Classic 16-bytes-a-line hex dump to standard output under the same switches.
// Nothing at all is printed for null data or a length below 1.
void TraceHexDump(uint32_t level, const char* title, const void* data, int32_t length);

void TraceLogSetLevel(uint32_t mask);
void TraceLogSetComponent(uint32_t mask);
void TraceLogSetTarget(uint32_t bits);
void TraceLogEnableTimestamps(uint32_t flag);
// Copies a path of at most 254 characters; a longer (or null) path is ignored.
void TraceLogSetLogFile(const char* path);

uint32_t TraceLogGetLevel();
void TraceLogGetSettings(TraceLogSettings* out);
// Restores every setting to its start value (used by tests and front ends).
void TraceLogResetSettings();

// Milliseconds of the process clock-tick counter, wrapping at 2^32.
uint32_t GetTickCount();

// Base name of a source path, for the "%s [%d]" of error and debug lines.
constexpr const char* TraceBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; p != nullptr && *p != '\0'; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }
    return base;
}

#define TRACE_FILE (TraceBaseName(__FILE__))

// The assert line: a failed argument or state check. The caller returns its
// own error status afterwards.
#define TRACE_ASSERT_FAILED() \
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", TRACE_FILE, __LINE__)
