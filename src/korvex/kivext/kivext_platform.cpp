// Raw platform queries: boot flags, MAC addresses, the redundancy sensor and
// its policy, the LAN-on-motherboard ports and the NIC selection.
#include <algorithm>
#include <cstring>

#include "kivext.h"
#include "tracelog.h"

namespace {

// Wraps raw IPMI requests to the Kiv as C-callable operations that return a KIVIPMI status and
// pass their values through pointers. Each operation traces its entry, rejects null pointers,
// sends through KivExtRawRequest and copies reply bytes out only after the completion code and
// length were checked. A failed exchange goes through Fail, which logs the raw status words. The
// redundancy getters turn one particular completion code into the value 0x80, so an absent feature
// counts as success. Only the LOM and NIC queries run the readiness check before sending. No state
// is kept between calls.
constexpr uint8_t kGetBootOptions = 0x09, kSetBootOptions = 0x08;
constexpr uint8_t kBootFlagsParam = 5, kBootValidClearParam = 3;
constexpr uint8_t kGetSysInfo = 0x59, kSetSysInfo = 0x58;
constexpr uint8_t kMacListParam = 0xDA, kRedundancyParam = 0xFE;
constexpr uint8_t kGetSensorReading = 0x2D, kRedundancySensor = 0x74;
constexpr uint8_t kChassisMac = 0xC9, kLomStatus = 0xC1, kNicSelection = 0x25;
constexpr uint8_t kMacBlock = 16;
constexpr uint8_t kCcNotPresent = 0xCB, kCcParamNotSupported = 0x80;

KivIpmiPrivateData* Priv(KivIpmi* t) { return KivIpmiPriv(t); }

// The request answered with completion code 0 and reply data bytes 0 to n - 1.
bool Good(const KivRawResult& r, unsigned n) { return r.answered() && r.completion() == 0 && r.has(n); }

// The line number logged here is this function's own, so name is what tells the operations apart
// in the trace. The completion code is read only from an answered request; otherwise 0 is logged,
// and the result and status words show the cause.
uint32_t Fail(const char* name, const KivRawResult& r) {
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: %s: result %u, response status 0x%X, driver status 0x%X, completion code "
                    "0x%02X\n",
                    TRACE_FILE, __LINE__, name, r.delivered, r.response.responseStatus, r.response.driverStatus,
                    r.answered() ? r.completion() : 0);
    return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_COMMAND_FAILED);
}

// The Get System Info Parameters request of parameter 0xFE (policy and
// capability of the redundancy sensor).
KivRawResult ReadRedundancyParam(KivIpmi* t) {
    // Capability and policy come back in the same reply, so both getters share this request and
    // differ only in the byte they read.
    const uint8_t req[] = {0, kRedundancyParam, 0, 0};
    return KivExtRawRequest(Priv(t), KIV_NETFN_APP, kGetSysInfo, req, sizeof req, 9);
}

}  // namespace

extern "C" {

uint32_t getBootFlags(KivIpmi* t, uint8_t* flags5) {
    const char* name = "getBootFlags";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !flags5) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    const uint8_t req[] = {kBootFlagsParam, 0, 0};
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_CHASSIS, kGetBootOptions, req, sizeof req, 10);
    // The parameter version and parameter number precede the five flag bytes, so 2 + 5 = 7 reply
    // bytes must be present before the copy from offset 2.
    if (!Good(r, 7)) return Fail(name, r);
    std::memcpy(flags5, r.reply() + 2, 5);
    return KIVIPMI_SUCCESS;
}

uint32_t setBootFlags(KivIpmi* t, const uint8_t* flags5) {
    const char* name = "setBootFlags";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !flags5) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // The parameter number takes byte 0 and the flags bytes 1 to 5, so the five bytes from
    // getBootFlags can be changed and handed back in the same layout.
    uint8_t req[6] = {kBootFlagsParam};
    std::memcpy(req + 1, flags5, 5);
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_CHASSIS, kSetBootOptions, req, sizeof req, 3);
    return Good(r, 0) ? KIVIPMI_SUCCESS : Fail(name, r);
}

uint32_t setBootFlagsClearOverride(KivIpmi* t, uint8_t value) {
    const char* name = "setBootFlagsClearOverride";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    const uint8_t req[] = {kBootValidClearParam, value};
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_CHASSIS, kSetBootOptions, req, sizeof req, 3);
    return Good(r, 0) ? KIVIPMI_SUCCESS : Fail(name, r);
}

uint32_t getChassisAssignedMACAddress(KivIpmi* t, uint8_t* mac6) {
    const char* name = "getChassisAssignedMACAddress";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !mac6) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    const uint8_t req[] = {1};
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_OEM, kChassisMac, req, sizeof req, 35);
    // The address lies in reply bytes 2 to 7, hence the demand for 8 bytes; mac6 keeps its old
    // content on failure.
    if (!Good(r, 8)) return Fail(name, r);
    std::memcpy(mac6, r.reply() + 2, 6);
    return KIVIPMI_SUCCESS;
}

