// The power requests: history, group, cap and supplies. Nothing is cached;
// every call sends its own requests. Read-only requests may go to the next
// instance (the scans) or be tried again (the headroom, 8 tries); the cap,
// its switch and the clears act, so each goes out once to an instance.
#include "kivext_power.h"

#include <array>
#include <cstring>

#include "kivext.h"
#include "tracelog.h"

namespace {

// Reads and sets power data by pairing a constant request with a constant field that tells where
// the value lies in the reply. Begin checks the arguments and readiness, Ask sends one request and
// judges the reply, and Store decodes the field into the caller's variable. ReadOnce,
// ReadHeadroom, Scan and SupplyField combine these steps with different rules for trying again,
// and most exported getters only choose a helper, a request and a field. Ask must be given
// Need(field), because Store relies on that length check. Outputs are written only on success, so
// after a failure the caller's variable is unchanged.
constexpr uint8_t kGetSysInfo = 0x59, kSetSysInfo = 0x58;
constexpr uint8_t kCapParam = 0xEA, kAveragesParam = 0xEB, kMaximaParam = 0xEC, kMinimaParam = 0xED;
constexpr uint8_t kCapSwitch = 0xBA, kHeadroom = 0xBB, kTotals = 0x9C, kClearTotals = 0x9D;
constexpr uint8_t kReading = 0xB3, kPsuInfo = 0xB0, kChassisStatus = 0x01;
constexpr uint8_t kInstanceTag = 0x0A;

// One request of the family; `instance` says where the instance number goes
// (data byte 1) when the request is sent per instance.
struct PowerRequest {
    uint8_t netfn;
    uint8_t command;
    // Thirteen bytes is the longest request here, the setting of the cap. Bytes left out of an
    // initializer are 0, and dataLength tells how many of them belong to the request.
    std::array<uint8_t, 13> data;
    uint8_t dataLength;
    uint8_t responseLength;
};

// The averages, maxima and minima requests differ in their parameter number and reply length only.
// Maxima and minima share one reply layout, so one set of fields serves both.
constexpr PowerRequest kAverages{KIV_NETFN_APP, kGetSysInfo, {0, kAveragesParam, 0, 0}, 4, 16};
constexpr PowerRequest kMaxima{KIV_NETFN_APP, kGetSysInfo, {0, kMaximaParam, 0, 0}, 4, 28};
constexpr PowerRequest kMinima{KIV_NETFN_APP, kGetSysInfo, {0, kMinimaParam, 0, 0}, 4, 28};
constexpr PowerRequest kHeadroomRequest{KIV_NETFN_OEM, kHeadroom, {}, 0, 8};
// Data byte 0 tells a query (1) from a switch (0). enableKivPowerGroupCap sends the same command
// with 0 there, so changing this 1 would turn the read into a write.
constexpr PowerRequest kCapQuery{KIV_NETFN_OEM, kCapSwitch, {0x01, 0xFF}, 2, 4};
constexpr PowerRequest kGetCap{KIV_NETFN_APP, kGetSysInfo, {0, kCapParam, 0, 0}, 4, 16};
// The 0 in data byte 1 of this and the next two requests is a placeholder that Ask overwrites, so
// they must be sent with an instance number and not with -1.
constexpr PowerRequest kTotalsRequest{KIV_NETFN_OEM, kTotals, {kInstanceTag, 0}, 2, 29};
constexpr PowerRequest kReadingRequest{KIV_NETFN_OEM, kReading, {kInstanceTag, 0}, 2, 11};
constexpr PowerRequest kPsuRequest{KIV_NETFN_OEM, kPsuInfo, {kInstanceTag, 0}, 2, 28};
constexpr PowerRequest kChassisRequest{KIV_NETFN_CHASSIS, kChassisStatus, {}, 0, 8};

// Fields. The System Info parameters start with their revision byte, so a
// parameter byte p is reply data byte p + 1.
constexpr uint8_t P(uint8_t parameterByte) { return static_cast<uint8_t>(parameterByte + 1); }

// Shared by the chassis status and the cap query: in both, bit 0 of the first reply byte is the on
// state, and the other bits must not leak into the result.
constexpr KivPowerField kOn{0, 1, true};
// With the revision byte counted in, the cap lies in reply bytes 1 and 2, the maximum in 4 and 5
// and the minimum in 6 and 7.
constexpr KivPowerField kCap{P(0), 2}, kCapMax{P(3), 2}, kCapMin{P(5), 2};
constexpr KivPowerField kAvgMinute{P(0), 2}, kAvgHour{P(2), 2}, kAvgDay{P(4), 2}, kAvgWeek{P(6), 2};
constexpr KivPowerField kHourPower{P(2), 2}, kDayPower{P(4), 2}, kWeekPower{P(6), 2};
// The furthest field is the week time: P(20) = 21 with width 4 covers reply bytes 21 to 24, so 25
// bytes must be present.
constexpr KivPowerField kHourTime{P(12), 4}, kDayTime{P(16), 4}, kWeekTime{P(20), 4};
constexpr KivPowerField kInstHeadroom{0, 2}, kPeakHeadroom{2, 2};
// The OEM replies carry no revision byte, so these offsets and those below are used directly,
// without P.
constexpr KivPowerField kCumulStart{0, 4}, kCumulValue{4, 4}, kPeakAmpTime{12, 4}, kPeakAmpValue{16, 2},
    kPeakTime{18, 4}, kPeakPower{22, 2};
constexpr KivPowerField kPresentWatts{0, 2}, kPresentAmps{2, 2};
constexpr KivPowerField kPsuMaxIn{0, 2}, kPsuCurrent{2, 2}, kPsuType{18, 1}, kPsuMaxOut{19, 2},
    kPsuStatus{21, 1};
constexpr uint8_t kPsuVersionOffset = 10, kPsuVersionLength = 8;

// Entry trace, the interface and the readiness check: 0 or the status to
// return (already traced).
uint32_t Begin(KivIpmi* t, const char* name, const void* value) {
    // The pointers are tested before the readiness check, which needs a valid interface. The value
    // pointer is only compared with null, never read, so inputs and outputs of any type can be
    // passed.
    KivIpmiTraceBanner(TULO_SITE, name);
    if (!t || !value) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    uint32_t rc = KivExtCheckReady(t);
    return rc == KIVIPMI_SUCCESS ? rc : KivIpmiTraceFailure(TULO_SITE, name, rc);
}

// Sends the request once (to `instance` when it is sent per instance). It
// succeeded when the library delivered it, both status words are 0, the
// completion code is 0 and the reply holds the `need` bytes read from it.
bool Ask(KivIpmi* t, const char* name, PowerRequest request, int instance, unsigned need,
         KivRawResult* result) {
    // The request is taken by value, so this changes a copy and the shared constants stay as they
    // are. A negative instance means the request has no instance byte and goes out untouched.
    if (instance >= 0) request.data[1] = static_cast<uint8_t>(instance);
    *result = KivExtRawRequest(KivIpmiPriv(t), request.netfn, request.command, request.data.data(),
                               request.dataLength, request.responseLength);
    const KivRawResult& r = *result;
    // The order matters: the completion code is looked at only once the request was answered. A
    // reply that is merely too short counts as a failure as well, so a scan or retry goes on after
    // it.
    if (r.answered() && r.completion() == 0 && r.has(need)) {
        TraceHexDump(TRACE_LEVEL_DEBUG, "Returned Data = \n", r.response.data, r.response.responseLength);
        return true;
    }
    // The completion code is printed as 0 when the response is too short to contain one; the
    // logged response length tells this apart from a real 0.
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: %s: result %u, response status 0x%X, driver status 0x%X, completion code "
                    "0x%02X, response length %u, instance %d\n",
                    TRACE_FILE, __LINE__, name, r.delivered, r.response.responseStatus, r.response.driverStatus,
                    r.answered() && r.response.responseLength >= kKivReplyData ? r.completion() : 0,
                    r.response.responseLength, instance);
    return false;
}

