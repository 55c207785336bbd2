#include "raw.hpp"

#include <algorithm>
#include <ctime>
#include <optional>

#include "middleware.hpp"
#include "sdcard.hpp"

namespace kivsim::kiv {

namespace {

constexpr unsigned kNetChassis = 0x00, kNetSensor = 0x04, kNetApp = 0x06, kNetOem = 0x30;
constexpr unsigned kMiddleware = 0xD2;
constexpr unsigned kSdCommand = 0xA4;

RawAnswer Fail(uint8_t code) { return {code, {}}; }
RawAnswer Good(Bytes data) { return {0, std::move(data)}; }
RawAnswer FromAnswer(const Answer& a) {
    if (a.status != 0) return Fail(static_cast<uint8_t>(a.status & 0xFF));
    return Good(a.data.value_or(Bytes{}));
}

RawAnswer BootOptions(Txn& t, unsigned command, const Bytes& req) {
    Area& a = t.ipmi();
    if (req.empty()) return Fail(cc::kRequestLength);
    const unsigned param = req[0] & 0x7F;
    std::string key = Key("boot", param);
    if (command == 0x09) {  // Get: version, parameter selector, data
        auto v = a.Get(key);
        if (!v) return Fail(cc::kParamNotSupported);
        Bytes r{0x01, static_cast<uint8_t>(param)};
        r.insert(r.end(), v->begin(), v->end());
        return Good(r);
    }
    if (command == 0x08) {  // Set
        Bytes data(req.begin() + 1, req.end());
        auto cur = a.Get(key);
        if (!cur) return Fail(cc::kParamNotSupported);
        if (data.size() != cur->size()) return Fail(cc::kRequestLength);
        a.Set(key, data);
        return Good({});
    }
    return Fail(cc::kInvalidCommand);
}

// Get System Info Parameters with the Kiv's own parameters: 0xDA, the MAC
// list (OEM bytes 4 and 5: offset and count of a block), 0xFE, the
// redundancy policy and capability.
RawAnswer GetSysInfo(Txn& t, const Bytes& req) {
    if (req.size() < 4) return Fail(cc::kRequestLength);
    Area& a = t.ipmi();
    const unsigned param = req[1];
    if (param == 0xDA) {
        Bytes list = a.GetOr("oem.maclist", {});
        if (req.size() < 6 || req[5] == 0) return Good({kParamRevision, static_cast<uint8_t>(list.size())});
        Bytes r{kParamRevision};
        for (unsigned i = 0; i < 16; ++i) r.push_back(req[4] + i < list.size() ? list[req[4] + i] : 0);
        return Good(r);
    }
    auto v = a.Get(Key("sysinfo", param, param == 0xF0 ? req[2] : 0, param == 0xF0 ? req[3] : 0));
    if (!v) v = a.Get(Key("sysinfo", param, req[2], 0));
    if (!v) return Fail(cc::kParamNotSupported);
    Bytes r{kParamRevision};
    r.insert(r.end(), v->begin(), v->end());
    return Good(r);
}

// ---- Power ---------------------------------------------------------------------
// The power model: the cap parameter 0xEA (cap, a reserved byte, maximum,
// minimum, five reserved bytes) and the history parameters 0xEB to 0xED
// live under sysinfo.N.0.0; the OEM power commands answer from power.*:
// power.capenable (switch byte), power.headroom (instantaneous and peak,
// 5 bytes), power.totals.I (26 bytes, instances 1 to 8), power.reading.I
// (8 bytes, instances 0 to 8), power.psu.I (25 bytes, supplies 1 to 8).
// Each clear is recorded in power.cleared.I (its kind). An instance
// without a key answers 0xCB.

constexpr unsigned kPowerCapParam = 0xEA;
constexpr uint8_t kPowerInstanceTag = 0x0A;
constexpr size_t kPowerCapLength = 12, kTotalsLength = 26;

RawAnswer SetPowerCap(Txn& t, const Bytes& data) {
    Area& a = t.ipmi();
    if (data.size() != kPowerCapLength) return Fail(cc::kRequestLength);
    std::string key = Key("sysinfo", kPowerCapParam, 0, 0);
    auto cur = a.Get(key);
    if (!cur || cur->size() != kPowerCapLength) return Fail(cc::kParamNotSupported);
    Bytes next = *cur;  // only the cap changes; the range is the Kiv's own
    next[0] = data[0];
    next[1] = data[1];
    a.Set(key, next);
    return Good({});
}

// The instance of a per-instance request (0x0A, instance ...), or -1.
int PowerInstance(const Bytes& req, size_t length, unsigned first) {
    if (req.size() != length || req[0] != kPowerInstanceTag) return -1;
    if (req[1] < first || req[1] > 8) return -1;
    return req[1];
}

RawAnswer PowerRecord(Area& a, const char* family, const Bytes& req, unsigned first) {
    int i = PowerInstance(req, 2, first);
    if (i < 0) return Fail(req.size() != 2 ? cc::kRequestLength : cc::kNotPresent);
    auto v = a.Get(Key(family, static_cast<unsigned>(i)));
    if (!v) return Fail(cc::kNotPresent);
    return Good(*v);
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

RawAnswer ClearTotals(Area& a, const Bytes& req) {
    if (req.size() != 3) return Fail(cc::kRequestLength);
    int i = PowerInstance(Bytes(req.begin(), req.begin() + 2), 2, 1);
    const unsigned kind = req[2];
    if (kind < 1 || kind > 3) return Fail(cc::kInvalidField);
    std::string key = i < 0 ? std::string() : Key("power.totals", static_cast<unsigned>(i));
    auto cur = i < 0 ? std::nullopt : a.Get(key);
    if (!cur || cur->size() != kTotalsLength) return Fail(cc::kNotPresent);
    Bytes next = *cur;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    if (kind & 1) {  // the cumulative value restarts now
        PutLe32(next, 0, now);
        PutLe32(next, 4, 0);
    }
    if (kind & 2) {  // the peaks: current, its time, power, its time
        std::fill(next.begin() + 12, next.begin() + 24, 0);
    }
    a.Set(key, next);
    a.Set(Key("power.cleared", static_cast<unsigned>(i)), {static_cast<uint8_t>(kind)});
    return Good({});
}

RawAnswer PowerOem(Txn& t, unsigned command, const Bytes& req) {
    Area& a = t.ipmi();
    switch (command) {
        case 0xBA: {  // cap switch: 00 byte sets it, 01 FF asks
            if (req.size() != 2) return Fail(cc::kRequestLength);
            if (req[0] == 0x00) {
                if (req[1] > 1) return Fail(cc::kInvalidField);
                a.Set("power.capenable", {req[1]});
                return Good({});
            }
            if (req[0] == 0x01 && req[1] == 0xFF) return Good({a.GetOr("power.capenable", {0})[0]});
            return Fail(cc::kInvalidField);
        }
        case 0xBB: {
            auto v = a.Get("power.headroom");
            if (!v) return Fail(cc::kNotPresent);
            return Good(*v);
        }
        case 0x9C: return PowerRecord(a, "power.totals", req, 1);
        case 0x9D: return ClearTotals(a, req);
        case 0xB3: return PowerRecord(a, "power.reading", req, 0);
        case 0xB0: return PowerRecord(a, "power.psu", req, 1);
        default: return Fail(cc::kInvalidCommand);
    }
}

bool IsPowerOem(unsigned command) {
    return command == 0xBA || command == 0xBB || command == 0x9C || command == 0x9D || command == 0xB3 ||
           command == 0xB0;
}

// Get Chassis Status: the three or four bytes of chassis.status.
RawAnswer ChassisStatus(Txn& t) {
    auto v = t.ipmi().Get("chassis.status");
    if (!v) return Fail(cc::kInvalidCommand);
    return Good(*v);
}

RawAnswer SetSysInfo(Txn& t, const Bytes& req) {
    if (req.size() < 2) return Fail(cc::kRequestLength);
    Area& a = t.ipmi();
    const unsigned param = req[0];
    Bytes data(req.begin() + 1, req.end());
    if (param == 0xFE) {
        // Data: set selector, policy, three reserved bytes; the Kiv keeps the
        // policy beside its capability.
        std::string key = Key("sysinfo", 0xFE, 0, 0);
        auto cur = a.Get(key);
        if (!cur || cur->size() < 4) return Fail(cc::kParamNotSupported);
        if (data.size() != 5) return Fail(cc::kRequestLength);
        Bytes next = *cur;
        next[3] = data[1];
        a.Set(key, next);
        return Good({});
    }
    if (param == kPowerCapParam) return SetPowerCap(t, data);
    return FromAnswer(SetSysInfoParam(t, param, data));
}

RawAnswer Oem(Txn& t, unsigned command, const Bytes& req) {
    Area& a = t.ipmi();
    switch (command) {
        case 0xC9: {  // chassis-assigned MAC address
            auto mac = a.Get("oem.chassismac");
            if (!mac || mac->size() != 6) return Fail(cc::kNotPresent);
            Bytes r{0x01, 0x00};
            r.insert(r.end(), mac->begin(), mac->end());
            return Good(r);
        }
        case 0xC1: {  // LOM status: all ports, then the selected one
            if (req.empty()) return Fail(cc::kRequestLength);
            uint8_t all = a.GetOr("oem.lom.0", {0})[0];
            auto sel = a.Get(Key("oem.lom", req[0]));
            if (!sel) return Fail(cc::kInvalidField);
            return Good({all, (*sel)[0], 0});
        }
        case 0x25: return Good({a.GetOr("oem.nicsel", {0})[0], 0});
        case kMiddleware: return HandleMiddleware(t, req);
        case kSdCommand: return HandleSd(t, req);
        default:
            if (IsPowerOem(command)) return PowerOem(t, command, req);
            return Fail(cc::kInvalidCommand);
    }
}

}  // namespace

RawAnswer HandleRaw(Txn& t, unsigned netfn, unsigned command, const Bytes& request) {
    switch (netfn) {
        case kNetChassis:
            if (command == 0x01) return ChassisStatus(t);
            return BootOptions(t, command, request);
        case kNetSensor:
            if (command != 0x2D || request.empty()) return Fail(cc::kInvalidCommand);
            return FromAnswer(GetSensorReading(t, SlaveAddress(t), request[0]));
        case kNetApp:
            if (command == 0x59) return GetSysInfo(t, request);
            if (command == 0x58) return SetSysInfo(t, request);
            if (command == 0x01) return FromAnswer(GetFixed(t, "bmc.deviceid", 15));
            return Fail(cc::kInvalidCommand);
        case kNetOem: return Oem(t, command, request);
        default: return Fail(cc::kInvalidCommand);
    }
}

Args RawLogArgs(unsigned netfn, unsigned command, const Bytes& request) {
    if (netfn == kNetOem && command == kMiddleware) return MiddlewareLogArgs(request);
    // The SD family: fault rules may pick one sub-command.
    if (netfn == kNetOem && command == kSdCommand && !request.empty())
        return {{"data", Hex(request)}, {"sub", Hex(request.data(), 1)}};
    return {{"data", Hex(request)}};
}

bool RawReplyLoggable(unsigned netfn, unsigned command, const Bytes& request) {
    if (netfn == kNetOem && command == kMiddleware) return MiddlewareReplyLoggable(request);
    return true;
}

}  // namespace kivsim::kiv
