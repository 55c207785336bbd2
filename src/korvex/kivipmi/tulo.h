// Binding of the host IPMI driver library and the conventions of every call
// into it: the status word, the reply released through the library, and, for
// a request that only reads, up to four attempts one second apart while the
// driver or the Kiv times out. A request that acts goes out once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "hostbridge.h"
#include "oslib.h"
#include "tracelog.h"

inline constexpr const char* kTuloLibraryName = "libhostbridge.so.8";

#define TULO_ENTRY_LIST(X)                                                                    \
    X(HBRIDGEIFreeGeneric) X(HBRIDGECommandRetry) X(HBRIDGECommand) X(HBRIDGEGetWatchdogTimer) \
    X(HBRIDGEGetBMCSlaveAddress) X(HBRIDGEGetIPMIVersion) X(HBRIDGEGetDeviceID)                \
    X(HBRIDGESDRCacheAttach) X(HBRIDGESDRCacheDetach) X(HBRIDGEGetSDRHandleList)               \
    X(HBRIDGEGetSDR) X(HBRIDGEGetNumSDREntries) X(HBRIDGEGetSDRByIndex)                        \
    X(HBRIDGESELCacheAttach) X(HBRIDGESELCacheDetach) X(HBRIDGEGetNumSELEntries)               \
    X(HBRIDGEGetSELEntryByIndex) X(HBRIDGESetSELTime) X(HBRIDGEGetSELTime) X(HBRIDGEClearSEL) \
    X(HBRIDGEGetSensorReading) X(HBRIDGEChassisControl) X(HBRIDGEGetChassisStatus)             \
    X(HBRIDGEReadFRUData) X(HBRIDGEGetSerialConfigurationParameter)                            \
    X(HBRIDGESetSerialConfigurationParameter) X(HBRIDGEGetLANConfigurationParameter)           \
    X(HBRIDGESetLANConfigurationParameter) X(HBRIDGEGetUserName) X(HBRIDGESetUserName)         \
    X(HBRIDGESetUserPassword) X(HBRIDGEGetUserAccessInfo) X(HBRIDGESetUserAccessInfo)          \
    X(HBRIDGEGetChannelAccessInfo) X(HBRIDGEGetChannelInfo) X(HBRIDGEGetSystemGUID)            \
    X(HBRIDGESetChannelAccessInfo) X(HBRIDGEGetSessionInfo) X(HBRIDGEGetPEFCapabilities)       \
    X(HBRIDGEGetPEFConfiguration) X(HBRIDGESetPEFConfiguration)                                \
    X(HBRIDGEGetSOLConfigurationParameter) X(HBRIDGESetSOLConfigurationParameter)              \
    X(HBRIDGEGetOEMSOLConfigurationParameter) X(HBRIDGESetOEMSOLConfigurationParameter)        \
    X(HBRIDGEResetToDefaultConfig) X(HBRIDGEGetKIVExtendedConfigParameter)                     \
    X(HBRIDGESetKIVExtendedConfigParameter) X(HBRIDGEGetSystemInfoParameter)                   \
    X(HBRIDGESetSystemInfoParameter) X(HBRIDGESetChannelSecurityKeys)                          \
    X(HBRIDGEGetUserPayloadAccessData) X(HBRIDGESetUserPayloadAccessData) X(HBRIDGEAlertImmediate)

// The bound entry points, in this order, behind the library handle.
struct TuloTable {
    void* handle;
#define TULO_FIELD(name) decltype(&::name) name;
    TULO_ENTRY_LIST(TULO_FIELD)
#undef TULO_FIELD
    void* unbound[16];   // room for entry points korvex does not bind
};

static_assert(offsetof(TuloTable, HBRIDGEIFreeGeneric) == sizeof(void*), "entry points follow the handle");
static_assert(offsetof(TuloTable, HBRIDGEAlertImmediate) == 54 * sizeof(void*), "54 entry points");

// 0 bound; 4 null table; 3 the library does not open; 5 an entry point is
// missing (traced by name, the library closed again).
uint32_t loadTulo(TuloTable* tulo);
void unloadTulo(TuloTable* tulo);

// ---- Conventions of a call ----------------------------------------------------

