/*
 * Reads the Kiv log and the trace log from the firmware record by record and splits each line into
 * timestamp, source, description and severity. Total checks the log type and gets the record count
 * before records are fetched; RecordOf then brings a raw line and LogParseLine fills the record.
 * Records with a blank field are left out of listings, so a position in a listing can differ from
 * a line number. LogGetListedRecord remembers its last hit in a cursor for each log, which
 * LogClear drops. The Kivlog and Tracelog functions only fix the type.
 */
#include "logs.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "groupfield.h"
#include "kivext.h"

namespace {

using CountFn = uint32_t (*)(KivIpmi*, uint16_t*);
using RecordFn = uint32_t (*)(KivIpmi*, uint16_t, uint8_t*);

// A Kiv log year below this counts as a clock that was not set.
constexpr uint32_t kBootYear = 1988;
constexpr std::string_view kRepeated = "last message repeated";

bool TypeOk(uint8_t type)
{
    if (type == SYSCORE_LOG_TRACELOG || type == SYSCORE_LOG_KIVLOG) {
        return true;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid LogType: %u\n", TRACE_FILE, __LINE__, type);
    return false;
}

// A type other than the Kiv log selects the trace log, so TypeOk must have passed first. An
// unavailable firmware function gives the same kind of nonzero result as a failed call, and
// callers need only one test.
uint32_t CountOf(uint8_t type, uint16_t* count)
{
    auto op = reinterpret_cast<CountFn>(SyscoreSlot(type == SYSCORE_LOG_KIVLOG ? KIVIPMI_SLOT_getKivlogRecordCount
                                                                                : KIVIPMI_SLOT_getKivTracelogRecordCount));
    return op != nullptr ? op(g_pKivIpmi, count) : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
}

// Relies on Total having checked the type, as its callers do before they read a line.
uint32_t RecordOf(uint8_t type, uint16_t number, uint8_t* line)
{
    auto op = reinterpret_cast<RecordFn>(SyscoreSlot(type == SYSCORE_LOG_KIVLOG ? KIVIPMI_SLOT_getKivlogRecord
                                                                                 : KIVIPMI_SLOT_getKivTracelogRecord));
    return op != nullptr ? op(g_pKivIpmi, number, line) : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
}

// The number of records of a log: 0, 2 for another type, 11.
SyscoreStatus Total(uint8_t type, uint16_t& total)
{
    if (!TypeOk(type)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (CountOf(type, &total) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Cuts a text that is too long instead of failing: 10 characters put into an 8-byte field keep the
// first 7. The size must be at least 1, for the NUL.
void Put(char* field, size_t size, std::string_view text)
{
    if (text.size() >= size) {
        text = text.substr(0, size - 1);
    }
    // An empty view may hold no storage at all.
    if (!text.empty()) {
        memcpy(field, text.data(), text.size());
    }
    field[text.size()] = '\0';
}

std::string_view WithoutNewline(std::string_view text)
{
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

// Severity is not tested, because LogParseLine sets it for each line, even one it cannot split.
bool Listable(const SyscoreLogRecord& record)
{
    return record.timestamp[0] != '\0' && record.source[0] != '\0' && record.description[0] != '\0';
}

// Where the last listed record was found, so that a listing read one record
// at a time walks its log once. The line is kept to tell that the log under
// the cursor has not changed.
struct ListCursor {
    bool valid = false;
    uint16_t total = 0;
    uint16_t line = 0;
    uint32_t listed = 0;
    uint8_t text[kKivLogRecordSize] = {};
};
// One cursor for each log, shared by all callers of LogGetListedRecord.
ListCursor g_cursors[2];

ListCursor& CursorOf(uint8_t type) { return g_cursors[type == SYSCORE_LOG_KIVLOG ? 1 : 0]; }

// Line `number` of the log into `line` (terminated) and parsed into `record`.
bool ReadLine(uint8_t type, uint16_t number, uint8_t (&line)[kKivLogRecordSize], SyscoreLogRecord& record)
{
    // Clearing the whole line matters beyond parsing: the cursor check compares full buffers, so
    // bytes after the text must not be left over from an earlier read.
    memset(line, 0, sizeof line);
    memset(&record, 0, sizeof record);
    if (RecordOf(type, number, line) != 0) {
        return false;
    }
    line[sizeof line - 1] = 0;
    LogParseLine(type, reinterpret_cast<const char*>(line), &record);
    return true;
}

}  // namespace

// Walks the line by its runs of blanks. In "Jan  5 10:20:30 host app: ready" the third run ends
// the timestamp and the fourth starts the source "app", which the next colon ends; the description
// is "ready". Fields that are not found are not written, so the caller must clear the record
// beforehand.
void LogParseLine(uint8_t type, const char* text, SyscoreLogRecord* record)
{
    const std::string_view line(text, strnlen(text, kKivLogRecordSize));
    unsigned runs = 0;
    size_t sourceStart = std::string_view::npos;
    size_t i = 0;
    while (i < line.size()) {
        if (!Blank(line[i])) {
            // Colons inside the time of day are passed over, because sourceStart is set only after
            // the fourth run.
            if (line[i] == ':' && sourceStart != std::string_view::npos) {
                Put(record->source, sizeof record->source, line.substr(sourceStart, i - sourceStart));
                // Skips the colon and the character after it. When the colon ends the line, i + 2
                // lies past the end and substr would throw, hence the clamp.
                size_t from = i + 2 <= line.size() ? i + 2 : line.size();
                std::string_view message = line.substr(from);
                if (type == SYSCORE_LOG_KIVLOG) {
                    uint32_t year = 0;
                    // At most four leading digits are read. A message that starts with no digit
                    // gives year 0 and so takes the boot branch too.
                    for (size_t k = 0; k < 4 && k < message.size() && isdigit(static_cast<unsigned char>(message[k])); ++k) {
                        year = year * 10 + static_cast<uint32_t>(message[k] - '0');
                    }
                    if (year < kBootYear) {
                        // The Kiv's clock was not set yet: only the time of
                        // day of the stamp means anything.
                        std::string_view stamp(record->timestamp);
                        // The time of day starts at offset 7 and takes 8 characters: "Jan  5
                        // 10:20:30" gives "10:20:30", and the stamp becomes "System Boot
                        // 10:20:30".
                        std::string_view clock = stamp.size() > 7 ? stamp.substr(7, 8) : std::string_view{};
                        // Built in a separate buffer because the clock view points into the
                        // timestamp that is about to be overwritten. The prefix of 12, up to 8
                        // clock characters and the NUL fit easily in 64.
                        char boot[64] = "System Boot ";
                        size_t n = strlen(boot);
                        if (!clock.empty()) {
                            memcpy(boot + n, clock.data(), clock.size());
                        }
                        boot[n + clock.size()] = '\0';
                        Put(record->timestamp, sizeof record->timestamp, boot);
                    }
                    // Drops the four digits of the year and the character after them: "1970
                    // started" leaves "started".
                    message = message.size() > 5 ? message.substr(5) : std::string_view{};
                }
                Put(record->description, sizeof record->description, WithoutNewline(message));
                break;
            }
            ++i;
            continue;
        }
        size_t runStart = i;
        while (i < line.size() && Blank(line[i])) {
            ++i;
        }
        ++runs;
        if (runs == 3) {
            Put(record->timestamp, sizeof record->timestamp, line.substr(0, runStart));
        } else if (runs == 4) {
            // Such a line may have no colon to end a source. It gets the fixed source "logger",
            // without which it could be dropped as having a blank field.
            std::string_view rest = line.substr(i);
            if (rest.substr(0, kRepeated.size()) == kRepeated) {
                Put(record->description, sizeof record->description, WithoutNewline(rest));
                Put(record->source, sizeof record->source, "logger");
                break;
            }
            sourceStart = i;
        }
    }
    Put(record->severity, sizeof record->severity, "255");
}

// *count is the capacity of `out` on entry and the number of records kept on return. That can be
// fewer than were read, so the next call must start from the line numbers already covered, not
// from the records returned.
SyscoreStatus LogGetRecords(uint8_t type, uint16_t first, uint16_t* count, SyscoreLogRecord* out)
{
    if (count == nullptr || out == nullptr || *count == 0 || first == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint16_t total = 0;
    if (SyscoreStatus status = Total(type, total); status != SYSCORE_OK) {
        return status;
    }
    // A start past the end, which includes an empty log, has its own status, so a reader can tell
    // it from a failed read.
    if (first > total) {
        *count = 0;
        return SYSCORE_NOT_SUPPORTED;
    }
    // Computed in 32 bits because two 16-bit values can add up to more than 65535. With first 3,
    // *count 5 and total 6, the last line is 7, cut to 6, so four lines are read.
    uint32_t last = uint32_t{first} + *count - 1;
    if (last > total) {
        last = total;
    }
    uint16_t kept = 0;
    uint8_t line[kKivLogRecordSize];
    // The counter is wider than the record number: a 16-bit one would wrap to 0 after 65535 and
    // never pass a total of 65535.
    for (uint32_t number = first; number <= last; ++number) {
        memset(line, 0, sizeof line);
        memset(&out[kept], 0, sizeof out[kept]);
        if (RecordOf(type, static_cast<uint16_t>(number), line) != 0) {
            // What was delivered so far is handed back.
            *count = kept;
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        }
        line[sizeof line - 1] = 0;
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s\n", TRACE_FILE, __LINE__, reinterpret_cast<char*>(line));
        LogParseLine(type, reinterpret_cast<const char*>(line), &out[kept]);
        if (Listable(out[kept])) {
            ++kept;
        } else {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Blank fields exist, skipping this record...\n",
                            TRACE_FILE, __LINE__);
            // `kept` did not move, so the next line reuses this slot; clearing it also leaves no
            // partial record behind when this was the last line.
            memset(&out[kept], 0, sizeof out[kept]);
        }
    }
    *count = kept;
    return SYSCORE_OK;
}

// Only the low 16 bits of *count are replaced: 0x00050000 with 7 records becomes 0x00050007. A
// caller that reads the full word has to set it beforehand.
SyscoreStatus LogGetNumRecords(uint8_t type, uint32_t* count)
{
    if (count == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint16_t total = 0;
    if (SyscoreStatus status = Total(type, total); status != SYSCORE_OK) {
        return status;
    }
    *count = (*count & 0xFFFF0000u) | total;
    return SYSCORE_OK;
}

// Reads and parses the whole log, so it costs one firmware call for each record. A failed read
// ends the count and leaves *count unchanged.
SyscoreStatus LogGetNumListed(uint8_t type, uint32_t* count)
{
    if (count == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint16_t total = 0;
    if (SyscoreStatus status = Total(type, total); status != SYSCORE_OK) {
        return status;
    }
    uint8_t line[kKivLogRecordSize];
    SyscoreLogRecord record;
    uint32_t listed = 0;
    for (uint32_t number = 1; number <= total; ++number) {
        if (!ReadLine(type, static_cast<uint16_t>(number), line, record)) {
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        }
        listed += Listable(record) ? 1 : 0;
    }
    *count = listed;
    return SYSCORE_OK;
}

// `number` counts listable records from 1. The cursor saves a new walk from the start when records
// are asked for in rising order.
SyscoreStatus LogGetListedRecord(uint8_t type, uint32_t number, SyscoreLogRecord* out)
{
    if (out == nullptr || number == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint16_t total = 0;
    if (SyscoreStatus status = Total(type, total); status != SYSCORE_OK) {
        return status;
    }
    ListCursor& cursor = CursorOf(type);
    uint8_t line[kKivLogRecordSize];
    SyscoreLogRecord record;
    uint32_t from = 1;
    uint32_t listed = 0;
    if (cursor.valid && cursor.total == total && cursor.listed <= number && cursor.line <= total) {
        if (!ReadLine(type, cursor.line, line, record)) {
            cursor.valid = false;
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        }
        if (memcmp(line, cursor.text, sizeof line) == 0) {
            if (cursor.listed == number) {
                *out = record;
                return SYSCORE_OK;
            }
            from = uint32_t{cursor.line} + 1;
            listed = cursor.listed;
        }
    }
    // Dropped before the walk and set again only on a hit, so a failed read or a number past the
    // end leaves no half-updated cursor.
    cursor.valid = false;
    for (uint32_t at = from; at <= total; ++at) {
        if (!ReadLine(type, static_cast<uint16_t>(at), line, record)) {
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        }
        if (!Listable(record)) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Blank fields exist, skipping this record...\n",
                            TRACE_FILE, __LINE__);
            continue;
        }
        if (++listed == number) {
            cursor.valid = true;
            cursor.total = total;
            cursor.line = static_cast<uint16_t>(at);
            cursor.listed = listed;
            memcpy(cursor.text, line, sizeof line);
            *out = record;
            return SYSCORE_OK;
        }
    }
    // The log holds fewer listable records than `number`.
    return SYSCORE_NOT_SUPPORTED;
}

SyscoreStatus LogClear(uint8_t type)
{
    if (!TypeOk(type)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Done before the clear is tried, because the remembered line may be gone even if the call
    // then reports a failure.
    CursorOf(type).valid = false;
    // Clearing is offered for the Kiv log only; the trace log gets the same status as an unknown
    // type.
    if (type == SYSCORE_LOG_TRACELOG) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    auto clear = reinterpret_cast<uint32_t (*)(KivIpmi*)>(SyscoreSlot(KIVIPMI_SLOT_kivClearKivlog));
    if (clear == nullptr || clear(g_pKivIpmi) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Fixed answers that touch neither log nor cursor.
SyscoreStatus LogUpdateLogInfo() { return SYSCORE_NOT_SUPPORTED; }
SyscoreStatus LogCleanup() { return SYSCORE_OK; }

// This and the functions below pass a constant type, so the type check cannot refuse them.
SyscoreStatus KivlogGetRecords(uint16_t first, uint16_t* count, SyscoreLogRecord* out)
{
    return LogGetRecords(SYSCORE_LOG_KIVLOG, first, count, out);
}
SyscoreStatus KivlogGetNumRecords(uint32_t* count) { return LogGetNumRecords(SYSCORE_LOG_KIVLOG, count); }
SyscoreStatus KivlogClear() { return LogClear(SYSCORE_LOG_KIVLOG); }
SyscoreStatus TracelogGetRecords(uint16_t first, uint16_t* count, SyscoreLogRecord* out)
{
    return LogGetRecords(SYSCORE_LOG_TRACELOG, first, count, out);
}
SyscoreStatus TracelogGetNumRecords(uint32_t* count) { return LogGetNumRecords(SYSCORE_LOG_TRACELOG, count); }
