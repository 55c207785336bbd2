// SEL and SDR access through the host library's caches, and the SDR walk
// with which the record decoder names sensors.
#include "sdr_sel.h"

#include "decoder/cslf.h"
#include "strlib.h"
#include "tracelog.h"

// Position of the decoder's SDR walk in the handle list. KivIpmiDecoderAttach and getFirstSDR set
// it to 0 and getNextSDR advances it. There is one position for the whole process, so a second
// walk started before the first has ended would move both.
uint32_t g_sdrIndexSel = 0;

namespace {

constexpr uint8_t kClearSelInitiate = 0xAA;
// getSel stores this as the next index after the last record, so a caller's loop can stop without
// asking for the count.
constexpr uint16_t kSelLastRecord = 0xFFFF;

// Indexes are 16 bits wide: a larger count from the library could not be
// walked, and must not wrap to a small one.
uint16_t BoundedCount(uint32_t count) { return count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count); }

// Assembles the value byte by byte, so neither the alignment of the buffer nor the host's byte
// order matters: 10 02 00 00 gives 0x210, or 528.
uint32_t ReadLe32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

// The private data of a table whose library is bound, or null.
KivIpmiPrivateData* BoundPriv(KivIpmi* t) {
    // Operations that call the library start here and report a null result as an invalid
    // parameter, whether the table, its private data or the library binding is missing.
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    return priv != nullptr && priv->pTulo != nullptr ? priv : nullptr;
}

// One cache of the library: its flag in the private data and its two calls.
struct Cache {
    const char* attachName;
    const char* detachName;
    // Pointers to members let AttachCache and DetachCache serve both caches. The flag lives in the
    // private data, so each controller table keeps its own state.
    uint32_t KivIpmiPrivateData::*flag;
    // The type is taken from the SEL call, so the SDR call must have the same signature; the same
    // holds for detach.
    decltype(&::HBRIDGESELCacheAttach) TuloTable::*attach;
    decltype(&::HBRIDGESELCacheDetach) TuloTable::*detach;
};

constexpr Cache kSelCache{"attachSelCache", "detachSelCache", &KivIpmiPrivateData::selCacheAttached,
                          &TuloTable::HBRIDGESELCacheAttach, &TuloTable::HBRIDGESELCacheDetach};
constexpr Cache kSdrCache{"attachSdrCache", "detachSdrCache", &KivIpmiPrivateData::sdrCacheAttached,
                          &TuloTable::HBRIDGESDRCacheAttach, &TuloTable::HBRIDGESDRCacheDetach};

// Loads a cache at most once per attachment. The flag is set only after the library reports 0, so
// it is never set for a cache that failed to load.
uint32_t AttachCache(const Cache& c, KivIpmiPrivateData* priv) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n %s:\n\n", TRACE_FILE, __LINE__, c.attachName);
    if (priv == nullptr || priv->pTulo == nullptr) return KIVIPMI_INVALID_PARAMETER;
    if (priv->*c.flag) return KIVIPMI_SUCCESS;
    // A cache that did not load is tried again by the next operation; this
    // one fails, so that its count is never taken for an empty log.
    const uint32_t status = (priv->pTulo->*c.attach)();
    if (status != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s failed, status = %u\n", TRACE_FILE, __LINE__,
                        c.attachName, status);
        return KIVIPMI_COMMAND_FAILED;
    }
    priv->*c.flag = 1;
    return KIVIPMI_SUCCESS;
}

// May be called repeatedly: with nothing attached it still succeeds and makes no library call.
uint32_t DetachCache(const Cache& c, KivIpmiPrivateData* priv) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n %s:\n\n", TRACE_FILE, __LINE__, c.detachName);
    if (priv == nullptr || priv->pTulo == nullptr) return KIVIPMI_INVALID_PARAMETER;
    if (priv->*c.flag) {
        (priv->pTulo->*c.detach)();
        // With the flag down, the next operation that needs the cache loads it afresh. clearSel
        // depends on this.
        priv->*c.flag = 0;
    }
    return KIVIPMI_SUCCESS;
}

// The count of a cache (attached first), bounded to the 16-bit indexes; a
// cache that could not be attached has no count.
uint32_t SelCount(KivIpmiPrivateData* priv, uint16_t* count) {
    // *count is written only after the cache is attached, so on failure it keeps the caller's
    // value.
    if (uint32_t status = attachSelCache(priv); status != KIVIPMI_SUCCESS) return status;
    *count = BoundedCount(priv->pTulo->HBRIDGEGetNumSELEntries());
    return KIVIPMI_SUCCESS;
}

uint32_t SdrCount(KivIpmiPrivateData* priv, uint16_t* count) {
    if (uint32_t status = attachSdrCache(priv); status != KIVIPMI_SUCCESS) return status;
    *count = BoundedCount(priv->pTulo->HBRIDGEGetNumSDREntries());
    return KIVIPMI_SUCCESS;
}

