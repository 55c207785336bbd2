// Run-time binding of the host IPMI library and the trace lines of its calls.
#include "tulo.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "kivipmi.h"

namespace {

// The names in the order they are looked up, each with what its request
// does (the time-out rule of tulo.h): R only reads (calls that stay in the
// library, the caches, the counts and the release, count as reads), A acts
// on the Kiv or the server and goes out once. Two entry points read or act
// by their operation code; `readOperation` names the code that only reads.
struct Binding {
    const char* name;
    // Default class of the entry point. TuloKindOf returns it unless the request's operation code
    // equals readOperation.
    TuloKind kind;
    // -1 marks an entry point without such a code. TuloKindOf compares only codes of 0 and above.
    int readOperation;
    // Writes the looked-up address into the one TuloTable member this row stands for. The lambdas
    // capture nothing, so they convert to this plain function pointer.
    void (*store)(TuloTable& t, void* symbol);
};

constexpr TuloKind R = TuloKind::Read;
constexpr TuloKind A = TuloKind::Act;

// One token gives both the string passed to dlsym and the member that receives the address, so the
// two cannot drift apart. The cast takes its type from the member, which must therefore match the
// library's real signature.
#define TULO_BIND_OP(name, kind, readOperation) \
    {#name, kind, readOperation, [](TuloTable& t, void* s) { t.name = reinterpret_cast<decltype(t.name)>(s); }}
#define TULO_BIND(name, kind) TULO_BIND_OP(name, kind, -1)

const Binding kBindings[] = {
    TULO_BIND_OP(HBRIDGESetChannelSecurityKeys, A, 0),   // operation 0 reads the key
    TULO_BIND(HBRIDGEAlertImmediate, A),
    TULO_BIND(HBRIDGESetUserPayloadAccessData, A),
    TULO_BIND(HBRIDGESetKIVExtendedConfigParameter, A),
    TULO_BIND(HBRIDGESELCacheDetach, R),
    TULO_BIND(HBRIDGESELCacheAttach, R),
    TULO_BIND(HBRIDGESDRCacheDetach, R),
    TULO_BIND(HBRIDGESDRCacheAttach, R),
    TULO_BIND(HBRIDGEReadFRUData, R),
    TULO_BIND(HBRIDGEGetWatchdogTimer, R),
    TULO_BIND(HBRIDGEGetUserPayloadAccessData, R),
    TULO_BIND(HBRIDGEGetSystemInfoParameter, R),
    TULO_BIND(HBRIDGESetSystemInfoParameter, A),
    TULO_BIND(HBRIDGEGetSensorReading, R),
    TULO_BIND(HBRIDGEGetSELTime, R),
    TULO_BIND(HBRIDGEGetSELEntryByIndex, R),
    TULO_BIND(HBRIDGEGetSDRByIndex, R),
    TULO_BIND(HBRIDGEGetSDRHandleList, R),
    TULO_BIND(HBRIDGEGetSDR, R),
    TULO_BIND(HBRIDGEGetKIVExtendedConfigParameter, R),
    TULO_BIND(HBRIDGEGetNumSDREntries, R),
    TULO_BIND(HBRIDGEGetDeviceID, R),
    TULO_BIND(HBRIDGEGetChassisStatus, R),
    TULO_BIND(HBRIDGEChassisControl, A),
    TULO_BIND(HBRIDGEGetBMCSlaveAddress, R),
    TULO_BIND(HBRIDGEGetIPMIVersion, R),
    TULO_BIND(HBRIDGEGetSessionInfo, R),
    TULO_BIND(HBRIDGEGetSystemGUID, R),
    TULO_BIND(HBRIDGEGetChannelInfo, R),
    TULO_BIND(HBRIDGEGetChannelAccessInfo, R),
    TULO_BIND(HBRIDGESetChannelAccessInfo, A),
    TULO_BIND(HBRIDGEGetUserName, R),
    TULO_BIND(HBRIDGESetUserName, A),
    TULO_BIND_OP(HBRIDGESetUserPassword, A, 3),          // operation 3 tests the password
    TULO_BIND(HBRIDGEGetUserAccessInfo, R),
    TULO_BIND(HBRIDGESetUserAccessInfo, A),
    TULO_BIND(HBRIDGEGetSerialConfigurationParameter, R),
    TULO_BIND(HBRIDGESetSerialConfigurationParameter, A),
    TULO_BIND(HBRIDGEGetLANConfigurationParameter, R),
    TULO_BIND(HBRIDGESetLANConfigurationParameter, A),
    TULO_BIND(HBRIDGEGetPEFCapabilities, R),
    TULO_BIND(HBRIDGEGetPEFConfiguration, R),
    TULO_BIND(HBRIDGESetPEFConfiguration, A),
    TULO_BIND(HBRIDGEGetSOLConfigurationParameter, R),
    TULO_BIND(HBRIDGESetSOLConfigurationParameter, A),
    TULO_BIND(HBRIDGEGetOEMSOLConfigurationParameter, R),
    TULO_BIND(HBRIDGESetOEMSOLConfigurationParameter, A),
    TULO_BIND(HBRIDGEResetToDefaultConfig, A),
    TULO_BIND(HBRIDGEIFreeGeneric, R),
    TULO_BIND(HBRIDGEClearSEL, A),
    TULO_BIND(HBRIDGESetSELTime, A),
    TULO_BIND(HBRIDGEGetNumSELEntries, R),
    TULO_BIND(HBRIDGECommand, A),        // raw requests: OEM actions, the middleware's command lines
    TULO_BIND(HBRIDGECommandRetry, A),
};
#undef TULO_BIND
#undef TULO_BIND_OP

// Adding or removing a row means changing this number too. A row dropped unnoticed would leave its
// TuloTable member null, because loadTulo zeroes the table and fills only what is listed here.
static_assert(sizeof(kBindings) / sizeof(kBindings[0]) == 54, "54 entry points are bound");

}  // namespace

// Looks the entry point up by name, then lets the operation code turn an acting entry into a
// reading one. HBRIDGESetUserPassword with operation 3 gives Read, with any other operation Act. A
// request without a name, or with a name not in the table, counts as Act, so an unknown request is
// never taken for one that may be repeated.
TuloKind TuloKindOf(TuloRequest request) {
    if (!request.entry) return TuloKind::Act;
    for (const Binding& b : kBindings) {
        if (std::strcmp(b.name, request.entry) != 0) continue;
        // Without the test for 0 and above, a request whose operation is -1 would match the -1 of
        // an ordinary row and make an acting call look like a read.
        if (b.readOperation >= 0 && request.operation == b.readOperation) return TuloKind::Read;
        return b.kind;
    }
    return TuloKind::Act;
}

// Opens the library and binds every row, or fails as a whole: 4 for a null table, 3 when the
// library does not open, 5 at the first missing symbol, 0 when all are bound.
uint32_t loadTulo(TuloTable* tulo) {
    if (!tulo) return 4;
    // Zeroing first means a failed open leaves a null handle, which unloadTulo accepts. It also
    // overwrites any earlier handle, so a loaded table has to be unloaded before it is loaded
    // again.
    std::memset(tulo, 0, sizeof *tulo);
    // RTLD_NOW resolves the library's own undefined functions here, so a missing dependency fails
    // the load and not some later call. RTLD_LOCAL keeps its symbols out of the lookups of other
    // libraries.
    tulo->handle = dlopen(kTuloLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!tulo->handle) return 3;
    for (const Binding& b : kBindings) {
        // Clears any older error. dlsym may return null for a symbol that exists, so the dlerror
        // call after it decides, and a stale message would be read as a failure.
        dlerror();
        void* symbol = dlsym(tulo->handle, b.name);
        if (dlerror() != nullptr) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: loadTulo: Failed to load symbol: %s\n",
                            TRACE_FILE, __LINE__, b.name);
            // Addresses stored by earlier rows stay in the table although the library is closed.
            // Callers must go by the result or the handle, not by a non-null member.
            dlclose(tulo->handle);
            tulo->handle = nullptr;
            return 5;
        }
        b.store(*tulo, symbol);
    }
    return 0;
}

