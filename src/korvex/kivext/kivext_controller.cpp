// Controller records: information (read only), firmware update and TFTP
// settings, time zone, the POST result, the core dump, and the firmware
// update's progress and rollback request.
#include <cstring>

#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

using F = KivExtFieldDef;

// Reads and writes the Kiv's own records in two ways. Information, firmware update settings and
// time zone are described by group definitions, and the group engine does the transfer using the
// cache slots in the private data that the definitions point to. The POST result, core dump,
// update progress, rollback and init status go directly through the parameter calls and are not
// cached here, so each call asks the Kiv. Functions that must work while the Kiv is busy or
// resetting leave out the readiness check.
constexpr uint8_t kTokenInfo = 0x0F;
constexpr uint8_t kTokenFwUpdate = 0x10;
constexpr uint8_t kTokenLogs = 0x15;
constexpr uint8_t kTokenTimeZone = 0x19;
constexpr uint8_t kTokenInitStatus = 0x1A;
constexpr uint8_t kTokenPostResult = 0xF0;
constexpr uint8_t kTokenFwUpdateStatus = 0xF1;
constexpr uint8_t kCoredumpIndex = 2;
constexpr uint16_t kPostResultSize = 251;

// A length byte beyond its field or the bytes received fails the read (the
// engine's rule): nothing is written past a field.
const F kInfoFields[] = {{F::TEXT8, 32}, {F::TEXT8, 256}, {F::TEXT8, 10}, {F::TEXT8, 64}, {F::TEXT8, 10}};
// The field count 5 is written out by hand and has to change together with kInfoFields.
const KivExtGroupDef kInfo{kTokenInfo, 0, 0, sizeof(KivInfo), kInfoFields, 5,
                           [](KivExtPrivateData& e, uint8_t) { return &e.ctl.infoValid; },
                           [](KivExtPrivateData& e, uint8_t) { return reinterpret_cast<uint8_t*>(&e.ctl.info); }};

// Every field position travels whatever the mask; a clear text goes as a
// zero length byte.
const F kFwUpdateFields[] = {{F::TEXT8, 17}, {F::TEXT8, 32}, {F::U8, 0},     {F::U32, 0},
                             {F::TEXT8, 256}, {F::TEXT8, 32}, {F::TEXT8, 40}};
const KivExtGroupDef kFwUpdate{kTokenFwUpdate, 0, 0, sizeof(KivFwUpdate), kFwUpdateFields, 7,
                               [](KivExtPrivateData& e, uint8_t) { return &e.ctl.fwUpdateValid; },
                               [](KivExtPrivateData& e, uint8_t) {
                                   return reinterpret_cast<uint8_t*>(&e.ctl.fwUpdate);
                               }};

// There is no field table because the record holds no texts: it is always the same five bytes, a
// four-byte offset and one byte for daylight time.
const KivExtGroupDef kTimeZone{kTokenTimeZone, 0, 0, sizeof(KivTimeZoneGroup), nullptr, 0,
                               [](KivExtPrivateData& e, uint8_t) { return &e.ctl.timeZoneValid; },
                               [](KivExtPrivateData& e, uint8_t) {
                                   return reinterpret_cast<uint8_t*>(&e.ctl.timeZone);
                               }};

}  // namespace

extern "C" {

uint32_t getKivInfo(KivIpmi* t, KivInfo* out) { return KivExtGroupRead(t, "getKivInfo", kInfo, 0, out); }

uint32_t getKivFwUpdate(KivIpmi* t, KivFwUpdate* out) {
    return KivExtGroupRead(t, "getKivFwUpdate", kFwUpdate, 0, out);
}

uint32_t setKivFwUpdate(KivIpmi* t, uint16_t mask, const KivFwUpdate* record) {
    return KivExtGroupWrite(t, "setKivFwUpdate", kFwUpdate, 0, mask, record);
}

uint32_t getKivTimeZoneGroup(KivIpmi* t, KivTimeZoneGroup* out) {
    return KivExtGroupRead(t, "getKivTimeZoneGroup", kTimeZone, 0, out);
}

uint32_t setKivTimeZoneGroup(KivIpmi* t, uint16_t mask, const KivTimeZoneGroup* record) {
    return KivExtGroupWrite(t, "setKivTimeZoneGroup", kTimeZone, 0, mask, record);
}

uint32_t getKivPostResult(KivIpmi* t, uint8_t* buffer251) {
    const char* name = "getKivPostResult";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !buffer251) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    // The caller is not told how many bytes arrived, so the buffer is cleared first; after a short
    // reply the rest reads as zero and not as old content.
    std::memset(buffer251, 0, kPostResultSize);
    uint16_t delivered = 0;
    rc = getKivExtCfgParam(priv, kTokenPostResult, 0, kPostResultSize, &delivered, buffer251);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    return KIVIPMI_SUCCESS;
}

uint32_t getKivCoredump(KivIpmi* t, uint8_t* buffer) {
    const char* name = "getKivCoredump";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !buffer) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    uint16_t delivered = 0;
    // The text goes behind the two length bytes. With the full 65535 bytes the closing NUL lands
    // at index 65537, the last byte of the 65538 the caller must provide.
    rc = getKivExtCfgParam(priv, kTokenLogs, kCoredumpIndex, kKivLogTextMax, &delivered, buffer + 2);
    if (rc != KIVIPMI_SUCCESS) {
        // Leaves a valid empty text, length 0 and a NUL, so no stale length from an earlier call
        // remains in the buffer.
        buffer[0] = buffer[1] = buffer[2] = 0;
        return KivIpmiTraceFailure(TULO_SITE, name, rc);
    }
    buffer[0] = static_cast<uint8_t>(delivered);
    buffer[1] = static_cast<uint8_t>(delivered >> 8);
    buffer[2 + delivered] = 0;
    return KIVIPMI_SUCCESS;
}

// No readiness check: the progress is asked while the Kiv updates itself.
uint32_t getKivFwUpdateStatus(KivIpmi* t, KivFwUpdateStatus* out) {
    const char* name = "getKivFwUpdateStatus";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !out) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // The reply lands in a local buffer, so a failed read leaves *out as it was.
    uint8_t wire[sizeof(KivFwUpdateStatus)] = {};
    uint16_t delivered = 0;
    uint32_t rc = getKivExtCfgParam(priv, kTokenFwUpdateStatus, 0, sizeof wire, &delivered, wire);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    std::memcpy(out, wire, sizeof wire);
    return KIVIPMI_SUCCESS;
}

// Sent once, without readiness check: the Kiv may be resetting.
uint32_t getKivFwUpdateRollback(KivIpmi* t, const uint8_t* request) {
    const char* name = "getKivFwUpdateRollback";
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !request) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // Only the first byte of request is sent, unchanged, to the same token whose read gives the
    // progress.
    uint32_t rc = setKivExtCfgParam(priv, kTokenFwUpdateStatus, 0, 1, 1, 1, request);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Firmware rolled back successfully !!\n", TRACE_FILE, __LINE__);
    return KIVIPMI_SUCCESS;
}

// Unlike the functions above it prints no banner and no failure and does not check readiness; the
// caller gets the plain return code. *out changes only on success.
uint32_t getKivInitStatus(KivIpmi* t, uint32_t* out) {
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv || !out) return KIVIPMI_INVALID_PARAMETER;
    uint8_t byte = 0;
    uint16_t delivered = 0;
    uint32_t rc = getKivExtCfgParam(priv, kTokenInitStatus, 0, 1, &delivered, &byte);
    if (rc == KIVIPMI_SUCCESS) *out = byte;
    return rc;
}

}  // extern "C"