// The number of reply bytes up to the end of the field: the peak power at offset 22 with width 2
// needs 24.
unsigned Need(KivPowerField f) { return unsigned{f.offset} + f.width; }

template <class T>
uint32_t Store(const KivRawResult& r, KivPowerField field, T* out) {
    uint32_t v = 0;
    // The result of KivPowerPick is not tested because Ask has already confirmed Need(field)
    // bytes. Without that check a short reply would be stored as 0 and returned as success.
    KivPowerPick(r.reply(), r.response.responseLength - kKivReplyData, field, &v);
    *out = static_cast<T>(v);
    return KIVIPMI_SUCCESS;
}

uint32_t Failed(const char* name) { return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_COMMAND_FAILED); }

// One request, one try.
template <class T>
uint32_t ReadOnce(KivIpmi* t, const char* name, const PowerRequest& request, KivPowerField field, T* out) {
    uint32_t rc = Begin(t, name, out);
    if (rc != KIVIPMI_SUCCESS) return rc;
    KivRawResult r;
    // The -1 marks a request without an instance. Any failure ends the operation at once; there is
    // no second try.
    if (!Ask(t, name, request, -1, Need(field), &r)) return Failed(name);
    return Store(r, field, out);
}

// The headroom: up to 8 tries back to back, the same request each time.
uint32_t ReadHeadroom(KivIpmi* t, const char* name, KivPowerField field, uint16_t* out) {
    uint32_t rc = Begin(t, name, out);
    if (rc != KIVIPMI_SUCCESS) return rc;
    KivRawResult r;
    // Any kind of failed try is repeated, a refusal by completion code included, and there is no
    // pause between tries. The first good reply ends the loop.
    for (int attempt = 1; attempt <= kKivPowerHeadroomTries; ++attempt) {
        if (Ask(t, name, kHeadroomRequest, -1, Need(field), &r)) return Store(r, field, out);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s: try %d of %d failed\n", TRACE_FILE, __LINE__, name,
                        attempt, kKivPowerHeadroomTries);
    }
    return Failed(name);
}

