/*
 * Reads and writes single fields of one IPsec entry as text: the policy name, addresses, ports
 * with their directions, and transform groups. As with the IKE entries, each function hands a
 * field of the record to a SyscoreEntry helper bound to the get and set slots through Group. The
 * three port getters first pass through GetPort, which applies a size rule of its own. Setters
 * also pass an upper bound, or none for a flag, and a single bit that belongs to that field alone.
 */
#include "ipsec.h"

#include "entryfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreEntryGroup<KivIPSecGroup, KIVIPMI_SLOT_getKivIPSecGroup, KIVIPMI_SLOT_setKivIPSecGroup,
                                static_cast<uint8_t>(kKivIPSecEntries)>;
using R = KivIPSecGroup;

// These are the size rules passed by the getters. kByteAbove serves the fields whose setters stop
// at 255 and the direction flags alike.
constexpr int kIdAbove = 3;
constexpr int kNameAbove = 20;
constexpr int kAddressAbove = 40;
constexpr int kByteAbove = 1;
// Limits for the text given to the setters, each one above the size rule of the matching getter.
constexpr size_t kNameBelow = 21;
constexpr size_t kAddressBelow = 41;
// The settings of both transform groups share this 16-bit limit, while the group numbers
// themselves stop at 0xFF.
constexpr uint32_t kGroupSettingMax = 0xFFFF;

// The port getters take a buffer whose size exceeds the text it already
// holds (an empty one passes with any size); that text is measured only
// within the size. The port and its NUL must then fit (else 10).
SyscoreStatus GetPort(SyscoreSite site, uint8_t entry, char* out, uint16_t size, SyscoreField<uint16_t> field)
{
    // The order matters: null and zero are excluded before the old text is measured. With a size
    // of 6, a buffer holding "65535" measures 5 and passes; one without a NUL in its 6 bytes
    // measures 6 and is refused. The caller must therefore initialize the buffer before the call.
    if (out == nullptr || size == 0 || strnlen(out, size) >= size) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // The size rule has already been applied above, so the helper is told to apply none.
    return SyscoreEntryGetNumber<Group>(site, entry, out, size, SYSCORE_ANY_SIZE, field);
}

}  // namespace

SyscoreStatus IPSecGetInstanceID(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetId<Group>(SYSCORE_SITE, entry, out, size, kIdAbove);
}

SyscoreStatus IPSecGetFrPlyName(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetText<Group>(SYSCORE_SITE, entry, out, size, kNameAbove, SYSCORE_FIELD(R, filterPolicyNameLen),
                                      SYSCORE_FIELD(R, filterPolicyName));
}

SyscoreStatus IPSecSetFrPlyName(uint8_t entry, const char* value)
{
    // The bits run from 0x0001 here to 0x2000 at the end, one for each of the 14 setters. A new
    // field needs the next free bit, since a shared one could not tell two fields apart.
    return SyscoreEntrySetText<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, filterPolicyNameLen),
                                      SYSCORE_FIELD(R, filterPolicyName), 0x0001, kNameBelow);
}

SyscoreStatus IPSecGetRemoteAddr(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetText<Group>(SYSCORE_SITE, entry, out, size, kAddressAbove, SYSCORE_FIELD(R, remoteAddressLen),
                                      SYSCORE_FIELD(R, remoteAddress));
}

SyscoreStatus IPSecSetRemoteAddr(uint8_t entry, const char* value)
{
    return SyscoreEntrySetText<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, remoteAddressLen),
                                      SYSCORE_FIELD(R, remoteAddress), 0x0002, kAddressBelow);
}

// Prefixes and transform groups are read whole and refused above 255.
SyscoreStatus IPSecGetRemotePrefix(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, kByteAbove, SYSCORE_FIELD(R, remotePrefix));
}

SyscoreStatus IPSecSetRemotePrefix(uint8_t entry, const char* value)
{
    // 255 is accepted and 256 refused; cut to a byte instead, 256 would be stored as 0.
    return SyscoreEntrySetDecimal<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, remotePrefix), 0x0004, 0xFF);
}

SyscoreStatus IPSecGetProtocolPort(uint8_t entry, char* out, uint16_t size)
{
    // The protocol is a 16-bit field like the ports, so it follows their buffer rule: the caller's
    // buffer must already hold a terminated text.
    return GetPort(SYSCORE_SITE, entry, out, size, SYSCORE_FIELD(R, protocol));
}