uint32_t getMacAddress(KivIpmi* t, uint8_t* count, uint8_t* list, uint32_t listSize) {
    const char* name = "getMacAddress";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !count || !list) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // Bytes 4 and 5 are the offset and length of the part wanted. With both at 0 the first request
    // only fetches the size of the list, found in reply byte 1; the loop then reuses the array
    // with real values.
    uint8_t req[] = {0, kMacListParam, 0, 0, 0, 0};
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_APP, kGetSysInfo, req, sizeof req, 5);
    if (!Good(r, 2)) return Fail(name, r);
    const uint32_t bytes = r.reply()[1];
    // Rounds up to whole blocks: 20 bytes give (20 + 15) / 16 = 2 blocks. A size of 0 gives no
    // blocks, and the call succeeds with a count of 0.
    const uint32_t blocks = (bytes + kMacBlock - 1) / kMacBlock;
    // The rounded size is tested because each copy below writes a full 16 bytes: a 20-byte list
    // needs a listSize of at least 32. On this error neither count nor list has been written. The
    // count handed back is in bytes, not addresses.
    if (blocks * kMacBlock > listSize) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_BUFFER_TOO_SMALL);
    *count = static_cast<uint8_t>(bytes);
    for (uint32_t b = 0; b < blocks; ++b) {
        // For 20 bytes the loop asks for offset 0, length 16, then offset 16, length 4. The size
        // byte is at most 255, so the last offset is at most 240 and fits in one byte.
        req[4] = static_cast<uint8_t>(b * kMacBlock);
        req[5] = static_cast<uint8_t>(std::min<uint32_t>(kMacBlock, bytes - b * kMacBlock));
        r = KivExtRawRequest(Priv(t), KIV_NETFN_APP, kGetSysInfo, req, sizeof req, 32);
        // Reply byte 0 precedes the block and is skipped. A failure here leaves count set and
        // earlier blocks in list, so both are valid only on success.
        if (!Good(r, 1 + kMacBlock)) return Fail(name, r);
        std::memcpy(list + b * kMacBlock, r.reply() + 1, kMacBlock);
    }
    return KIVIPMI_SUCCESS;
}

uint32_t getKivSensorRedundancyStatus(KivIpmi* t, uint32_t, uint8_t* state) {
    const char* name = "getKivSensorRedundancyStatus";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !state) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    *state = 0;
    const uint8_t req[] = {kRedundancySensor};
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_SENSOR, kGetSensorReading, req, sizeof req, 8);
    // Only the delivery is tested here; the completion code is judged below, because 0xCB is a
    // result to report and not a failure.
    if (!r.answered()) return Fail(name, r);
    // The Kiv reports a sensor it does not have in the completion code; any
    // other refusal, or a reply without the state byte, is no reading at all.
    if (r.completion() == kCcNotPresent) *state = 0x80;
    else if (r.completion() != 0 || !r.has(3)) return Fail(name, r);
    else if (r.reply()[1] == 0xE0) *state = 0xE0;
    else *state = r.reply()[2];
    return KIVIPMI_SUCCESS;
}

uint32_t getKivSensorRedundancyCap(KivIpmi* t, uint32_t, uint8_t* capabilities) {
    const char* name = "getKivSensorRedundancyCap";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !capabilities) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    *capabilities = 0;
    KivRawResult r = ReadRedundancyParam(t);
    if (!r.answered()) return Fail(name, r);
    // The mask keeps a real capability within 0 to 0x0F, so it cannot be confused with the 0x80
    // that stands for an unsupported parameter. A byte of 0x35 gives 0x05.
    if (r.completion() == 0 && r.has(3)) *capabilities = r.reply()[2] & 0x0F;
    else if (r.completion() == kCcParamNotSupported) *capabilities = 0x80;
    else return Fail(name, r);  // refused or short: not a capability of 0
    return KIVIPMI_SUCCESS;
}

uint32_t getKivSensorRedundancyPolicy(KivIpmi* t, uint32_t, uint8_t* policy) {
    const char* name = "getKivSensorRedundancyPolicy";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !policy) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    KivRawResult r = ReadRedundancyParam(t);
    if (!r.answered()) return Fail(name, r);
    // The policy sits two bytes after the capability, so five reply bytes are needed. *policy is
    // not zeroed beforehand and keeps the caller's value on failure.
    if (r.completion() == 0 && r.has(5)) *policy = r.reply()[4] & 0x0F;
    else if (r.completion() == kCcParamNotSupported) *policy = 0x80;
    else return Fail(name, r);  // refused or short: the policy is unknown, not "none"
    return KIVIPMI_SUCCESS;
}

uint32_t setKivSensorRedundancyPolicy(KivIpmi* t, uint32_t, uint8_t policy) {
    const char* name = "setKivSensorRedundancyPolicy";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // The policy goes out in data byte 2 but is read back from reply byte 4, so the two layouts
    // must be kept apart. It is sent unmasked.
    const uint8_t req[] = {kRedundancyParam, 0, policy, 0, 0, 0};
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_APP, kSetSysInfo, req, sizeof req, 3);
    // Only completion code 0 means the policy was stored.
    return Good(r, 0) ? KIVIPMI_SUCCESS : Fail(name, r);
}

uint32_t getLOMStatus(KivIpmi* t, uint8_t* selectorAndAnswer) {
    const char* name = "getLOMStatus";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !selectorAndAnswer) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    // The pointer serves both ways: the selector is saved before the answer overwrites it, since
    // it also decides which reply byte is the answer. A caller who repeats the query must set the
    // selector again after a success.
    const uint8_t selector = *selectorAndAnswer;
    const uint8_t req[] = {selector, 0, 0};
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_OEM, kLomStatus, req, sizeof req, 6);
    if (!Good(r, 2)) return Fail(name, r);
    *selectorAndAnswer = selector == 0 ? r.reply()[0] : r.reply()[1];
    return KIVIPMI_SUCCESS;
}

uint32_t getNicSelection(KivIpmi* t, uint8_t* selection) {
    const char* name = "getNicSelection";
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !selection) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    KivRawResult r = KivExtRawRequest(Priv(t), KIV_NETFN_OEM, kNicSelection, nullptr, 0, 5);
    if (!Good(r, 1)) return Fail(name, r);
    *selection = r.reply()[0];
    return KIVIPMI_SUCCESS;
}

}  // extern "C"