// Where a trace line comes from: "%s [%d]" of the debug and error lines.
struct TraceSite {
    const char* file;
    int line;
};
#define TULO_SITE (TraceSite{TRACE_FILE, __LINE__})

inline constexpr int kTuloAttempts = 4;
inline constexpr uint32_t kTuloRetryPauseMs = 1000;

inline bool TuloIsTimeout(HBRIDGEStatus s) {
    return s == HBRIDGE_STATUS_DRIVER_TIMEOUT || s == HBRIDGE_STATUS_CC_TIMEOUT;
}

// What a request does. A read may go out again after a time-out; a request
// that changes the Kiv or the server (a Set, a Clear, a reset, a power or
// alert action) goes out once: after a time-out it may have run, so the
// time-out is reported, never repeated.
enum class TuloKind : uint8_t { Read, Act };

// One request as the time-out rule sees it: the entry point and, for the
// entry points whose operation code decides whether they read, that code.
struct TuloRequest {
    const char* entry;
    int operation = -1;
};

// The kind of a request by the list of entry points in tulo.cpp; a name that
// is not in the list counts as acting.
TuloKind TuloKindOf(TuloRequest request);

// The attempts the time-out rule allows a request: 4 for a read, 1 otherwise.
inline int TuloAttemptsOf(TuloRequest request) {
    return TuloKindOf(request) == TuloKind::Read ? kTuloAttempts : 1;
}

inline bool TuloTraceOn(uint32_t level) { return (TraceLogGetLevel() & level) != 0; }

// "DEBUG: f [l]: \nNAME:\nparam: 0x%02X\n...\n" before an attempt.
void TuloTraceRequest(TraceSite site, const char* entry,
                      std::initializer_list<std::pair<const char*, unsigned>> params);
// After a failed fetch: "... \nNAME IPMI Completion Code: 0x%02X -- text\n\n".
void TuloTraceCompletion(TraceSite site, const char* entry, HBRIDGEStatus status);
// After a failed send: "... \nNAME Return Status: 0x%02X\n\n".
void TuloTraceSendStatus(TraceSite site, const char* entry, HBRIDGEStatus status);
// The retry line with the count still left (3, 2, 1, 0).
void TuloTraceRetry(TraceSite site, int left, bool lanVariant);
// The time-out of a request that acts: it may have run, and is not repeated.
void TuloTraceMayHaveRun(TraceSite site, const char* entry);

inline void TuloFree(const TuloTable* tulo, void* reply) {
    if (reply) tulo->HBRIDGEIFreeGeneric(reply);
}

// One fetch under the time-out rule: `before` traces the request before each
// attempt, `attempt(status)` calls the library. A reply that came with a
// time-out is released before the next attempt. Returns the last reply (or
// null); *status holds the last status word.
template <class Before, class Attempt>
uint8_t* TuloFetch(const TuloTable* tulo, HBRIDGEStatus* status, TraceSite site, TuloRequest request,
                   Before before, Attempt attempt, bool lanVariant = false) {
    *status = 0;
    uint8_t* reply = nullptr;
    const int attempts = TuloAttemptsOf(request);
    for (int left = kTuloAttempts - 1; left >= kTuloAttempts - attempts; --left) {
        before();
        reply = attempt(status);
        if (!TuloIsTimeout(*status)) break;
        TuloFree(tulo, reply);
        reply = nullptr;
        if (attempts == 1) {
            TuloTraceMayHaveRun(site, request.entry);
            break;
        }
        TuloTraceRetry(site, left, lanVariant);
        OSSleep(kTuloRetryPauseMs);
    }
    return reply;
}

// One send under the time-out rule; returns the last status word.
template <class Before, class Attempt>
HBRIDGEStatus TuloSend(TraceSite site, TuloRequest request, Before before, Attempt attempt) {
    HBRIDGEStatus status = 0;
    const int attempts = TuloAttemptsOf(request);
    for (int left = kTuloAttempts - 1; left >= kTuloAttempts - attempts; --left) {
        before();
        status = attempt();
        if (!TuloIsTimeout(status)) break;
        if (attempts == 1) {
            TuloTraceMayHaveRun(site, request.entry);
            break;
        }
        TuloTraceRetry(site, left, false);
        OSSleep(kTuloRetryPauseMs);
    }
    return status;
}
