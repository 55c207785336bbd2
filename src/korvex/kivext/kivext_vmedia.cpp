// Console redirection (token 0x0D), configuration disable (0x1D), console
// disable (0x1E), virtual media (0x0E) and the virtual-media share (0x27):
// each read through its cache and written with a field mask. The two reads
// of a disable group share its cache. The share record carries the share
// password: no trace of this file shows its bytes.
#include <cstring>

#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

using F = KivExtFieldDef;

#define KIVEXT_VM_CACHE(valid, member)                                                      \
    [](KivExtPrivateData& e, uint8_t) { return &e.vm.valid; },                              \
        [](KivExtPrivateData& e, uint8_t) { return reinterpret_cast<uint8_t*>(&e.vm.member); }

const KivExtGroupDef kCr{0x0D, 0, 0, sizeof(KivCrCfg), nullptr, 0, KIVEXT_VM_CACHE(crValid, cr)};
const KivExtGroupDef kLocalCfg{0x1D, 0, 0, sizeof(KivLocalCfgDisable), nullptr, 0,
                               KIVEXT_VM_CACHE(localCfgValid, localCfg)};
const KivExtGroupDef kConsole{0x1E, 0, 0, sizeof(KivConsoleDisable), nullptr, 0,
                              KIVEXT_VM_CACHE(consoleValid, console)};

// The last byte of token 0x0E is named by 0x1000; 0x800 names no field.
const F kVmFields[] = {{F::U8, 0},       {F::U8, 0},       {F::U8, 0},  {F::U16, 0},
                       {F::U8, 0},       {F::U16, 0},      {F::U8, 0},  {F::TEXT8, 256},
                       {F::TEXT8, 256},  {F::U8, 0},       {F::U8, 0},  {F::U8, 0, 0x1000}};
const KivExtGroupDef kVm{0x0E, 0, 0, sizeof(KivVmCfg), kVmFields, 12, KIVEXT_VM_CACHE(vmValid, vm)};

const F kShareFields[] = {{F::U8, 0}, {F::U8, 0}, {F::TEXT8, 255}, {F::TEXT8, 255}, {F::TEXT16, kKivShareNameMax}};
const KivExtGroupDef kShare{0x27, 0, 0, sizeof(KivVMediaSharingGroup), kShareFields, 5,
                            KIVEXT_VM_CACHE(shareValid, share)};
#undef KIVEXT_VM_CACHE

// A disable group's write: both payload bytes carry one byte of the
// caller's record (the Kiv takes the field the mask names).
uint32_t WriteBoth(KivIpmi* t, const char* name, const KivExtGroupDef& g, uint16_t mask, const uint8_t* record,
                   size_t byte) {
    if (!record) return KivExtGroupWrite(t, name, g, 0, mask, nullptr);
    const uint8_t payload[2] = {record[byte], record[byte]};
    return KivExtGroupWrite(t, name, g, 0, mask, payload);
}

void TraceCfgDisable(const char* name, uint16_t mask, const KivLocalCfgDisable* record) {
    if (record)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s: mask 0x%X, POST %u, local %u\n", TRACE_FILE, __LINE__,
                        name, mask, record->postConfigDisabled, record->localConfigDisabled);
}

uint32_t Decoded(const KivExtGroupDef& g, const uint8_t* wire, size_t n, void* record) {
    if (!record || (!wire && n)) return KIVIPMI_INVALID_PARAMETER;
    std::memset(record, 0, g.recordSize);
    if (KivExtGroupDecode(g, wire, n, static_cast<uint8_t*>(record))) return KIVIPMI_SUCCESS;
    std::memset(record, 0, g.recordSize);
    return KIVIPMI_INVALID_DATA_FORMAT;
}

}  // namespace

uint32_t KivExtDecodeVmCfg(const uint8_t* wire, size_t n, KivVmCfg* record) { return Decoded(kVm, wire, n, record); }
uint32_t KivExtDecodeVMediaSharing(const uint8_t* wire, size_t n, KivVMediaSharingGroup* record) {
    return Decoded(kShare, wire, n, record);
}

