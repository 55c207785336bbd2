// The extension layer's chunked configuration replies. Every read of the
// host library is answered from the input: a control byte (its low bits
// pick the status: done, a time-out, absent, an SSH key status byte or a
// failure; then a byte count n and n bytes, served as the library does: a
// buffer of n + 1 bytes whose first byte is n). Byte 0 of the input picks
// the token, index and buffer size of a raw read; the same answers then
// feed the group readers whose records carry texts. What a read delivers
// fits its buffer, and a decoded record's text lengths fit their fields.
// Waits of the layer do not sleep here (fuzz_kiv.h).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "kivext.h"
#include "kivipmi.h"
#include "fuzz_kiv.h"
#include "fuzz_support.h"

namespace {

struct Feed {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    std::map<uint8_t*, std::unique_ptr<uint8_t[]>> live;
};
Feed g_feed;

uint8_t Next() { return g_feed.at < g_feed.size ? g_feed.data[g_feed.at++] : 0; }

uint8_t* Get(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t, uint8_t, uint16_t, uint8_t count,
             HBRIDGEStatus* status, uint32_t)
{
    if (g_feed.at >= g_feed.size) {
        *status = HBRIDGE_STATUS_CC_INVALID_FIELD;   // the input is spent: the read ends
        return nullptr;
    }
    static const HBRIDGEStatus kStatuses[] = {0, 0, 0, 0, HBRIDGE_STATUS_DRIVER_TIMEOUT, HBRIDGE_STATUS_CC_TIMEOUT,
                                              HBRIDGE_STATUS_CC_NOT_PRESENT, 0x1083};
    const uint8_t control = Next();
    *status = kStatuses[control & 7];
    if ((control & 0x08) != 0) {
        return nullptr;   // a status without a buffer, or no answer at all
    }
    // Mostly what was asked; now and then a length of the input's own.
    size_t n = (control & 0x10) ? Next() : count;
    n = std::min(n, g_feed.size - g_feed.at);
    auto buffer = std::make_unique<uint8_t[]>(n + 1);
    buffer[0] = static_cast<uint8_t>(n);
    std::memcpy(buffer.get() + 1, g_feed.data + g_feed.at, n);
    g_feed.at += n;
    uint8_t* p = buffer.get();
    g_feed.live.emplace(p, std::move(buffer));
    return p;
}

void Free(void* p) { g_feed.live.erase(static_cast<uint8_t*>(p)); }


void Serve(const uint8_t* data, size_t size)
{
    g_feed.data = data;
    g_feed.size = size;
    g_feed.at = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    TuloTable tulo{};
    tulo.HBRIDGEGetKIVExtendedConfigParameter = Get;
    tulo.HBRIDGEIFreeGeneric = Free;
    fuzzkiv::Ready(tulo);
    KivIpmiPrivateData* priv = fuzzkiv::FreshPrivate(&tulo);
    KivIpmi table{};
    table.slot[KIVIPMI_SLOT_pPrivateData].data = priv;

    static const uint8_t kTokens[] = {0x09, 0x16, 0x2B, 0x2E, 0x05, 0x11, 0x12, 0x28};
    const uint8_t control = data[0];
    const uint8_t token = kTokens[control & 7];
    const uint16_t maxLength = static_cast<uint16_t>((data[1] << 4) | (control >> 4));
    const uint8_t* feed = data + 2;
    const size_t fed = size - 2;

    std::vector<uint8_t> out(maxLength);
    uint16_t delivered = 0xEEEE;
    Serve(feed, fed);
    const uint32_t rc = getKivExtCfgParam(priv, token, 1, maxLength, &delivered, out.data());
    Require(delivered <= maxLength && delivered <= fed);
    if (rc != KIVIPMI_SUCCESS) {
        Require(delivered <= maxLength);
    }
    Require(g_feed.live.empty());

    // The group readers over the same answers, each with an empty cache.
    KivSerialShell shell{};
    Serve(feed, fed);
    if (getKivSerialShell(&table, &shell) == KIVIPMI_SUCCESS) {
        Require(shell.escapeKeyLen <= sizeof shell.escapeKey && shell.loginCommandLen <= sizeof shell.loginCommand);
    }
    KivMisc misc{};
    Serve(feed, fed);
    getKivMisc(&table, &misc);
    KivRemoteSysLogGroup syslog{};
    Serve(feed, fed);
    if (getKivRemoteSysLogGroup(&table, &syslog) == KIVIPMI_SUCCESS) {
        Require(syslog.server1Len <= sizeof syslog.server1 && syslog.server2Len <= sizeof syslog.server2 &&
                syslog.server3Len <= sizeof syslog.server3);
    }
    KivEmailAlertCfg alert{};
    Serve(feed, fed);
    if (getKivEmailAlertCfg(&table, static_cast<uint8_t>(1 + (control & 3)), &alert) == KIVIPMI_SUCCESS) {
        Require(alert.addressLen <= sizeof alert.address && alert.messageLen <= sizeof alert.message);
    }
    KivWebServerCfg web{};
    Serve(feed, fed);
    getKivWebServerCfg(&table, &web);
    Require(g_feed.live.empty());
    return 0;
}
