// The controller log and the trace log: each read once per process from
// token 0x15 into a cache of line records, and served from there.
#include <cstring>
#include <new>
#include <vector>

#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

constexpr uint8_t kTokenLogs = 0x15;
constexpr uint32_t kRetryPauseMs = 1000;

// Null for a missing priv or for a type that is neither log, which clearLogCache and loadLogCache
// report as KIVIPMI_INVALID_PARAMETER. Prepare uses the result unchecked because its load has
// already succeeded for the same type.
KivLogCache* CacheOf(KivIpmiPrivateData* priv, uint8_t type) {
    if (!priv) return nullptr;
    if (type == KIV_LOG_KIVLOG) return &priv->ext.ctl.kivlog;
    if (type == KIV_LOG_TRACELOG) return &priv->ext.ctl.tracelog;
    return nullptr;
}

// The interface operations' common start: arguments, readiness, the load.
uint32_t Prepare(KivIpmi* t, const char* name, const void* out, uint8_t type, KivLogCache** cache) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !out) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc == KIVIPMI_SUCCESS) rc = loadLogCache(priv, type);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    *cache = CacheOf(priv, type);
    return KIVIPMI_SUCCESS;
}

uint32_t Count(KivIpmi* t, const char* name, uint8_t type, uint16_t* count) {
    KivLogCache* cache = nullptr;
    uint32_t rc = Prepare(t, name, count, type, &cache);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *count = cache->count;
    return KIVIPMI_SUCCESS;
}

uint32_t Record(KivIpmi* t, const char* name, uint8_t type, uint16_t number, uint8_t* record) {
    KivLogCache* cache = nullptr;
    uint32_t rc = Prepare(t, name, record, type, &cache);
    if (rc != KIVIPMI_SUCCESS) return rc;
    // Records are numbered from 1: number 1 is records[0] and number count is the last. An empty
    // log has count 0, so every number is refused.
    if (number == 0 || number > cache->count) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    std::memcpy(record, cache->records[number - 1], kKivLogRecordSize);
    return KIVIPMI_SUCCESS;
}

uint32_t Whole(KivIpmi* t, const char* name, uint8_t type, uint8_t* block) {
    KivLogCache* cache = nullptr;
    uint32_t rc = Prepare(t, name, block, type, &cache);
    if (rc != KIVIPMI_SUCCESS) return rc;
    block[0] = static_cast<uint8_t>(cache->count);
    block[1] = static_cast<uint8_t>(cache->count >> 8);
    // All record slots are copied, used or not, so the caller's block must hold 2 bytes plus the
    // whole records array. The two bytes before them are the count, low byte first.
    std::memcpy(block + 2, cache->records, sizeof cache->records);
    return KIVIPMI_SUCCESS;
}

}  // namespace

// Cuts the text into zero-terminated records, starting the count afresh. In the 5 bytes of
// "ab\ncd" the first line ends at 2 and is stored with its newline; the second ends at n, so its
// whole of 3 counts a terminator outside the text and only "cd" is copied.
void KivExtSplitLog(const uint8_t* text, size_t n, KivLogCache* cache, uint32_t* leftOut) {
    cache->count = 0;
    uint32_t left = 0;
    size_t pos = 0;
    while (pos < n) {
        size_t end = pos;
        while (end < n && text[end] != '\n') ++end;
        if (end == pos) break;  // an empty line ends the log
        if (cache->count < kKivLogRecords) {
            // The line with its newline, or with the text's terminator when
            // it is the last one and has none.
            size_t whole = end - pos + 1;
            // A longer line is cut to its first kKivLogLineMax bytes and loses its newline. The
            // record needs one byte more than that for the zero at record[kept].
            size_t kept = whole < kKivLogLineMax ? whole : kKivLogLineMax;
            uint8_t* record = cache->records[cache->count];
            // A last line that was cut still has kept bytes of text before n. An uncut one has one
            // fewer, and copying kept bytes there would read text[n].
            size_t fromText = end < n ? kept : (kept < whole ? kept : kept - 1);
            std::memcpy(record, text + pos, fromText);
            record[fromText] = 0;
            record[kept] = 0;
            ++cache->count;
        } else {
            ++left;
        }
        // Steps over the newline; after a last line without one this gives n + 1, which ends the
        // loop.
        pos = end + 1;
    }
    if (leftOut) *leftOut = left;
}