// One record of a cache by its 0-based index (slots 8 and 12).
struct RecordKind {
    const char* name;          // the operation
    const char* fetchName;     // the library's entry point
    const char* numberLabel;   // what the trace calls the index
    const char* dumpTitle;
    size_t size;
    // With three records, getSel at index 1 gives next 2 and at index 2 gives 0xFFFF. getSdr at
    // index 2 gives plain 3, which the following call refuses as out of range.
    bool lastIsMarked;         // the next index after the last record is 0xFFFF
    // Also attaches the cache, so ReadRecord must call it before `fetch`.
    uint32_t (*count)(KivIpmiPrivateData*, uint16_t*);
    decltype(&::HBRIDGEGetSELEntryByIndex) TuloTable::*fetch;
};

constexpr RecordKind kSelRecords{"getSel",    "HBRIDGEGetSELEntryByIndex", "Record ID",
                                 "\nSEL data:\n", HBRIDGE_SEL_RECORD_LEN, true,
                                 SelCount,    &TuloTable::HBRIDGEGetSELEntryByIndex};
constexpr RecordKind kSdrRecords{"getSdr",     "HBRIDGEGetSDRByIndex", "Record Number",
                                 "SDR data:\n", HBRIDGE_SDR_RECORD_LEN, false,
                                 SdrCount,     &TuloTable::HBRIDGEGetSDRByIndex};

// Shared body of getSel and getSdr. `out` must have room for kind.size bytes, and both outputs are
// written only when the record was read.
uint32_t ReadRecord(const RecordKind& kind, KivIpmi* t, uint16_t index, uint8_t* out, uint16_t* next) {
    KivIpmiTraceBanner(TULO_SITE, kind.name);
    KivIpmiPrivateData* priv = BoundPriv(t);
    if (priv == nullptr || out == nullptr || next == nullptr) {
        return KivIpmiTraceFailure(TULO_SITE, kind.name, KIVIPMI_INVALID_PARAMETER);
    }
    uint16_t count = 0;
    if (kind.count(priv, &count) != KIVIPMI_SUCCESS) {
        return KivIpmiTraceFailure(TULO_SITE, kind.name, KIVIPMI_COMMAND_FAILED);
    }
    // On an empty cache even index 0 is refused. Since the count is at most 0xFFFF, an accepted
    // index is at most 0xFFFE, and adding 1 for the next index cannot wrap.
    if (index >= count) return KivIpmiTraceFailure(TULO_SITE, kind.name, KIVIPMI_INVALID_PARAMETER);
    const TuloTable* tulo = priv->pTulo;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n%s:\nrecordID: 0x%02X \n\n", TRACE_FILE, __LINE__,
                    kind.fetchName, index);
    uint8_t* record = (tulo->*kind.fetch)(index);
    if (record == nullptr) return KivIpmiTraceFailure(TULO_SITE, kind.name, KIVIPMI_COMMAND_FAILED);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n%s: 0x%02X\n\n", TRACE_FILE, __LINE__, kind.numberLabel,
                    index);
    TraceHexDump(TRACE_LEVEL_DEBUG, kind.dumpTitle, record, static_cast<int32_t>(kind.size));
    // The record was allocated by the library, so it is copied to the caller before TuloFree
    // releases it.
    MemCopyBounded(out, kind.size, record, kind.size);
    *next = kind.lastIsMarked && index == count - 1 ? kSelLastRecord : static_cast<uint16_t>(index + 1);
    TuloFree(tulo, record);
    return KIVIPMI_SUCCESS;
}

// Slots 6 and 10.
uint32_t CountEntries(KivIpmi* t, uint16_t* count, const char* name, const char* what,
                      uint32_t (*read)(KivIpmiPrivateData*, uint16_t*)) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = BoundPriv(t);
    if (priv == nullptr || count == nullptr) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // The reason for the failure is narrowed to one general code; a failed attach has already left
    // its own trace line.
    if (read(priv, count) != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_COMMAND_FAILED);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \nNumber Of %s Entries: 0x%02X\n\n", TRACE_FILE, __LINE__,
                    what, *count);
    return KIVIPMI_SUCCESS;
}

// Slots 7 and 11: records are numbered from 0.
uint32_t FirstIndex(KivIpmi* t, uint16_t* first, const char* name, const Cache& cache) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = BoundPriv(t);
    if (priv == nullptr || first == nullptr) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // The result is not used: the first index is 0 whether or not the cache loaded or holds
    // records. The following getSel or getSdr attaches again and reports a failure or an empty
    // cache.
    AttachCache(cache, priv);
    *first = 0;
    return KIVIPMI_SUCCESS;
}