// A read-only request sent to instance first, first + 1, ... 8 until one
// answers; none answering fails.
template <class T>
uint32_t Scan(KivIpmi* t, const char* name, const PowerRequest& request, int first, KivPowerField field,
              T* out) {
    uint32_t rc = Begin(t, name, out);
    if (rc != KIVIPMI_SUCCESS) return rc;
    KivRawResult r;
    // The result belongs to the lowest-numbered instance that gives a usable reply; values are not
    // added up. If instance 1 refuses and instance 2 answers 750, the result is 750 and instance 3
    // is not asked.
    for (int instance = first; instance <= kKivPowerLastInstance; ++instance)
        if (Ask(t, name, request, instance, Need(field), &r)) return Store(r, field, out);
    return Failed(name);
}

// The clear of one kind: only the byte 1 sends it, to instance 1, 2, ...
// until one takes it. Each instance is asked once.
uint32_t Clear(KivIpmi* t, const char* name, uint8_t kind, const uint8_t* clear) {
    uint32_t rc = Begin(t, name, clear);
    if (rc != KIVIPMI_SUCCESS) return rc;
    // Any other value is a successful no-op, yet a null pointer or a failed readiness check has
    // already been reported by then.
    if (*clear != 1) return KIVIPMI_SUCCESS;
    // Ask fills in the instance at data byte 1, so the kind has to stay at byte 2. No reply data
    // is needed, only completion code 0.
    const PowerRequest request{KIV_NETFN_OEM, kClearTotals, {kInstanceTag, 0, kind}, 3, 4};
    KivRawResult r;
    for (int instance = 1; instance <= kKivPowerLastInstance; ++instance)
        if (Ask(t, name, request, instance, 0, &r)) return KIVIPMI_SUCCESS;
    return Failed(name);
}

// The power-supply information record of one supply, one try.
uint32_t ReadSupply(KivIpmi* t, const char* name, uint8_t supply, unsigned need, KivRawResult* r,
                    const void* out) {
    uint32_t rc = Begin(t, name, out);
    if (rc != KIVIPMI_SUCCESS) return rc;
    // The supply number takes the place of the instance, and only that supply is asked: a refusal
    // is an error here, where Scan would move on to the next one. The out pointer serves only for
    // the null test in Begin.
    if (!Ask(t, name, kPsuRequest, supply, need, r)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: \n IPMI Command Failure....\n\n", TRACE_FILE,
                        __LINE__);
        return Failed(name);
    }
    return KIVIPMI_SUCCESS;
}

template <class T>
uint32_t SupplyField(KivIpmi* t, const char* name, uint8_t supply, KivPowerField field, T* out) {
    KivRawResult r;
    uint32_t rc = ReadSupply(t, name, supply, Need(field), &r, out);
    return rc == KIVIPMI_SUCCESS ? Store(r, field, out) : rc;
}

}  // namespace

