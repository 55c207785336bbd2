/*
 * Reads and writes the NIC's settings on the Kiv as text, one accessor pair per setting. A getter
 * checks the caller's buffer, makes its request, formats the answer and copies it out; a setter
 * checks and converts the text first, so a refused value never reaches the Kiv. Small templates
 * hold the shared steps and take the actual Kiv call as a lambda, while link and tuning settings
 * go through the group helpers with a mask bit for the field to write. No state is kept between
 * calls. Each public accessor hands its own site down, so that a failure in a shared helper is
 * reported for that accessor.
 */
#include "nic.h"

#include <cstdio>
#include <string>

#include "groupfield.h"
#include "kivext.h"
#include "netfield.h"

namespace {

using Link = SyscoreGroup<KivNicLinkSetGroup, KIVIPMI_SLOT_getKivNicLinkSetGroup, KIVIPMI_SLOT_setKivNicLinkSetGroup>;
using Tune = SyscoreGroup<KivLanTuneGroup, KIVIPMI_SLOT_getKivLanTuneGroup, KIVIPMI_SLOT_setKivLanTuneGroup>;
using L = KivNicLinkSetGroup;
using T = KivLanTuneGroup;

constexpr uint16_t kIpAddressMin = 16;
constexpr uint16_t kMaskAndGatewayMin = 14;
constexpr size_t kSubnetMaskTextLimit = 32;
// Six pairs of hex digits, five colons and the terminator: 12 + 5 + 1 = 18.
constexpr uint16_t kMacMin = 18;
// One digit and the terminator.
constexpr uint16_t kFlagMin = 2;
// The largest 32-bit number, 4294967295, has ten digits; the eleventh byte is the terminator.
constexpr uint16_t kTuneMin = 11;
constexpr uint16_t kStatusMin = 2;

// ---- IPv4 addresses of the LAN channel --------------------------------------------

template <class Read>
SyscoreStatus GetAddress(SyscoreSite site, char* out, uint16_t size, uint16_t minSize, Read read)
{
    // The size is tested before the Kiv is asked, so a buffer that is missing or below the
    // accessor's minimum costs no request.
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t address[4] = {};
    // The reader fills the four bytes and returns the request's result; any non-zero result
    // becomes the one general failure, and the caller's buffer is left alone.
    if (read(address) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // Printed in full first: the caller's buffer takes it only when it fits.
    char text[16];
    if (SyscoreStatus status = SprintfIPaddress(text, address); status != SYSCORE_OK) {
        return SyscoreFail(site, status);
    }
    return SyscorePutText(site, out, size, text);
}

// Counterpart of GetAddress: the text is parsed into four bytes, which the given writer sends.
template <class Write>
SyscoreStatus SetAddress(SyscoreSite site, const char* value, Write write)
{
    if (value == nullptr) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t address[4] = {};
    // Whatever reason the parser has to refuse the text, the caller sees a bad argument, and
    // nothing has been written yet.
    if (SscanfIPaddress(value, address) != SYSCORE_OK) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (write(address) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// ---- LAN channel states and numbers ----------------------------------------------

template <class Read>
SyscoreStatus GetState(SyscoreSite site, char* out, uint16_t size, Read read)
{
    if (out == nullptr || size < kFlagMin) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t state = 0;
    if (read(&state) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // Only a state of exactly 1 reads as "1"; 0 and any other number the Kiv may answer read as
    // "0".
    return SyscorePutText(site, out, size, state == 1 ? "1" : "0");
}

template <class Write>
SyscoreStatus SetState(SyscoreSite site, const char* value, Write write)
{
    // This test must stay ahead of the write, which looks at the first character without a check
    // of its own.
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (write(value[0] == '1' ? 1u : 0u) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Formats a number for the VLAN getters, whose values are at most 16 bits wide.
SyscoreStatus PutNumber(SyscoreSite site, char* out, uint16_t size, unsigned number)
{
    // Sixteen bytes hold any 32-bit unsigned number, ten digits at most, so the size that matters
    // is that of the caller's buffer, tested in the final copy.
    char text[16];
    if (!StrFormatBounded(text, sizeof text, "%u", number)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

// ---- LOM state and NIC selection ---------------------------------------------------

struct Answer {
    // Compared with the Kiv's answer; the position of an entry in its table has no meaning.
    unsigned value;
    const char* text;
};

constexpr Answer kLinkStatus[] = {{0, "No"}, {1, "Yes"}};
// Matched against the low four bits of the answer to selector 2; kLinkMode is matched against the
// high four bits of the same answer.
constexpr Answer kLinkSpeed[] = {{0, "10Mb/s"}, {1, "100Mb/s"}, {2, "1Gb/s"}};
constexpr Answer kLinkMode[] = {{0, "Half Duplex"}, {1, "Full Duplex"}};
constexpr Answer kSelection[] = {{0, "Shared"},
                                 {1, "Shared with failover (LOM2)"},
                                 {2, "Dedicated"},
                                 {3, "Shared with failover - All LOMs"}};

// Searches a table from its start and gives "Unknown" for a number it does not list, so a new
// answer from the Kiv still yields a text. The pointer refers to a string literal and stays valid
// after the call.
template <size_t N>
const char* Lookup(const Answer (&table)[N], unsigned value)
{
    for (const Answer& a : table) {
        if (a.value == value) {
            return a.text;
        }
    }
    return "Unknown";
}

// One platform query with its one-byte in/out value; the answer's text
// comes from `text`. A failed query leaves "Unknown" (when it fits) and 11.
template <class Query, class Text>
SyscoreStatus GetStatusText(SyscoreSite site, const char* name, char* out, uint16_t size, uint8_t selector,
                            Query query, Text text)
{
    // Two bytes are only the least that is accepted. Longer texts such as "Dedicated" are measured
    // again by the final copy.
    if (out == nullptr || size < kStatusMin) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // One byte serves both ways: it carries the selector into the query and holds the answer
    // afterwards, which is why the selector is kept apart for the trace.
    uint8_t answer = selector;
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s: query with selector %u\n", TRACE_FILE, __LINE__, name,
                    selector);
    uint32_t rc = query(&answer);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s: status %u, answer %u\n", TRACE_FILE, __LINE__, name,
                    rc, answer);
    if (rc != 0) {
        // The result of this copy is dropped on purpose: a buffer too small for "Unknown" must not
        // replace the failure of the query as the reported status.
        SyscorePutText(site, out, size, "Unknown");
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // Held as a string of its own because some converters build their text, such as "NIC3", while
    // others return a table entry.
    std::string result = text(answer);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s: %s\n", TRACE_FILE, __LINE__, name, result.c_str());
    return SyscorePutText(site, out, size, result);
}

// Shared by the four LOM getters; they differ in the selector they put into the byte: 0 for the
// active LOM, 1 for the link status, 2 for speed and mode together.
uint32_t QueryLom(uint8_t* answer)
{
    return SYSCORE_KIV_CALL(getLOMStatus, answer);
}

}  // namespace

// ---- Addresses, DHCP, VLAN ----------------------------------------------------------

SyscoreStatus NicGetIpAddress(char* out, uint16_t size)
{
    return GetAddress(SYSCORE_SITE, out, size, kIpAddressMin,
                      [](uint8_t* a) { return SYSCORE_KIV_CALL(getNicIpAddr, a); });
}

SyscoreStatus NicSetIpAddress(const char* value)
{
    return SetAddress(SYSCORE_SITE, value, [](const uint8_t* a) { return SYSCORE_KIV_CALL(setNicIpAddr, a); });
}

SyscoreStatus NicGetSubnetMask(char* out, uint16_t size)
{
    return GetAddress(SYSCORE_SITE, out, size, kMaskAndGatewayMin,
                      [](uint8_t* a) { return SYSCORE_KIV_CALL(getNicSubnetMask, a); });
}

SyscoreStatus NicSetSubnetMask(const char* value)
{
    // The null test has to come first, since strnlen reads the text. Reading stops at 32
    // characters, so an unterminated or very long text is refused without being walked to its end;
    // 31 characters still pass on to the parser.
    if (value == nullptr || strnlen(value, kSubnetMaskTextLimit) >= kSubnetMaskTextLimit) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SetAddress(SYSCORE_SITE, value, [](const uint8_t* a) { return SYSCORE_KIV_CALL(setNicSubnetMask, a); });
}

SyscoreStatus NicGetGatewayAddress(char* out, uint16_t size)
{
    return GetAddress(SYSCORE_SITE, out, size, kMaskAndGatewayMin,
                      [](uint8_t* a) { return SYSCORE_KIV_CALL(getNicGateway, a); });
}

SyscoreStatus NicSetGatewayAddress(const char* value)
{
    return SetAddress(SYSCORE_SITE, value, [](const uint8_t* a) { return SYSCORE_KIV_CALL(setNicGateway, a); });
}

SyscoreStatus NicIsDhcpEnabled(char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, out, size, [](uint32_t* s) { return SYSCORE_KIV_CALL(getNicUseDhcpState, s); });
}

SyscoreStatus NicEnableDhcp(const char* value)
{
    return SetState(SYSCORE_SITE, value, [](uint32_t s) { return SYSCORE_KIV_CALL(setNicUseDhcpState, s); });
}

SyscoreStatus NicVLanEnabled(char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, out, size, [](uint32_t* s) { return SYSCORE_KIV_CALL(getNicVlanState, s); });
}

SyscoreStatus NicVLanEnable(const char* value)
{
    return SetState(SYSCORE_SITE, value, [](uint32_t s) { return SYSCORE_KIV_CALL(setNicVlanState, s); });
}

SyscoreStatus NicGetVLanId(char* out, uint16_t size)
{
    // Tested against the longest 16-bit number before the request, so an accepted buffer can hold
    // any id.
    if (out == nullptr || size < SYSCORE_U16_TEXT) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint16_t id = 0;
    if (SYSCORE_KIV_CALL(getNicVlanID, &id) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return PutNumber(SYSCORE_SITE, out, size, id);
}

SyscoreStatus NicSetVLanId(const char* value)
{
    uint32_t id = 0;
    // Read as 32 bits and compared with the field's maximum: "70000" is refused, where a plain
    // cast would have stored 4464. The saturation test is off because a saturated reading lies
    // above the maximum anyway and is refused as a bad argument.
    if (SyscoreStatus status = NetReadNumber(SYSCORE_SITE, value, 0xFFFF, false, &id); status != SYSCORE_OK) {
        return status;
    }
    // The cast loses nothing after the range test above.
    if (SYSCORE_KIV_CALL(setNicVlanID, static_cast<uint16_t>(id)) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus NicGetVLanPriority(char* out, uint16_t size)
{
    if (out == nullptr || size < SYSCORE_U8_TEXT) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t priority = 0;
    if (SYSCORE_KIV_CALL(getNicVlanPriority, &priority) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return PutNumber(SYSCORE_SITE, out, size, priority);
}

SyscoreStatus NicSetVLanPriority(const char* value)
{
    // A number above 255 is refused rather than cut to its low byte.
    uint32_t priority = 0;
    if (SyscoreStatus status = NetReadNumber(SYSCORE_SITE, value, 0xFF, false, &priority); status != SYSCORE_OK) {
        return status;
    }
    if (SYSCORE_KIV_CALL(setNicVlanPriority, static_cast<uint8_t>(priority)) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus NicGetMacAddress(char* out, uint16_t size)
{
    if (out == nullptr || size < kMacMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint8_t mac[6] = {};
    bool chassisAssigned = false;
    // Only a non-zero Kiv type is asked for a chassis-assigned address. If that request fails the
    // getter fails too; it does not fall back to the NIC's own address.
    if (getKivType() != 0) {
        if (getChassisAssignedMACAddress(g_pKivIpmi, mac) != 0) {
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        }
        // One non-zero byte is enough to count as assigned. Six zero bytes mean that the chassis
        // gave no address, and the NIC's own is read instead.
        for (uint8_t b : mac) {
            chassisAssigned = chassisAssigned || b != 0;
        }
    }
    // The order of the two tests matters: with a chassis address present the second request is not
    // made, as it would overwrite mac.
    if (!chassisAssigned && SYSCORE_KIV_CALL(getNicMacAddr, mac) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    char text[18];
    // Lower-case digits with leading zeros, so the length is fixed at 17: the bytes 00 1A 2B 03 04
    // 05 give "00:1a:2b:03:04:05".
    if (!StrFormatBounded(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                          mac[5])) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

// Like the four methods after it, fails at once without asking the Kiv.
SyscoreStatus NicGetTeamInfo()
{
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus NicGetNetStat()
{
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus NicGetArpInfo()
{
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus NicSendPing()
{
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus NicGetInterfaceInfo()
{
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

// ---- Link settings --------------------------------------------------------------------

#define NIC_LINK_FLAG_ACCESSORS(get, set, member, bit)                                               \
    SyscoreStatus get(char* out, uint16_t size)                                                       \
    {                                                                                                 \
        return SyscoreGetFlag<Link>(SYSCORE_SITE, out, size, kFlagMin, SYSCORE_FIELD(L, member));     \
    }                                                                                                 \
    SyscoreStatus set(const char* value)                                                              \
    {                                                                                                 \
        return SyscoreSetFlag<Link>(SYSCORE_SITE, value, SYSCORE_FIELD(L, member), bit);              \
    }

// The last argument is the field's bit in the group's write mask. Together with 0x08 for the
// operating mode and 0x20 for IPv4, the six link settings use six different bits; a bit used twice
// would make one setter write another's field.
NIC_LINK_FLAG_ACCESSORS(NicIsEnabled, NicEnable, nicEnabled, 0x10)
NIC_LINK_FLAG_ACCESSORS(NicGetDuplex, NicSetDuplex, fullDuplex, 0x01)
NIC_LINK_FLAG_ACCESSORS(NicGetAutoNeg, NicSetAutoNeg, autoNegotiation, 0x02)
NIC_LINK_FLAG_ACCESSORS(NicGetSpeed, NicSetSpeed, speed100, 0x04)
#undef NIC_LINK_FLAG_ACCESSORS

SyscoreStatus IPv4IsEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Link>(SYSCORE_SITE, out, size, kFlagMin, SYSCORE_FIELD(L, ipv4Enabled));
}

SyscoreStatus IPv4Enable(const char* value)
{
    // Traced before the value is checked, so a null or invalid text is logged as "Disabling" even
    // though the setter then refuses it.
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s IPv4\n", TRACE_FILE, __LINE__,
                    value != nullptr && value[0] == '1' ? "Enabling" : "Disabling");
    return SyscoreSetFlag<Link>(SYSCORE_SITE, value, SYSCORE_FIELD(L, ipv4Enabled), 0x20);
}

SyscoreStatus NicGetOperatingMode(char* out, uint16_t size)
{
    return SyscoreGetNumber<Link>(SYSCORE_SITE, out, size, kFlagMin, SYSCORE_FIELD(L, mode));
}

SyscoreStatus NicSetOperatingMode(const char* value)
{
    // Exactly one character from 0 to 3. An empty text already fails the first comparison, as its
    // terminator is below '0', so the second character is read only when there is one.
    if (value == nullptr || value[0] < '0' || value[0] > '3' || value[1] != '\0') {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<Link, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(L, mode), static_cast<uint8_t>(value[0] - '0'),
                                          0x08);
}

SyscoreStatus NicReset()
{
    // The NIC is enabled again only if disabling it succeeded; otherwise the first failure is
    // returned and no second request is made.
    SyscoreStatus status = NicEnable("0");
    if (status == SYSCORE_OK) {
        status = NicEnable("1");
    }
    return status;
}

// ---- TCP/IP tuning ------------------------------------------------------------------------

#define NIC_TUNE_ACCESSORS(get, set, member, bit)                                                    \
    SyscoreStatus get(char* out, uint16_t size)                                                       \
    {                                                                                                 \
        return SyscoreGetNumber<Tune>(SYSCORE_SITE, out, size, kTuneMin, SYSCORE_FIELD(T, member));   \
    }                                                                                                 \
    SyscoreStatus set(const char* value)                                                              \
    {                                                                                                 \
        return NetSetNumber<Tune, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(T, member), bit,       \
                                            UINT32_MAX, true);                                        \
    }

// Nine fields with nine single bits from 0x001 to 0x100. The setters allow the whole 32-bit range,
// so the maximum refuses nothing and the errno test alone catches an overflow: "4294967295" is
// accepted, "4294967296" ends as a conversion error.
NIC_TUNE_ACCESSORS(NicGetTcpRetransmitMin, NicSetTcpRetransmitMin, tcpRetransmitMin, 0x001)
NIC_TUNE_ACCESSORS(NicGetTcpRetransmitMax, NicSetTcpRetransmitMax, tcpRetransmitMax, 0x002)
NIC_TUNE_ACCESSORS(NicGetTcpMsl, NicSetTcpMsl, tcpMsl, 0x004)
NIC_TUNE_ACCESSORS(NicGetMtu, NicSetMtu, mtu, 0x008)
NIC_TUNE_ACCESSORS(NicGetIpTtl, NicSetIpTtl, ipTtl, 0x010)
NIC_TUNE_ACCESSORS(NicGetIpReassTtl, NicSetIpReassTtl, reassTtl, 0x020)
NIC_TUNE_ACCESSORS(NicGetTcpSrttBase, NicSetTcpSrttBase, srttBase, 0x040)
NIC_TUNE_ACCESSORS(NicGetTcpSrttDefault, NicSetTcpSrttDefault, srttDefault, 0x080)
NIC_TUNE_ACCESSORS(NicGetIpLocalSubnets, NicSetIpLocalSubnets, ipSubnetsLocal, 0x100)
#undef NIC_TUNE_ACCESSORS

// ---- LOM state and NIC selection ----------------------------------------------------------

SyscoreStatus NicGetActiveLOM(char* out, uint16_t size)
{
    // The answer is the LOM's number, with 0 and 255 set apart: 0 gives "None", 255 gives
    // "Unknown" and 2 gives "NIC2".
    return GetStatusText(SYSCORE_SITE, "NicGetActiveLOM", out, size, 0, QueryLom, [](uint8_t a) -> std::string {
        if (a == 0) {
            return "None";
        }
        if (a == 255) {
            return "Unknown";
        }
        return "NIC" + std::to_string(a);
    });
}

SyscoreStatus NicGetLOMLinkStatus(char* out, uint16_t size)
{
    return GetStatusText(SYSCORE_SITE, "NicGetLOMLinkStatus", out, size, 1, QueryLom,
                         [](uint8_t a) -> std::string { return Lookup(kLinkStatus, a); });
}

SyscoreStatus NicGetLOMLinkSpeed(char* out, uint16_t size)
{
    // Speed and mode share one answer byte. The mask keeps the low half: 0x12 gives 2, hence
    // "1Gb/s".
    return GetStatusText(SYSCORE_SITE, "NicGetLOMLinkSpeed", out, size, 2, QueryLom,
                         [](uint8_t a) -> std::string { return Lookup(kLinkSpeed, a & 0x0F); });
}

SyscoreStatus NicGetLOMLinkMode(char* out, uint16_t size)
{
    // Same query as for the speed, but the high half counts: 0x12 shifted right by four gives 1,
    // hence "Full Duplex".
    return GetStatusText(SYSCORE_SITE, "NicGetLOMLinkMode", out, size, 2, QueryLom,
                         [](uint8_t a) -> std::string { return Lookup(kLinkMode, a >> 4); });
}

SyscoreStatus NicGetNicSelection(char* out, uint16_t size)
{
    // This query is not the LOM one; the 0 merely gives the in/out byte a defined start value.
    return GetStatusText(SYSCORE_SITE, "NicGetNicSelection", out, size, 0,
                         [](uint8_t* a) { return SYSCORE_KIV_CALL(getNicSelection, a); },
                         [](uint8_t a) -> std::string { return Lookup(kSelection, a); });
}