void unloadTulo(TuloTable* tulo) {
    if (!tulo) return;
    if (tulo->handle && dlclose(tulo->handle) != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: unloadTulo: failed to unload: %s\n\n", TRACE_FILE,
                        __LINE__, kTuloLibraryName);
    }
    // Cleared even when dlclose reports an error, so a second unloadTulo does nothing. The
    // function pointers are left as they were and must not be called any more.
    tulo->handle = nullptr;
}

// ---- Trace lines of a call --------------------------------------------------------

void TuloTraceRequest(TraceSite site, const char* entry,
                      std::initializer_list<std::pair<const char*, unsigned>> params) {
    // Returns before any string is built, so a request costs almost nothing when debug tracing is
    // off.
    if (!TuloTraceOn(TRACE_LEVEL_DEBUG)) return;
    std::string body = std::string(entry) + ":\n";
    char line[96];
    for (const auto& [name, value] : params) {
        // snprintf cuts a line that would exceed the buffer. %02X sets a minimum width only: 6
        // prints as 0x06, 0x123 as 0x123.
        std::snprintf(line, sizeof line, "%s: 0x%02X\n", name, value);
        body += line;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n%s\n", site.file, site.line, body.c_str());
}

// The status is printed whole, but only its low byte is looked up as a completion code: 0x10C3
// prints as 0x10C3 with the text for 0xC3.
void TuloTraceCompletion(TraceSite site, const char* entry, HBRIDGEStatus status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \n%s IPMI Completion Code: 0x%02X -- %s\n\n", site.file,
                    site.line, entry, status, getIpmiCompletionCodeStr(status & 0xFF));
}

void TuloTraceSendStatus(TraceSite site, const char* entry, HBRIDGEStatus status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \n%s Return Status: 0x%02X\n\n", site.file, site.line,
                    entry, status);
}

void TuloTraceRetry(TraceSite site, int left, bool lanVariant) {
    if (lanVariant) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \nIPMI Timeout occured. Retry count: %d\n\n",
                        site.file, site.line, left);
    } else {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: IPMI Timeout occured. Retry count: %d\n\n", site.file,
                        site.line, left);
    }
}

// The entry may be null, as in a request without a name, which TuloKindOf also classes as acting.
void TuloTraceMayHaveRun(TraceSite site, const char* entry) {
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: \n%s: IPMI Timeout occured. The request may have run: not repeated\n\n",
                    site.file, site.line, entry ? entry : "request");
}
