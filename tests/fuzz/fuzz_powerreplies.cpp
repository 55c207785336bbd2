// The power requests take any reply: each raw request of the host library
// is answered from the input (a control byte: delivered or not, a driver
// and a response status; a length, then that many response bytes). A
// reading is either made from a reply that holds its bytes, or the
// operation fails and its output stays as it was; the accessors then write
// nothing. Every operation sends a bounded number of requests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_kiv.h"
#include "fuzz_support.h"
#include "kivext.h"
#include "kivext_power.h"
#include "power.h"

namespace {

struct Feed {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    int calls = 0;
};
Feed g_feed;

uint8_t Next() { return g_feed.at < g_feed.size ? g_feed.data[g_feed.at++] : 0; }

uint16_t Command(HBRIDGECommandBlock* request, HBRIDGECommandBlock* response) {
    ++g_feed.calls;
    Require(request->requestLength >= 2 && request->requestLength <= HBRIDGE_COMMAND_DATA_LEN);
    std::memset(response, 0, sizeof *response);
    if (g_feed.at >= g_feed.size) return 0;   // the input is spent: no answer
    const uint8_t control = Next();
    response->driverStatus = (control & 0x01) ? 3 : 0;
    response->responseStatus = (control & 0x02) ? 1 : 0;
    size_t n = (control & 0x04) ? Next() : request->responseLength;
    n = std::min<size_t>({n, HBRIDGE_COMMAND_DATA_LEN, g_feed.size - g_feed.at});
    std::memcpy(response->data, g_feed.data + g_feed.at, n);
    g_feed.at += n;
    response->responseLength = static_cast<uint32_t>(n);
    return (control & 0x08) ? 0 : 1;
}

template <class T>
void Fill(KivIpmi& table, uint32_t slot, T* fn) {
    table.slot[slot].op = reinterpret_cast<KivIpmiSlotFn>(fn);
}

// An accessor wrote a whole NUL-terminated text or nothing at all.
void CheckText(SyscoreStatus status, const char* out, size_t size) {
    if (status != 0) {
        Require(static_cast<uint8_t>(out[0]) == 0xA5);
    } else {
        Require(static_cast<uint8_t>(out[0]) == 0xA5 || std::memchr(out, 0, size) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TuloTable tulo{};
    tulo.HBRIDGECommand = Command;
    tulo.HBRIDGEIFreeGeneric = [](void*) {};   // the readiness reading is a static buffer
    fuzzkiv::Ready(tulo);
    KivIpmiPrivateData* priv = fuzzkiv::FreshPrivate(&tulo);
    KivIpmi table{};
    table.slot[KIVIPMI_SLOT_pPrivateData].data = priv;
#define POWER_SLOT(name) Fill(table, KIVIPMI_SLOT_##name, name);
    POWER_SLOT(getKivPowerGroupStatus) POWER_SLOT(getKivPowerGroupAvailable) POWER_SLOT(getKivPowerGroupConsumption)
    POWER_SLOT(getKivPowerGroupMin) POWER_SLOT(getKivPowerGroupMax) POWER_SLOT(getKivPowerGroupCapWatts)
    POWER_SLOT(getKivPowerGroupPeakPower) POWER_SLOT(getKivPowerGroupPeakTime) POWER_SLOT(getKivPowerGroupEnabled)
    POWER_SLOT(getKivPowerGetLastWeekAvg) POWER_SLOT(getKivPowerGetLastWeekMaxTime)
    POWER_SLOT(getKivPowerGetInstHeadroom) POWER_SLOT(getKivPowerCumulPower) POWER_SLOT(getKivPowerActualAmperage)
    POWER_SLOT(getKivPowerSupplyStatus) POWER_SLOT(getKivPowerSupplyFwVer) POWER_SLOT(getKivPowerSupplyType)
    POWER_SLOT(setKivPowerGroupCapWatts)
#undef POWER_SLOT

    g_feed = Feed{data, size, 0, 0};
    uint16_t w = 0xA5A5;
    if (getKivPowerGroupConsumption(&table, &w) != 0) Require(w == 0xA5A5);
    Require(g_feed.calls <= 9);
    g_feed = Feed{data, size, 0, 0};
    uint32_t s = 0xA5A5A5A5;
    if (getKivPowerGetLastWeekMaxTime(&table, &s) != 0) Require(s == 0xA5A5A5A5);
    Require(g_feed.calls == 1);
    g_feed = Feed{data, size, 0, 0};
    w = 0xA5A5;
    if (getKivPowerGetInstHeadroom(&table, &w) != 0) Require(w == 0xA5A5);
    Require(g_feed.calls <= kKivPowerHeadroomTries);
    g_feed = Feed{data, size, 0, 0};
    uint8_t version[8];
    std::memset(version, 0xA5, sizeof version);
    if (getKivPowerSupplyFwVer(&table, 3, version) != 0) Require(version[0] == 0xA5);
    g_feed = Feed{data, size, 0, 0};
    uint8_t on = 0xA5;
    if (getKivPowerGroupEnabled(&table, &on) == 0) Require(on <= 1);
    else Require(on == 0xA5);
    g_feed = Feed{data, size, 0, 0};
    const uint16_t cap = 300;
    setKivPowerGroupCapWatts(&table, &cap);
    Require(g_feed.calls == 1);   // an acting request goes out once

    // The accessors over the same answers.
    KivIpmi* saved = g_pKivIpmi;
    g_pKivIpmi = &table;
    char out[200];
    using Getter = SyscoreStatus (*)(char*, uint16_t);
    for (Getter getter : {PowerStatus, PowerAvailable, PowerConsumption, PowerConsumptionPeakTimestamp,
                          PowerGetLastWeekAvg, PowerGetLastWeekMaxTime, PowerGetInstHeadroom, PowerGetActualAmperage,
                          PowerGetCumulativePower, PowerGetCapWatts, PowerGetCapBtu, PowerGetCapPercent,
                          PowerGetCapEnabled, PowerDrawMax, PowerRemaining}) {
        g_feed = Feed{data, size, 0, 0};
        std::memset(out, 0xA5, sizeof out);
        const uint16_t room = static_cast<uint16_t>(size > 0 ? 1 + data[0] % sizeof out : sizeof out);
        CheckText(getter(out, room), out, room);
    }
    using SupplyGetter = SyscoreStatus (*)(uint8_t, char*, uint16_t);
    for (SupplyGetter getter : {PowerSupplyGetPowStatus, PowerSupplyGetFwVer, PowerSupplyGetType}) {
        g_feed = Feed{data, size, 0, 0};
        std::memset(out, 0xA5, sizeof out);
        CheckText(getter(2, out, sizeof out), out, sizeof out);
    }
    g_feed = Feed{data, size, 0, 0};
    PowerSetCapPercent("50");
    Require(g_feed.calls <= 4);   // the range and the current cap read once each, then at most one set
    g_pKivIpmi = saved;
    return 0;
}