bool KivPowerPick(const uint8_t* reply, size_t n, KivPowerField field, uint32_t* value) {
    // A field may end exactly at the end of the reply: offset 22 with width 2 passes for n = 24
    // and fails for n = 23. Widths above 4 would not fit the 32-bit result.
    if (!reply || !value || field.width == 0 || field.width > 4 || size_t{field.offset} + field.width > n)
        return false;
    uint32_t v = 0;
    // The lowest byte comes first: 0x2C, 0x01 gives 0x2C + 0x01 * 256 = 300. The widening before
    // the shift keeps a top byte of 0x80 or more from overflowing a signed int.
    for (unsigned i = 0; i < field.width; ++i) v |= uint32_t{reply[field.offset + i]} << (8 * i);
    *value = field.bit0 ? (v & 1u) : v;
    return true;
}

extern "C" {

// ---- Power group ------------------------------------------------------------------

uint32_t getKivPowerGroupStatus(KivIpmi* t, uint8_t* on) {
    return ReadOnce(t, "getKivPowerGroupStatus", kChassisRequest, kOn, on);
}

uint32_t getKivPowerGroupAvailable(KivIpmi* t, uint16_t* watts) {
    const char* name = "getKivPowerGroupAvailable";
    // This is the maximum input power of the first supply from 1 to 8 that answers, not a total
    // over the supplies.
    return Scan(t, name, kPsuRequest, 1, kPsuMaxIn, watts);
}

uint32_t getKivPowerGroupConsumption(KivIpmi* t, uint16_t* watts) {
    // The present reading starts at instance 0, unlike the totals and supplies, which start at 1.
    return Scan(t, "getKivPowerGroupConsumption", kReadingRequest, 0, kPresentWatts, watts);
}

uint32_t getKivPowerGroupMin(KivIpmi* t, uint16_t* watts) {
    return ReadOnce(t, "getKivPowerGroupMin", kGetCap, kCapMin, watts);
}

uint32_t getKivPowerGroupMax(KivIpmi* t, uint16_t* watts) {
    return ReadOnce(t, "getKivPowerGroupMax", kGetCap, kCapMax, watts);
}

uint32_t getKivPowerGroupCapWatts(KivIpmi* t, uint16_t* watts) {
    return ReadOnce(t, "getKivPowerGroupCapWatts", kGetCap, kCap, watts);
}

uint32_t getKivPowerGroupPeakPower(KivIpmi* t, uint16_t* watts) {
    return Scan(t, "getKivPowerGroupPeakPower", kTotalsRequest, 1, kPeakPower, watts);
}

// The time and the peak itself are fetched by separate requests, so a new peak or a clear between
// the two calls can leave them unmatched.
uint32_t getKivPowerGroupPeakTime(KivIpmi* t, uint32_t* seconds) {
    return Scan(t, "getKivPowerGroupPeakTime", kTotalsRequest, 1, kPeakTime, seconds);
}

uint32_t getKivPowerGroupEnabled(KivIpmi* t, uint8_t* on) {
    return ReadOnce(t, "getKivPowerGroupEnabled", kCapQuery, kOn, on);
}

uint32_t clearKivPowerData(KivIpmi* t, const uint8_t* clear) {
    return Clear(t, "clearKivPowerData", KIV_POWER_CLEAR_ALL, clear);
}

uint32_t setKivPowerGroupCapWatts(KivIpmi* t, const uint16_t* watts) {
    const char* name = "setKivPowerGroupCapWatts";
    uint32_t rc = Begin(t, name, watts);
    if (rc != KIVIPMI_SUCCESS) return rc;
    // A cap of 0 is no cap the Kiv can hold: refused, not a silent success.
    if (*watts == 0) return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_INVALID_PARAMETER);
    // The parameter number is followed directly by the cap, low byte first, with no revision byte
    // as in the reply. A cap of 500 (0x01F4) goes out as 0xF4, 0x01, and the ten bytes after it
    // stay 0. A cap of 65535 passes the test above and is sent like any other.
    PowerRequest request{KIV_NETFN_APP, kSetSysInfo, {kCapParam}, 13, 5};
    request.data[1] = static_cast<uint8_t>(*watts & 0xFF);
    request.data[2] = static_cast<uint8_t>(*watts >> 8);
    KivRawResult r;
    return Ask(t, name, request, -1, 0, &r) ? KIVIPMI_SUCCESS : Failed(name);
}

