// Controller actions: one action code written to token 0x14, once. A failed
// write is reported, never repeated (the action may have run).
#include "kivext_extcfg.h"
#include "tracelog.h"

namespace {

// Sends one-byte commands to the Kiv, from resets and firmware update steps to clearing logs and a
// test mail. Each exported function picks a code and a name for the trace and hands both to
// Action, which checks the interface, asks for readiness where wanted and writes the byte once.
// Nothing is read back, so success means only that the write itself returned success. Clearing the
// Kiv log also touches shared state, the cached copy of that log in the private data.
constexpr uint8_t kTokenActions = 0x14;

// The value itself is the byte sent, so changing a number changes the command. The list has no 13.
enum KivActionCode : uint8_t {
    KIV_ACTION_HARD_RESET = 1,
    KIV_ACTION_SOFT_RESET = 2,
    KIV_ACTION_GRACEFUL_RESET = 3,
    KIV_ACTION_RESET_CONFIG = 4,
    KIV_ACTION_CLEAR_KIVLOG = 5,
    KIV_ACTION_CLEAR_COREDUMP = 6,
    KIV_ACTION_FWUPDATE_PHASE1 = 7,
    KIV_ACTION_FWUPDATE_PHASE2 = 8,
    KIV_ACTION_TEST_EMAIL = 9,
    KIV_ACTION_GENERATE_CSR = 10,
    KIV_ACTION_CLEAR_ASR_SCREEN = 11,
    KIV_ACTION_VM_DISCONNECT = 12,
    KIV_ACTION_TFTP_FWUPDATE = 14,
    KIV_ACTION_RESET_VMKEY_SIZE = 15,
};

constexpr uint8_t kMaxEmailAlert = 4;

// A failed step returns its code at once, so no action is written when the interface, readiness or
// cache step fails.
uint32_t Action(KivIpmi* t, const char* name, KivActionCode code, bool checkReady, uint8_t index = 0) {
    KivIpmiTraceBanner(TULO_SITE, name);
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !priv) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    if (checkReady) {
        uint32_t rc = KivExtCheckReady(t);
        if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    }
    if (code == KIV_ACTION_CLEAR_KIVLOG) {
        // Dropped first, so that the next reading fetches the log again
        // whether or not the Kiv takes the action.
        uint32_t rc = clearLogCache(priv, KIV_LOG_KIVLOG);
        if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    }
    const uint8_t data = code;
    // The payload is one byte under mask 1. The index stays 0 except for the test mail, where it
    // carries the alert number.
    uint32_t rc = setKivExtCfgParam(priv, kTokenActions, index, 1, 1, 1, &data);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    return KIVIPMI_SUCCESS;
}

}  // namespace

extern "C" {

uint32_t kivHardReset(KivIpmi* t) { return Action(t, "kivHardReset", KIV_ACTION_HARD_RESET, true); }
uint32_t kivSoftReset(KivIpmi* t) { return Action(t, "kivSoftReset", KIV_ACTION_SOFT_RESET, true); }
uint32_t kivGracefulReset(KivIpmi* t) { return Action(t, "kivGracefulReset", KIV_ACTION_GRACEFUL_RESET, true); }
uint32_t kivResetCfgToDefault(KivIpmi* t) {
    return Action(t, "kivResetCfgToDefault", KIV_ACTION_RESET_CONFIG, true);
}
uint32_t kivClearKivlog(KivIpmi* t) { return Action(t, "kivClearKivlog", KIV_ACTION_CLEAR_KIVLOG, true); }
uint32_t kivClearCoredump(KivIpmi* t) { return Action(t, "kivClearCoredump", KIV_ACTION_CLEAR_COREDUMP, true); }
uint32_t kivStartFwupdatePhase1(KivIpmi* t) {
    return Action(t, "kivStartFwupdatePhase1", KIV_ACTION_FWUPDATE_PHASE1, true);
}
// Phase 2 skips the readiness check that phase 1 makes, so a Kiv that is not ready does not stop
// the write here.
uint32_t kivStartFwUpdatePhase2(KivIpmi* t) {
    return Action(t, "kivStartFwUpdatePhase2", KIV_ACTION_FWUPDATE_PHASE2, false);
}
uint32_t kivTestEmailAlert(KivIpmi* t, uint8_t alert) {
    const char* name = "kivTestEmailAlert";
    if (alert < 1 || alert > kMaxEmailAlert) {
        // Action prints the banner for accepted calls; it is not reached here, so the refusal
        // prints its own.
        KivIpmiTraceBanner(TULO_SITE, name);
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    }
    return Action(t, name, KIV_ACTION_TEST_EMAIL, true, alert);
}
uint32_t kivGenerateCsr(KivIpmi* t) { return Action(t, "kivGenerateCsr", KIV_ACTION_GENERATE_CSR, true); }
uint32_t kivClrAsrScreen(KivIpmi* t) { return Action(t, "kivClrAsrScreen", KIV_ACTION_CLEAR_ASR_SCREEN, true); }
uint32_t kivVmDisconnect(KivIpmi* t) { return Action(t, "kivVmDisconnect", KIV_ACTION_VM_DISCONNECT, true); }
uint32_t kivStartTftpFwUpdate(KivIpmi* t) {
    return Action(t, "kivStartTftpFwUpdate", KIV_ACTION_TFTP_FWUPDATE, true);
}
uint32_t kivResetVmkeySize(KivIpmi* t) {
    return Action(t, "kivResetVmkeySize", KIV_ACTION_RESET_VMKEY_SIZE, false);
}

}  // extern "C"