// The SDR handle list of the library; the caller frees it. The handles
// follow a count header; *handles is the number the list really holds.
uint8_t* HandleList(const TuloTable* tulo, const char* caller, uint32_t* handles) {
    // Each walk step fetches the list anew and frees it before returning, so no list is held
    // between decoder callbacks.
    uint8_t* list = tulo->HBRIDGEGetSDRHandleList();
    if (list == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nKivIpmi::%s failed to get SDR list\n\n", TRACE_FILE,
                        __LINE__, caller);
        return nullptr;
    }
    *handles = ReadLe32(list);
    return list;
}

// The record of the handle at a position of the list, or null past its end.
const uint8_t* RecordAt(const TuloTable* tulo, const uint8_t* list, uint32_t handles, uint32_t position) {
    // Both limits are needed: the library's count and the number in the list's own header are
    // separate values, and the smaller one must stop the walk before a handle is read past the
    // end.
    const uint32_t entries = tulo->HBRIDGEGetNumSDREntries();
    if (position >= entries || position >= handles) return nullptr;
    // Handles are two bytes each, low byte first, after the header. Position 3 starts 6 bytes past
    // the header, and the bytes 34 12 there mean handle 0x1234.
    const uint8_t* at = list + HBRIDGE_SDR_LIST_HEADER_LEN + 2 * static_cast<size_t>(position);
    return tulo->HBRIDGEGetSDR(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

}  // namespace

extern "C" {

uint32_t attachSelCache(KivIpmiPrivateData* priv) { return AttachCache(kSelCache, priv); }
uint32_t detachSelCache(KivIpmiPrivateData* priv) { return DetachCache(kSelCache, priv); }
uint32_t attachSdrCache(KivIpmiPrivateData* priv) { return AttachCache(kSdrCache, priv); }
uint32_t detachSdrCache(KivIpmiPrivateData* priv) { return DetachCache(kSdrCache, priv); }

uint32_t getNumbOfSdrEntries(KivIpmi* t, uint16_t* count) {
    return CountEntries(t, count, "getNumbOfSdrEntries", "SDR", SdrCount);
}

uint32_t getNumbOfSelEntries(KivIpmi* t, uint16_t* count) {
    return CountEntries(t, count, "getNumbOfSelEntries", "SEL", SelCount);
}

uint32_t getFirstSdrRecordNum(KivIpmi* t, uint16_t* first) {
    return FirstIndex(t, first, "getFirstSdrRecordNum", kSdrCache);
}

uint32_t getFirstSelRecordID(KivIpmi* t, uint16_t* first) {
    return FirstIndex(t, first, "getFirstSelRecordID", kSelCache);
}

uint32_t getSel(KivIpmi* t, uint16_t index, uint8_t* record16, uint16_t* next) {
    return ReadRecord(kSelRecords, t, index, record16, next);
}

uint32_t getSdr(KivIpmi* t, uint16_t index, uint8_t* record64, uint16_t* next) {
    return ReadRecord(kSdrRecords, t, index, record64, next);
}

uint32_t getSelTime(KivIpmi* t, uint32_t* seconds) {
    KivIpmiTraceBanner(TULO_SITE, "getSelTime");
    KivIpmiPrivateData* priv = BoundPriv(t);
    if (priv == nullptr || seconds == nullptr) {
        return KivIpmiTraceFailure(TULO_SITE, "getSelTime", KIVIPMI_INVALID_PARAMETER);
    }
    // The result is not checked, since the time is asked from the Kiv by a request of its own and
    // does not depend on the cached records.
    attachSelCache(priv);
    const TuloTable* tulo = priv->pTulo;
    HBRIDGEStatus status = 0;
    uint8_t* reply = TuloFetch(
        tulo, &status, TULO_SITE, {"HBRIDGEGetSELTime"}, [] { TuloTraceRequest(TULO_SITE, "HBRIDGEGetSELTime", {}); },
        [&](HBRIDGEStatus* s) { return tulo->HBRIDGEGetSELTime(0, s, HBRIDGE_CALL_TIMEOUT); });
    // Success needs both a zero status and a reply. A bad status does not rule out a reply, so the
    // reply is released on this path as well.
    if (status != 0 || reply == nullptr) {
        TuloTraceCompletion(TULO_SITE, "HBRIDGEGetSELTime", status);
        TuloFree(tulo, reply);
        return KivIpmiTraceFailure(TULO_SITE, "getSelTime", KIVIPMI_COMMAND_FAILED);
    }
    TraceHexDump(TRACE_LEVEL_DEBUG, "Returned data:\n", reply, HBRIDGE_SEL_TIME_LEN);
    *seconds = ReadLe32(reply);
    TuloFree(tulo, reply);
    return KIVIPMI_SUCCESS;
}

uint32_t convertSelToString(KivIpmi* t, const uint8_t* record16, char* message, uint16_t messageSize,
                            char* timeText, uint16_t timeSize, uint8_t* severity) {
    KivIpmiTraceBanner(TULO_SITE, "convertSelToString");
    // No bound library is required here, only a non-null table. The decoder finds sensor names
    // through getFirstSDR and getNextSDR, which use g_pPrivateData and not `t`; without it they
    // return null and so offer no records.
    if (t == nullptr || record16 == nullptr || message == nullptr || timeText == nullptr || severity == nullptr) {
        return KivIpmiTraceFailure(TULO_SITE, "convertSelToString", KIVIPMI_INVALID_PARAMETER);
    }
    // The sizes go in by address, but they are this function's own copies, so a length the decoder
    // stores there does not reach the caller.
    if (CSLFSELEntryToStr(record16, nullptr, timeText, &timeSize, message, &messageSize, severity, nullptr) != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: CSLFSELEntryToStr failed\n", TRACE_FILE, __LINE__);
        return KivIpmiTraceFailure(TULO_SITE, "convertSelToString", KIVIPMI_SEL_CONVERSION_FAILED);
    }
    return KIVIPMI_SUCCESS;
}

// Clears the log in the Kiv and then drops the cached copy. Without the detach, getSel and
// getNumbOfSelEntries would go on serving the old records from the cache.
uint32_t clearSel(KivIpmi* t) {
    KivIpmiTraceBanner(TULO_SITE, "clearSel");
    KivIpmiPrivateData* priv = BoundPriv(t);
    if (priv == nullptr) return KivIpmiTraceFailure(TULO_SITE, "clearSel", KIVIPMI_INVALID_PARAMETER);
    HBRIDGEStatus status = 0;
    const uint32_t carried = priv->pTulo->HBRIDGEClearSEL(kClearSelInitiate, &status);
    // The call reports through both its return value and `status`, and both must be 0. On failure
    // the cache stays attached, so reads go on from the records already loaded.
    if (carried != 0 || status != 0) {
        // The Kiv's answer when the request was carried, else the library's.
        TuloTraceSendStatus(TULO_SITE, "HBRIDGEClearSEL", carried != 0 ? carried : status);
        return KivIpmiTraceFailure(TULO_SITE, "clearSel", KIVIPMI_COMMAND_FAILED);
    }
    // The next read loads the emptied log.
    detachSelCache(priv);
    return KIVIPMI_SUCCESS;
}

// Starts the decoder's walk. The context is ignored, so the controller comes from g_pPrivateData.
// Null means no record, whether through an error or an empty repository; the decoder cannot tell
// them apart.
const uint8_t* getFirstSDR(void* /*context*/) {
    g_sdrIndexSel = 0;
    KivIpmiPrivateData* priv = g_pPrivateData;
    if (priv == nullptr || priv->pTulo == nullptr) return nullptr;
    attachSdrCache(priv);
    const TuloTable* tulo = priv->pTulo;
    uint32_t handles = 0;
    uint8_t* list = HandleList(tulo, "getFirstSDR", &handles);
    if (list == nullptr) return nullptr;
    // The record is returned without being freed here; only the handle list is released.
    const uint8_t* record = RecordAt(tulo, list, handles, 0);
    TuloFree(tulo, list);
    return record;
}

// Continues from g_sdrIndexSel, not from the record passed in, so it is right only after
// getFirstSDR. It does not attach the cache itself but relies on getFirstSDR having done so.
const uint8_t* getNextSDR(const uint8_t* /*previous*/, void* /*context*/) {
    KivIpmiPrivateData* priv = g_pPrivateData;
    if (priv == nullptr || priv->pTulo == nullptr) return nullptr;
    const TuloTable* tulo = priv->pTulo;
    uint32_t handles = 0;
    uint8_t* list = HandleList(tulo, "getNextSDR", &handles);
    if (list == nullptr) return nullptr;
    // Advanced only once the list is at hand, so a failed list does not skip a record. With two
    // handles, the first call after getFirstSDR reads position 1; the second moves to 2 and
    // returns null.
    ++g_sdrIndexSel;
    const uint8_t* record = RecordAt(tulo, list, handles, g_sdrIndexSel);
    TuloFree(tulo, list);
    return record;
}

// Registers the two walk functions with the decoder. Call it before convertSelToString if sensor
// names are wanted; KivIpmiDecoderDetach ends the registration.
void KivIpmiDecoderAttach(void) {
    g_sdrIndexSel = 0;
    const CSLFCallbacks callbacks{getFirstSDR, getNextSDR, nullptr};
    CSLFAttach(&callbacks);
}

void KivIpmiDecoderDetach(void) { CSLFDetach(); }

}  // extern "C"