uint32_t enableKivPowerGroupCap(KivIpmi* t, const uint8_t* on) {
    const char* name = "enableKivPowerGroupCap";
    uint32_t rc = Begin(t, name, on);
    if (rc != KIVIPMI_SUCCESS) return rc;
    // The caller's byte is forwarded as it is, not reduced to 0 or 1. The leading 0 selects
    // switching; kCapQuery has 1 there.
    const PowerRequest request{KIV_NETFN_OEM, kCapSwitch, {0x00, *on}, 2, 4};
    KivRawResult r;
    return Ask(t, name, request, -1, 0, &r) ? KIVIPMI_SUCCESS : Failed(name);
}

uint32_t getKivPowerActualAmperage(KivIpmi* t, uint16_t* tenths) {
    // Amperage comes from the same reply as the consumption, two bytes further on, but each getter
    // sends its own scan, so the two values may stem from different moments.
    return Scan(t, "getKivPowerActualAmperage", kReadingRequest, 0, kPresentAmps, tenths);
}

uint32_t getKivPowerCumulPower(KivIpmi* t, uint32_t* value) {
    return Scan(t, "getKivPowerCumulPower", kTotalsRequest, 1, kCumulValue, value);
}

uint32_t getKivPowerCumulPowTimeStamp(KivIpmi* t, uint32_t* seconds) {
    return Scan(t, "getKivPowerCumulPowTimeStamp", kTotalsRequest, 1, kCumulStart, seconds);
}

uint32_t getKivPowerPeakAmp(KivIpmi* t, uint16_t* tenths) {
    return Scan(t, "getKivPowerPeakAmp", kTotalsRequest, 1, kPeakAmpValue, tenths);
}

uint32_t getKivPowerPeakAmpTimeStamp(KivIpmi* t, uint32_t* seconds) {
    return Scan(t, "getKivPowerPeakAmpTimeStamp", kTotalsRequest, 1, kPeakAmpTime, seconds);
}

uint32_t setPowerPeakPowerClear(KivIpmi* t, const uint8_t* clear) {
    // The three clear operations differ only in the kind they send; this one asks for the peak
    // alone and leaves the cumulative total to its own kind.
    return Clear(t, "setPowerPeakPowerClear", KIV_POWER_CLEAR_PEAK, clear);
}

uint32_t setKivPowerCumulPowerClear(KivIpmi* t, const uint8_t* clear) {
    return Clear(t, "setKivPowerCumulPowerClear", KIV_POWER_CLEAR_CUMULATIVE, clear);
}

// ---- Power history ------------------------------------------------------------------

