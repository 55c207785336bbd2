// Run-time binding of the host IPMI library and the trace lines of its calls.
#include "tulo.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "kivipmi.h"

namespace {

// The names in the order they are looked up.
struct Binding {
    const char* name;
    void (*store)(TuloTable& t, void* symbol);
};

#define TULO_BIND(name) \
    {#name, [](TuloTable& t, void* s) { t.name = reinterpret_cast<decltype(t.name)>(s); }}

const Binding kBindings[] = {
    TULO_BIND(HBRIDGESetChannelSecurityKeys), TULO_BIND(HBRIDGEAlertImmediate),
    TULO_BIND(HBRIDGESetUserPayloadAccessData), TULO_BIND(HBRIDGESetKIVExtendedConfigParameter),
    TULO_BIND(HBRIDGESELCacheDetach), TULO_BIND(HBRIDGESELCacheAttach),
    TULO_BIND(HBRIDGESDRCacheDetach), TULO_BIND(HBRIDGESDRCacheAttach),
    TULO_BIND(HBRIDGEReadFRUData), TULO_BIND(HBRIDGEGetWatchdogTimer),
    TULO_BIND(HBRIDGEGetUserPayloadAccessData), TULO_BIND(HBRIDGEGetSystemInfoParameter),
    TULO_BIND(HBRIDGESetSystemInfoParameter), TULO_BIND(HBRIDGEGetSensorReading),
    TULO_BIND(HBRIDGEGetSELTime), TULO_BIND(HBRIDGEGetSELEntryByIndex),
    TULO_BIND(HBRIDGEGetSDRByIndex), TULO_BIND(HBRIDGEGetSDRHandleList),
    TULO_BIND(HBRIDGEGetSDR), TULO_BIND(HBRIDGEGetKIVExtendedConfigParameter),
    TULO_BIND(HBRIDGEGetNumSDREntries), TULO_BIND(HBRIDGEGetDeviceID),
    TULO_BIND(HBRIDGEGetChassisStatus), TULO_BIND(HBRIDGEChassisControl),
    TULO_BIND(HBRIDGEGetBMCSlaveAddress), TULO_BIND(HBRIDGEGetIPMIVersion),
    TULO_BIND(HBRIDGEGetSessionInfo), TULO_BIND(HBRIDGEGetSystemGUID),
    TULO_BIND(HBRIDGEGetChannelInfo), TULO_BIND(HBRIDGEGetChannelAccessInfo),
    TULO_BIND(HBRIDGESetChannelAccessInfo), TULO_BIND(HBRIDGEGetUserName),
    TULO_BIND(HBRIDGESetUserName), TULO_BIND(HBRIDGESetUserPassword),
    TULO_BIND(HBRIDGEGetUserAccessInfo), TULO_BIND(HBRIDGESetUserAccessInfo),
    TULO_BIND(HBRIDGEGetSerialConfigurationParameter), TULO_BIND(HBRIDGESetSerialConfigurationParameter),
    TULO_BIND(HBRIDGEGetLANConfigurationParameter), TULO_BIND(HBRIDGESetLANConfigurationParameter),
    TULO_BIND(HBRIDGEGetPEFCapabilities), TULO_BIND(HBRIDGEGetPEFConfiguration),
    TULO_BIND(HBRIDGESetPEFConfiguration), TULO_BIND(HBRIDGEGetSOLConfigurationParameter),
    TULO_BIND(HBRIDGESetSOLConfigurationParameter), TULO_BIND(HBRIDGEGetOEMSOLConfigurationParameter),
    TULO_BIND(HBRIDGESetOEMSOLConfigurationParameter), TULO_BIND(HBRIDGEResetToDefaultConfig),
    TULO_BIND(HBRIDGEIFreeGeneric), TULO_BIND(HBRIDGEClearSEL),
    TULO_BIND(HBRIDGESetSELTime), TULO_BIND(HBRIDGEGetNumSELEntries),
    TULO_BIND(HBRIDGECommand), TULO_BIND(HBRIDGECommandRetry),
};
#undef TULO_BIND

static_assert(sizeof(kBindings) / sizeof(kBindings[0]) == 54, "54 entry points are bound");

}  // namespace

uint32_t loadTulo(TuloTable* tulo) {
    if (!tulo) return 4;
    std::memset(tulo, 0, sizeof *tulo);
    tulo->handle = dlopen(kTuloLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!tulo->handle) return 3;
    for (const Binding& b : kBindings) {
        dlerror();
        void* symbol = dlsym(tulo->handle, b.name);
        if (dlerror() != nullptr) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: loadTulo: Failed to load symbol: %s\n",
                            TRACE_FILE, __LINE__, b.name);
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
    tulo->handle = nullptr;
}

// ---- Trace lines of a call --------------------------------------------------------

void TuloTraceRequest(TraceSite site, const char* entry,
                      std::initializer_list<std::pair<const char*, unsigned>> params) {
    if (!TuloTraceOn(TRACE_LEVEL_DEBUG)) return;
    std::string body = std::string(entry) + ":\n";
    char line[96];
    for (const auto& [name, value] : params) {
        std::snprintf(line, sizeof line, "%s: 0x%02X\n", name, value);
        body += line;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n%s\n", site.file, site.line, body.c_str());
}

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