SyscoreStatus IPSecSetProtocolPort(uint8_t entry, const char* value)
{
    // 65535 is the largest value the 16-bit field holds, and 65536 is refused.
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, protocol), 0x0008, 0xFFFF);
}

SyscoreStatus IPSecGetProtocolPortDir(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, kByteAbove, SYSCORE_FIELD(R, protocolDirection));
}

SyscoreStatus IPSecSetProtocolPortDir(uint8_t entry, const char* value)
{
    // A direction is set as a flag, so no upper bound is passed. Its getter prints it as a number.
    return SyscoreEntrySetFlag<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, protocolDirection), 0x0010);
}

SyscoreStatus IPSecGetLocalPort(uint8_t entry, char* out, uint16_t size)
{
    return GetPort(SYSCORE_SITE, entry, out, size, SYSCORE_FIELD(R, localPort));
}

SyscoreStatus IPSecSetLocalPort(uint8_t entry, const char* value)
{
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, localPort), 0x0020, 0xFFFF);
}

SyscoreStatus IPSecGetLocalPortDir(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, kByteAbove, SYSCORE_FIELD(R, localPortDirection));
}

SyscoreStatus IPSecSetLocalPortDir(uint8_t entry, const char* value)
{
    return SyscoreEntrySetFlag<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, localPortDirection), 0x0040);
}

SyscoreStatus IPSecGetRemotePort(uint8_t entry, char* out, uint16_t size)
{
    // The remote port is read under the same buffer rule as the local one; a buffer fresh from the
    // stack must be cleared first.
    return GetPort(SYSCORE_SITE, entry, out, size, SYSCORE_FIELD(R, remotePort));
}

SyscoreStatus IPSecSetRemotePort(uint8_t entry, const char* value)
{
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, remotePort), 0x0080, 0xFFFF);
}

SyscoreStatus IPSecGetRemotePortDir(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, kByteAbove, SYSCORE_FIELD(R, remotePortDirection));
}

SyscoreStatus IPSecSetRemotePortDir(uint8_t entry, const char* value)
{
    return SyscoreEntrySetFlag<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, remotePortDirection), 0x0100);
}

SyscoreStatus IPSecGetTrnfmGrp(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, kByteAbove, SYSCORE_FIELD(R, transformGroup));
}

SyscoreStatus IPSecSetTrnfmGrp(uint8_t entry, const char* value)
{
    return SyscoreEntrySetDecimal<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, transformGroup), 0x0200, 0xFF);
}

SyscoreStatus IPSecGetTrnfmGrpSet(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE, SYSCORE_FIELD(R, transformGroupSetting));
}

SyscoreStatus IPSecSetTrnfmGrpSet(uint8_t entry, const char* value)
{
    // The setting goes through the Number helper with a 16-bit bound, whereas the group it belongs
    // to uses the Decimal helper with 0xFF.
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, transformGroupSetting), 0x0400,
                                        kGroupSettingMax);
}

SyscoreStatus IPSecGetTunnelAddr(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetText<Group>(SYSCORE_SITE, entry, out, size, kAddressAbove, SYSCORE_FIELD(R, tunnelAddressLen),
                                      SYSCORE_FIELD(R, tunnelAddress));
}

SyscoreStatus IPSecSetTunnelAddr(uint8_t entry, const char* value)
{
    // The tunnel address has its own length field, separate from that of the remote address, and
    // both obey the same 41 limit.
    return SyscoreEntrySetText<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, tunnelAddressLen),
                                      SYSCORE_FIELD(R, tunnelAddress), 0x0800, kAddressBelow);
}

SyscoreStatus IPSecGetTunnelTrnfmGrp(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, kByteAbove, SYSCORE_FIELD(R, tunnelTransformGroup));
}

SyscoreStatus IPSecSetTunnelTrnfmGrp(uint8_t entry, const char* value)
{
    // The tunnel's transform group has the same bound as the plain one but another field and bit,
    // so setting one does not name the other.
    return SyscoreEntrySetDecimal<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, tunnelTransformGroup), 0x1000, 0xFF);
}

SyscoreStatus IPSecGetTunnelTrnfmGrpSet(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE, SYSCORE_FIELD(R, tunnelTransformGroupSetting));
}

SyscoreStatus IPSecSetTunnelTrnfmGrpSet(uint8_t entry, const char* value)
{
    // 0x2000 is the highest bit in use and needs 14 bits, so the bits must be carried in at least
    // a 16-bit type.
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, tunnelTransformGroupSetting), 0x2000,
                                        kGroupSettingMax);
}