uint32_t clearLogCache(KivIpmiPrivateData* priv, uint8_t type) {
    KivLogCache* cache = CacheOf(priv, type);
    if (!cache) return KIVIPMI_INVALID_PARAMETER;
    // Only the flag falls: the old count and lines stay in place until the next loadLogCache
    // overwrites them.
    cache->loaded = 0;
    return KIVIPMI_SUCCESS;
}

uint32_t loadLogCache(KivIpmiPrivateData* priv, uint8_t type) {
    KivLogCache* cache = CacheOf(priv, type);
    if (!cache) return KIVIPMI_INVALID_PARAMETER;
    if (cache->loaded) return KIVIPMI_SUCCESS;
    std::vector<uint8_t> text;
    try {
        // One byte more than the limit asked for, so the zero at text[delivered] still fits after
        // a full reply.
        text.assign(kKivLogTextMax + 1, 0);
    } catch (const std::bad_alloc&) {
        return KIVIPMI_NO_MEMORY;
    }
    // A Kiv busy writing its log answers later: retried after a pause, a
    // bounded number of times and within the wait's deadline.
    KivExtDeadline deadline;
    uint16_t delivered = 0;
    uint32_t rc = getKivExtCfgParam(priv, kTokenLogs, type, kKivLogTextMax, &delivered, text.data());
    // Any failure is retried, not just a busy answer, giving at most kKivLogRetries + 1 reads.
    // When Pause refuses, the last read's error is returned.
    for (unsigned retry = 0; rc != KIVIPMI_SUCCESS && retry < kKivLogRetries; ++retry) {
        if (!deadline.Pause(kRetryPauseMs)) break;
        rc = getKivExtCfgParam(priv, kTokenLogs, type, kKivLogTextMax, &delivered, text.data());
    }
    // The loaded flag is still 0 here, so the next call asks the Kiv again.
    if (rc != KIVIPMI_SUCCESS) return rc;
    text[delivered] = 0;
    uint32_t left = 0;
    KivExtSplitLog(text.data(), delivered, cache, &left);
    if (left)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: log %u holds more lines than %u: %u left out\n",
                        TRACE_FILE, __LINE__, type, kKivLogRecords, left);
    cache->loaded = 1;
    return KIVIPMI_SUCCESS;
}

extern "C" {

uint32_t getKivlogRecordCount(KivIpmi* t, uint16_t* count) {
    return Count(t, "getKivlogRecordCount", KIV_LOG_KIVLOG, count);
}
uint32_t getKivlogRecord(KivIpmi* t, uint16_t number, uint8_t* record) {
    return Record(t, "getKivlogRecord", KIV_LOG_KIVLOG, number, record);
}
uint32_t getKivlog(KivIpmi* t, uint8_t* block) { return Whole(t, "getKivlog", KIV_LOG_KIVLOG, block); }
// The trace log has its own cache and flag, so loading the controller log does not fill it.
uint32_t getKivTracelogRecordCount(KivIpmi* t, uint16_t* count) {
    return Count(t, "getKivTracelogRecordCount", KIV_LOG_TRACELOG, count);
}
uint32_t getKivTracelogRecord(KivIpmi* t, uint16_t number, uint8_t* record) {
    return Record(t, "getKivTracelogRecord", KIV_LOG_TRACELOG, number, record);
}
uint32_t getKivTracelog(KivIpmi* t, uint8_t* block) {
    return Whole(t, "getKivTracelog", KIV_LOG_TRACELOG, block);
}

}  // extern "C"
