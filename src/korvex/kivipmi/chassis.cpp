// Get Device ID, Get Watchdog Timer, Get Chassis Status and Chassis Control.
#include "chassis.h"

#include "ipmicall.h"

namespace {

// The mask leaves a valid code unchanged and drops higher bits without refusing the call: 0x13 is
// sent as 0x03.
constexpr uint8_t kChassisControlMask = 0x0F;   // control field, bits 3:0

// A fetch that takes only the leading 0, the status pointer and 320.
using PlainFetch = decltype(TuloTable::HBRIDGEGetWatchdogTimer) TuloTable::*;

// Runs the requests that need no address or channel. The entry text and the member pointer must
// name the same table entry, because the trace uses the text while the call goes through the
// pointer. The buffer has to hold `length` bytes.
uint32_t GetPlain(KivIpmi* t, const char* name, const char* entry, PlainFetch fetch, uint8_t* out, size_t length)
{
    return IpmiOperation(TULO_SITE, name, t, out != nullptr, [&](KivIpmiPrivateData* priv) {
        const TuloTable* tulo = priv->pTulo;
        return IpmiFetch(
            tulo, TULO_SITE, entry, [&] { TuloTraceRequest(TULO_SITE, entry, {}); },
            [&](HBRIDGEStatus* s) { return (tulo->*fetch)(0, s, HBRIDGE_CALL_TIMEOUT); }, out, length);
    });
}

}  // namespace

extern "C" {

// This request also takes a slave address and a channel, so its call does not fit PlainFetch and
// is written out here.
uint32_t getBmcInfo(KivIpmi* t, uint8_t* data15)
{
    return IpmiOperation(TULO_SITE, "getBmcInfo", t, data15 != nullptr, [&](KivIpmiPrivateData* priv) {
        const TuloTable* tulo = priv->pTulo;
        // Declared outside both lambdas because the tracing one fills it and the sending one reads
        // it; the trace step must therefore run before the send.
        uint8_t slave = 0;
        return IpmiFetch(
            tulo, TULO_SITE, "HBRIDGEGetDeviceID",
            [&] {
                // The slave address is asked afresh for every attempt.
                slave = static_cast<uint8_t>(tulo->HBRIDGEGetBMCSlaveAddress());
                TuloTraceRequest(TULO_SITE, "HBRIDGEGetDeviceID", {{"slaveAddress", slave}, {"channel", 0}});
            },
            [&](HBRIDGEStatus* s) { return tulo->HBRIDGEGetDeviceID(slave, 0, s, HBRIDGE_CALL_TIMEOUT); }, data15,
            HBRIDGE_DEVICE_ID_LEN);
    });
}

uint32_t getWatchdogTimer(KivIpmi* t, uint8_t* data8)
{
    return GetPlain(t, "getWatchdogTimer", "HBRIDGEGetWatchdogTimer", &TuloTable::HBRIDGEGetWatchdogTimer, data8,
                    HBRIDGE_WATCHDOG_LEN);
}

uint32_t getChassisStatus(KivIpmi* t, uint8_t* data4)
{
    return GetPlain(t, "getChassisStatus", "HBRIDGEGetChassisStatus", &TuloTable::HBRIDGEGetChassisStatus, data4,
                    HBRIDGE_CHASSIS_STATUS_LEN);
}

uint32_t executeChassisCtrl(KivIpmi* t, uint32_t control)
{
    // There is no caller pointer to test, hence the constant true.
    return IpmiOperation(TULO_SITE, "executeChassisCtrl", t, true, [&](KivIpmiPrivateData* priv) {
        const TuloTable* tulo = priv->pTulo;
        // Masked once up front, so the trace shows the same code that is sent.
        const uint8_t code = static_cast<uint8_t>(control) & kChassisControlMask;
        return IpmiSend(
            TULO_SITE, "HBRIDGEChassisControl",
            [&] { TuloTraceRequest(TULO_SITE, "HBRIDGEChassisControl", {{"chassisControl", code}}); },
            [&] { return tulo->HBRIDGEChassisControl(0, code, HBRIDGE_CALL_TIMEOUT); });
    });
}

}  // extern "C"
