#include "raw.hpp"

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
        default: return Fail(cc::kInvalidCommand);
    }
}

}  // namespace

RawAnswer HandleRaw(Txn& t, unsigned netfn, unsigned command, const Bytes& request) {
    switch (netfn) {
        case kNetChassis: return BootOptions(t, command, request);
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