#define KIV_POWER_HISTORY(op, T, request, field) \
    uint32_t op(KivIpmi* t, T* out) { return ReadOnce(t, #op, request, field, out); }

// The macro also turns the operation's name into the trace text. Minimum and maximum getters use
// the same fields, so the request alone separates them: mixing up kMinima and kMaxima would still
// compile and pass every length check.
KIV_POWER_HISTORY(getKivPowerGetLastMinAvg, uint16_t, kAverages, kAvgMinute)
KIV_POWER_HISTORY(getKivPowerGetLastHourAvg, uint16_t, kAverages, kAvgHour)
KIV_POWER_HISTORY(getKivPowerGetLastDayAvg, uint16_t, kAverages, kAvgDay)
KIV_POWER_HISTORY(getKivPowerGetLastWeekAvg, uint16_t, kAverages, kAvgWeek)
KIV_POWER_HISTORY(getKivPowerGetLastHourMinPower, uint16_t, kMinima, kHourPower)
KIV_POWER_HISTORY(getKivPowerGetLastHourMinTime, uint32_t, kMinima, kHourTime)
KIV_POWER_HISTORY(getKivPowerGetLastHourMaxPower, uint16_t, kMaxima, kHourPower)
KIV_POWER_HISTORY(getKivPowerGetLastHourMaxTime, uint32_t, kMaxima, kHourTime)
KIV_POWER_HISTORY(getKivPowerGetLastDayMinPower, uint16_t, kMinima, kDayPower)
KIV_POWER_HISTORY(getKivPowerGetLastDayMinTime, uint32_t, kMinima, kDayTime)
KIV_POWER_HISTORY(getKivPowerGetLastDayMaxPower, uint16_t, kMaxima, kDayPower)
KIV_POWER_HISTORY(getKivPowerGetLastDayMaxTime, uint32_t, kMaxima, kDayTime)
KIV_POWER_HISTORY(getKivPowerGetLastWeekMinPower, uint16_t, kMinima, kWeekPower)
KIV_POWER_HISTORY(getKivPowerGetLastWeekMinTime, uint32_t, kMinima, kWeekTime)
KIV_POWER_HISTORY(getKivPowerGetLastWeekMaxPower, uint16_t, kMaxima, kWeekPower)
KIV_POWER_HISTORY(getKivPowerGetLastWeekMaxTime, uint32_t, kMaxima, kWeekTime)

#undef KIV_POWER_HISTORY

uint32_t getKivPowerGetInstHeadroom(KivIpmi* t, uint16_t* watts) {
    return ReadHeadroom(t, "getKivPowerGetInstHeadroom", kInstHeadroom, watts);
}

uint32_t getKivPowerGetPeakHeadroom(KivIpmi* t, uint16_t* watts) {
    // Both headroom getters send the same request; this one needs 4 reply bytes where the
    // instantaneous value needs 2.
    return ReadHeadroom(t, "getKivPowerGetPeakHeadroom", kPeakHeadroom, watts);
}

uint32_t getKivPciePowerAllocation(KivIpmi* t, uint16_t* watts) {
    const char* name = "getKivPciePowerAllocation";
    // The usual checks still run, so an interface that is not ready gives an error and not the
    // fixed 0 set below.
    uint32_t rc = Begin(t, name, watts);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *watts = 0;
    return KIVIPMI_SUCCESS;
}

uint32_t setKivPciePowerAllocation(KivIpmi* t) {
    // There is no value to test, so the interface pointer itself is passed to satisfy the null
    // check; the result is purely that of the readiness check.
    return Begin(t, "setKivPciePowerAllocation", t);
}

// ---- Power supplies -------------------------------------------------------------------

uint32_t getKivPowerSupplyMaxInPower(KivIpmi* t, uint8_t supply, uint16_t* watts) {
    return SupplyField(t, "getKivPowerSupplyMaxInPower", supply, kPsuMaxIn, watts);
}

uint32_t getKivPowerSupplyMaxOpPower(KivIpmi* t, uint8_t supply, uint16_t* watts) {
    // The field starts at the odd offset 19, which is harmless because the value is put together
    // byte by byte.
    return SupplyField(t, "getKivPowerSupplyMaxOpPower", supply, kPsuMaxOut, watts);
}

uint32_t getKivPowerSupplyFwVer(KivIpmi* t, uint8_t supply, uint8_t* version8) {
    KivRawResult r;
    uint32_t rc = ReadSupply(t, "getKivPowerSupplyFwVer", supply, kPsuVersionOffset + kPsuVersionLength, &r,
                             version8);
    if (rc != KIVIPMI_SUCCESS) return rc;
    // ReadSupply has confirmed 10 + 8 = 18 reply bytes, so the copy stays inside the reply. The
    // caller must provide room for 8 bytes and treat them as a fixed-length array, not a C string.
    std::memcpy(version8, r.reply() + kPsuVersionOffset, kPsuVersionLength);
    return KIVIPMI_SUCCESS;
}

uint32_t getKivPowerSupplyStatus(KivIpmi* t, uint8_t supply, uint8_t* bits) {
    return SupplyField(t, "getKivPowerSupplyStatus", supply, kPsuStatus, bits);
}

uint32_t getKivPowerSupplyCurrDraw(KivIpmi* t, uint8_t supply, uint16_t* tenths) {
    return SupplyField(t, "getKivPowerSupplyCurrDraw", supply, kPsuCurrent, tenths);
}

uint32_t getKivPowerSupplyType(KivIpmi* t, uint8_t supply, uint16_t* type) {
    // The type is a single reply byte widened to 16 bits, so the high byte of the result is 0.
    return SupplyField(t, "getKivPowerSupplyType", supply, kPsuType, type);
}

}  // extern "C"
