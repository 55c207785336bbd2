// The fixed-layout reply readers of the IPMI layer (LAN, serial, serial over
// LAN, users, PEF and PET, IPv6 alert destinations, chassis and device
// identity) and the System Info and FRU string decoders. Byte 0 of the input
// picks the reader (and its index argument); every call of the host library
// is answered from the rest: a control byte (its low bits pick the status:
// done, a time-out, a completion code, absent; bit 3: no buffer at all),
// then a byte count n and n bytes, served in a buffer of the library's
// largest reply (the rest zero), as the library hands its replies out. The
// oracle: a text read ends within its buffer, every reply buffer is freed,
// and a reader asks the library a bounded number of times. Waits of the
// layer do not sleep here (fuzz_kiv.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "fuzz_kiv.h"
#include "fuzz_support.h"
#include "kivipmi.h"
#include "system.h"

namespace {

constexpr size_t kReplyRoom = 2048;   // a FRU area of 255 units of 8, and more than any other reply
constexpr int kMaxCalls = 64;

struct Feed {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    int calls = 0;
    std::map<uint8_t*, std::unique_ptr<uint8_t[]>> live;
};
Feed g_feed;

uint8_t Next() { return g_feed.at < g_feed.size ? g_feed.data[g_feed.at++] : 0; }

HBRIDGEStatus NextStatus()
{
    static const HBRIDGEStatus kStatuses[] = {0, 0, 0, 0, HBRIDGE_STATUS_DRIVER_TIMEOUT, HBRIDGE_STATUS_CC_TIMEOUT,
                                              HBRIDGE_STATUS_CC_NOT_PRESENT, HBRIDGE_STATUS_CC_INVALID_FIELD};
    return kStatuses[Next() & 7];
}

uint8_t* Reply(HBRIDGEStatus* status)
{
    ++g_feed.calls;
    if (g_feed.at >= g_feed.size) {
        if (status) *status = HBRIDGE_STATUS_CC_INVALID_FIELD;   // the input is spent: the reads end
        return nullptr;
    }
    const uint8_t control = g_feed.data[g_feed.at];
    const HBRIDGEStatus s = NextStatus();
    if (status) *status = s;
    if ((control & 0x08) != 0) return nullptr;
    size_t n = std::min<size_t>(Next(), g_feed.size - g_feed.at);
    if (control & 0x10) n = std::min(g_feed.size - g_feed.at, kReplyRoom);   // a long one: a FRU area
    auto buffer = std::make_unique<uint8_t[]>(kReplyRoom);
    std::memset(buffer.get(), 0, kReplyRoom);
    std::memcpy(buffer.get(), g_feed.data + g_feed.at, n);
    g_feed.at += n;
    uint8_t* p = buffer.get();
    g_feed.live.emplace(p, std::move(buffer));
    return p;
}

// Every entry of the library answered from the feed, whatever its form: a
// reply buffer, a status, or nothing.
inline void TakeStatus(HBRIDGEStatus*& out, HBRIDGEStatus* s) { out = s; }
template <class T>
inline void TakeStatus(HBRIDGEStatus*&, T)
{
}

template <class F>
struct Fake;
template <class R, class... A>
struct Fake<R (*)(A...)> {
    static R Call(A... args)
    {
        HBRIDGEStatus* status = nullptr;
        (TakeStatus(status, args), ...);
        if constexpr (std::is_same_v<R, uint8_t*>) {
            return Reply(status);
        } else if constexpr (std::is_void_v<R>) {
            ++g_feed.calls;
        } else {
            ++g_feed.calls;
            if (status) *status = NextStatus();
            return static_cast<R>(status ? *status : Next());
        }
    }
};

void Free(void* p) { g_feed.live.erase(static_cast<uint8_t*>(p)); }

TuloTable MakeTulo()
{
    TuloTable tulo{};
#define FUZZ_FAKE(name) tulo.name = &Fake<decltype(&::name)>::Call;
    TULO_ENTRY_LIST(FUZZ_FAKE)
#undef FUZZ_FAKE
    tulo.HBRIDGEIFreeGeneric = Free;
    fuzzkiv::Ready(tulo);
    return tulo;
}

// A text of a fixed buffer ends within it.
void RequireText(const char* text, size_t size) { Require(std::memchr(text, 0, size) != nullptr); }

using Reader = void (*)(KivIpmi* t, uint8_t arg);

template <class T, uint32_t (*Get)(KivIpmi*, T*)>
void Value(KivIpmi* t, uint8_t)
{
    T v{};
    Get(t, &v);
}

template <class T, uint32_t (*Get)(KivIpmi*, uint8_t, T*)>
void Indexed(KivIpmi* t, uint8_t arg)
{
    T v{};
    Get(t, static_cast<uint8_t>(arg % 20), &v);
}

template <size_t N, uint32_t (*Get)(KivIpmi*, uint8_t*)>
void Bytes(KivIpmi* t, uint8_t)
{
    uint8_t out[N];
    Get(t, out);
}

template <uint32_t (*Get)(KivIpmi*, uint32_t*, char*)>
void SysText(KivIpmi* t, uint8_t)
{
    char text[kSysInfoTextSize];
    uint32_t encoding = 0;
    if (Get(t, &encoding, text) == KIVIPMI_SUCCESS && encoding == 0) RequireText(text, sizeof text);
}

const Reader kReaders[] = {
    // LAN
    Value<uint32_t, getLanChanPrivLimit>, Value<uint32_t, getLanChanState>, Value<uint32_t, getPetState>,
    Bytes<4, getNicGateway>, Bytes<4, getNicIpAddr>, Bytes<6, getNicMacAddr>, Bytes<4, getNicSubnetMask>,
    Value<uint32_t, getNicUseDhcpState>, Value<uint16_t, getNicVlanID>, Value<uint8_t, getNicVlanPriority>,
    Value<uint32_t, getNicVlanState>,
    [](KivIpmi* t, uint8_t) {
        char community[19];
        std::memset(community, 0x5A, sizeof community);
        if (getLanPetCommunityName(t, community) == KIVIPMI_SUCCESS) RequireText(community, sizeof community);
    },
    [](KivIpmi* t, uint8_t arg) {
        uint8_t address[4];
        getPetAlertDest(t, static_cast<uint8_t>(arg % 8), address);
    },
    [](KivIpmi* t, uint8_t arg) {
        uint8_t key[20];
        getChanSecurityKey(t, arg % 3, key);
    },
    // serial
    Value<uint32_t, getSerialBaudRate>, Value<uint32_t, getSerialChanPrivLimit>, Value<uint32_t, getSerialConnectMode>,
    Value<uint32_t, getSerialDelBkspState>, Value<uint32_t, getSerialEchoCtrlState>, Value<uint32_t, getSerialFlowCtrl>,
    Value<uint32_t, getSerialHandshakeState>, Value<uint32_t, getSerialInputNewLineSeq>,
    Value<uint32_t, getSerialLineEditState>, Value<uint32_t, getSerialNewLineSeq>,
    // serial over LAN
    Value<uint8_t, getSolAccumInterval>, Value<uint32_t, getSolBaudRate>, Value<uint32_t, getSolMinReqPriv>,
    Value<uint8_t, getSolSendThld>, Value<uint32_t, getSolState>,
    // users and sessions
    Value<uint32_t, getMaxActiveSessions>, Value<uint32_t, getNumbActiveSessions>,
    Indexed<uint32_t, getUserIpmiLanPriv>, Indexed<uint32_t, getUserIpmiLanState>,
    Indexed<uint32_t, getUserIpmiSerialPriv>, Indexed<uint32_t, getUserIpmiSolState>, Indexed<uint32_t, getUserState>,
    [](KivIpmi* t, uint8_t arg) {
        char name[17] = {};
        getUsername(t, static_cast<uint8_t>(arg % 20), name);
        Require(name[16] == '\0');
    },
    // PEF and PET
    Indexed<uint32_t, getPefAlertPolicyTblEntryState>, Indexed<uint32_t, getPefTblEntryAction>,
    Indexed<uint32_t, getPefTblEntryState>,
    [](KivIpmi* t, uint8_t arg) {
        uint8_t entry[20];
        getPefTblEntry(t, static_cast<uint8_t>(arg % 20), entry);
    },
    // IPv6 alert destinations
    [](KivIpmi* t, uint8_t arg) {
        char text[40];
        std::memset(text, 0x5A, sizeof text);
        if (getPetIpv6AlertDest(t, static_cast<uint8_t>(arg % 8), text) == KIVIPMI_SUCCESS) RequireText(text, sizeof text);
    },
    // chassis and device identity
    Bytes<15, getBmcInfo>, Bytes<8, getWatchdogTimer>, Bytes<4, getChassisStatus>,
    // System Info and FRU
    SysText<getBiosVersion>, SysText<getHostname>, SysText<getOsName>,
    [](KivIpmi* t, uint8_t) {
        SysInfoRecord r;
        std::memset(&r, 0x5A, sizeof r);
        if (getSysInfo(t, &r) != KIVIPMI_SUCCESS) return;
        RequireText(r.resellerName, sizeof r.resellerName);
        if (r.descriptionEncoding == 0) RequireText(r.description, sizeof r.description);
    },
};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The string decoders on their own, straight over the input: a FRU field
    // (its type/length byte, then what the area still holds) and a System
    // Info block buffer.
    char fru[kResellerNameSize];
    std::memset(fru, 0x5A, sizeof fru);
    decodeString(data + 1, size - 2, fru);
    RequireText(fru, sizeof fru);
    uint8_t blocks[kSysInfoBlockBufferSize] = {};
    std::memcpy(blocks, data + 1, std::min(size - 1, sizeof blocks));
    char text[kSysInfoTextSize];
    copyString(text, static_cast<uint8_t>(data[0] & 1), blocks + 1);
    if ((data[0] & 1) == 0) RequireText(text, sizeof text);

    static TuloTable tulo = MakeTulo();
    KivIpmiPrivateData* priv = fuzzkiv::FreshPrivate(&tulo);
    KivIpmi table{};
    table.slot[KIVIPMI_SLOT_pPrivateData].data = priv;
    g_feed.data = data + 2;
    g_feed.size = size - 2;
    g_feed.at = 0;
    g_feed.calls = 0;
    kReaders[data[0] % kReaderCount](&table, data[1]);
    Require(g_feed.live.empty());
    Require(g_feed.calls <= kMaxCalls);
    return 0;
}