extern "C" {

uint32_t getKivCrCfg(KivIpmi* t, KivCrCfg* out) { return KivExtGroupRead(t, "getKivCrCfg", kCr, 0, out); }
uint32_t setKivCrCfg(KivIpmi* t, uint16_t mask, const KivCrCfg* record) {
    return KivExtGroupWrite(t, "setKivCrCfg", kCr, 0, mask, record);
}

uint32_t KivGetKivPostConfigDisable(KivIpmi* t, KivLocalCfgDisable* out) {
    return KivExtGroupRead(t, "KivGetKivPostConfigDisable", kLocalCfg, 0, out);
}
uint32_t KivSetKivPostConfigDisable(KivIpmi* t, uint16_t mask, const KivLocalCfgDisable* record) {
    TraceCfgDisable("KivSetKivPostConfigDisable", mask, record);
    return WriteBoth(t, "KivSetKivPostConfigDisable", kLocalCfg, mask, reinterpret_cast<const uint8_t*>(record), 0);
}
uint32_t KivGetKivLocalConfigDisable(KivIpmi* t, KivLocalCfgDisable* out) {
    uint32_t rc = KivExtGroupRead(t, "KivGetKivLocalConfigDisable", kLocalCfg, 0, out);
    if (rc == KIVIPMI_SUCCESS)
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: POST configuration disable %u, local configuration disable %u\n",
                        TRACE_FILE, __LINE__, out->postConfigDisabled, out->localConfigDisabled);
    return rc;
}
uint32_t KivSetKivLocalConfigDisable(KivIpmi* t, uint16_t mask, const KivLocalCfgDisable* record) {
    TraceCfgDisable("KivSetKivLocalConfigDisable", mask, record);
    return WriteBoth(t, "KivSetKivLocalConfigDisable", kLocalCfg, mask, reinterpret_cast<const uint8_t*>(record), 1);
}

uint32_t KivGetKivPostConsRedDisable(KivIpmi* t, KivConsoleDisable* out) {
    return KivExtGroupRead(t, "KivGetKivPostConsRedDisable", kConsole, 0, out);
}
uint32_t KivSetKivPostConsRedDisable(KivIpmi* t, uint16_t mask, const KivConsoleDisable* record) {
    return KivExtGroupWrite(t, "KivSetKivPostConsRedDisable", kConsole, 0, mask, record);
}
uint32_t KivGetKivLocalConsredDisable(KivIpmi* t, KivConsoleDisable* out) {
    return KivExtGroupRead(t, "KivGetKivLocalConsredDisable", kConsole, 0, out);
}
uint32_t KivSetKivLocalConsredDisable(KivIpmi* t, uint16_t mask, const KivConsoleDisable* record) {
    return KivExtGroupWrite(t, "KivSetKivLocalConsredDisable", kConsole, 0, mask, record);
}

uint32_t getKivVmCfg(KivIpmi* t, KivVmCfg* out) { return KivExtGroupRead(t, "getKivVmCfg", kVm, 0, out); }

// Every failure of this write answers 11, unless the mask names the byte
// of 0x10: then the status stands as it arose (17 for a 0x10CB refusal).
uint32_t setKivVmCfg(KivIpmi* t, uint16_t mask, const KivVmCfg* record) {
    uint32_t rc = KivExtGroupWrite(t, "setKivVmCfg", kVm, 0, mask, record);
    if (rc != KIVIPMI_SUCCESS && !(mask & kKivVmSettingMask)) rc = KIVIPMI_COMMAND_FAILED;
    return rc;
}

uint32_t getKivVMediaSharingGroup(KivIpmi* t, KivVMediaSharingGroup* out) {
    return KivExtGroupRead(t, "getKivVMediaSharingGroup", kShare, 0, out);
}
// A share name beyond 512 characters ends the write with 10 (the generic
// write's check of a masked text).
uint32_t setKivVMediaSharingGroup(KivIpmi* t, uint16_t mask, const KivVMediaSharingGroup* record) {
    return KivExtGroupWrite(t, "setKivVMediaSharingGroup", kShare, 0, mask, record);
}

}  // extern "C"
