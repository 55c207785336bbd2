// Raw requests, controller readiness and the controller-type queries.
#include "kivext.h"

#include <algorithm>
#include <cstring>

#include "oslib.h"
#include "output.h"
#include "tracelog.h"

// Written by getKivStatus after a successful sensor reading; a later failed reading leaves the
// earlier code in place.
uint16_t kivTypeCode = 0;
uint32_t g_IpmiKivRSSA = 0x26;

KivExtClock g_KivExtClock{OSGetTickCount, OSSleep};

KivExtDeadline::KivExtDeadline(uint32_t limitMs) : start_(g_KivExtClock.now()), limit_(limitMs) {}

// Elapsed time is an unsigned difference, so it stays right when the millisecond counter wraps: a
// start of 0xFFFFFF00 and a present time of 0x100 give 512 ms.
bool KivExtDeadline::Pause(uint32_t ms) {
    uint32_t spent = g_KivExtClock.now() - start_;
    if (spent < limit_) {
        // With a limit of 600000 ms and 599500 spent, a requested pause of 1000 is cut to 500.
        g_KivExtClock.pause(std::min(ms, limit_ - spent));
        // The clock is read again because the pause itself may use up what was left; the caller
        // then gets false at once instead of sending one more request.
        spent = g_KivExtClock.now() - start_;
    }
    if (spent < limit_) return true;
    // The user is told once per deadline object; further calls still return false, but silently.
    if (!told_) {
        told_ = true;
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: no answer from the Kiv within %u ms\n", TRACE_FILE,
                        __LINE__, limit_);
        KorvexError("The KIV did not answer in time.");
    }
    return false;
}

namespace {

constexpr uint8_t kReadinessSensor = 0x70;
// The four KivReadyState bits together: 1 + 2 + 4 + 8.
constexpr uint32_t kReadyBits = 0x0F;

}  // namespace

// The bits are ORed into *state, so the caller must initialise it, as KivExtCheckReady does with
// 0.
extern "C" uint32_t getKivStatus(KivIpmi* t, uint32_t* state) {
    KivIpmiTraceBanner(TULO_SITE, "getKivStatus");
    KivIpmiPrivateData* priv = KivIpmiPriv(t);
    if (!t || !state || !priv || !priv->pTulo) return KivIpmiTraceFailure(TULO_SITE, "getKivStatus", KIVIPMI_INVALID_PARAMETER);
    const TuloTable* tulo = priv->pTulo;
    uint8_t slave = static_cast<uint8_t>(tulo->HBRIDGEGetBMCSlaveAddress());
    HBRIDGEStatus status = 0;
    uint8_t* reply = TuloFetch(
        tulo, &status, TULO_SITE, {"HBRIDGEGetSensorReading"},
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGEGetSensorReading",
                             {{"slaveAddress", slave}, {"channel", 0}, {"sensorNumber", kReadinessSensor}});
        },
        [&](HBRIDGEStatus* s) {
            return tulo->HBRIDGEGetSensorReading(slave, 0, kReadinessSensor, s, HBRIDGE_CALL_TIMEOUT);
        });
    uint32_t result = KIVIPMI_SUCCESS;
    // The status is judged before the buffer, so a reply that comes with a non-zero status is not
    // read and the globals keep their values.
    if (status != 0) {
        TuloTraceCompletion(TULO_SITE, "HBRIDGEGetSensorReading", status);
        result = KIVIPMI_COMMAND_FAILED;
    } else if (!reply) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \nHBRIDGEGetSensorReading failed to return any data\n\n",
                        TRACE_FILE, __LINE__);
        result = KIVIPMI_COMMAND_FAILED;
    } else {
        TraceHexDump(TRACE_LEVEL_DEBUG, "Returned data:\n", reply, HBRIDGE_SENSOR_READING_LEN);
        kivTypeCode = reply[2];
        g_IpmiKivRSSA = 0x20;
    }
    // All three outcomes meet here, after the type byte has been copied out of the reply.
    TuloFree(tulo, reply);
    *state |= kReadyBits;
    if (result != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, "getKivStatus", result);
    return KIVIPMI_SUCCESS;
}

// Gives 0 for other codes and also before the first successful readiness check.
extern "C" uint32_t getKivType(void) { return kivTypeCode == 0x81 ? 1 : 0; }

// Tells apart codes that getKivType lumps together: 0x8F gives 2 here but 0 there.
extern "C" uint32_t getSpecificKivType(void) {
    switch (kivTypeCode) {
        case 0x81: return 1;
        case 0x8F: return 2;
        case 0x07: return 3;
        case 0x01: return 4;
        default: return 0;
    }
}

uint32_t KivExtCheckReady(KivIpmi* t) {
    uint32_t state = 0;
    uint32_t rc = getKivStatus(t, &state);
    // The return code must be tested first, since getKivStatus sets the ready bits on a failed
    // reading too.
    if (rc != KIVIPMI_SUCCESS) return rc;
    if (!(state & KIV_READY_EXTENSION)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: KIV is in NOT READY State\n", TRACE_FILE, __LINE__);
        return KIVIPMI_KIV_NOT_READY;
    }
    return KIVIPMI_SUCCESS;
}

// Arguments out of range yield the zeroed result, so answered() is false and nothing is sent or
// traced.
KivRawResult KivExtRawRequest(KivIpmiPrivateData* priv, uint8_t netfn, uint8_t command, const uint8_t* data,
                              uint8_t dataLength, uint8_t responseLength) {
    KivRawResult r{};
    if (!priv || !priv->pTulo || dataLength > kKivRequestDataMax || (dataLength && !data) ||
        responseLength < kKivReplyData || responseLength > HBRIDGE_COMMAND_DATA_LEN)
        return r;
    HBRIDGECommandBlock request{};
    request.requestType = HBRIDGE_REQUEST_TYPE_RAW;
    request.responderAddress = HBRIDGE_RESPONDER_BMC;
    // Network function and command count too: a file chunk of 7 header and 31 file bytes makes 38
    // data bytes and a request length of 40.
    request.requestLength = 2u + dataLength;
    request.responseLength = responseLength;
    request.data[0] = netfn;
    request.data[1] = command;
    if (dataLength) std::memcpy(request.data + 2, data, dataLength);
    r.delivered = priv->pTulo->HBRIDGECommand(&request, &r.response);
    // A response longer than asked for is as broken as none.
    if (r.delivered == 1 && r.response.responseLength > responseLength) r.delivered = 0;
    if (!r.answered()) {
        // Only the function, command and status fields are traced, because the data may carry
        // passwords or keys.
        TraceLogMessage(TRACE_LEVEL_DEBUG,
                        "DEBUG: %s [%d]: HBRIDGECommand netfn 0x%02X cmd 0x%02X failed: result %u, response "
                        "status 0x%X, driver status 0x%X\n",
                        TRACE_FILE, __LINE__, netfn, command, r.delivered, r.response.responseStatus,
                        r.response.driverStatus);
    } else if (r.response.responseLength < kKivReplyData) {
        r.delivered = 0;  // not even a completion code
    }
    return r;
}
