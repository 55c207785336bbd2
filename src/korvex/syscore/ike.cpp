/*
 * Reads and writes single fields of one IKE entry as text, so that a caller never handles the
 * KivIkeGroup record itself. Each function is one call to a shared SyscoreEntry helper,
 * instantiated with Group, which binds the record type to its get slot, its set slot and the entry
 * count. A getter names the field and a size rule; a setter names the field, a bit of its own and
 * an upper bound. No state is kept here between calls, and the helper's status goes back to the
 * caller unchanged.
 */
#include "ike.h"

#include "entryfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreEntryGroup<KivIkeGroup, KIVIPMI_SLOT_getKivIkeGroup, KIVIPMI_SLOT_setKivIkeGroup,
                                static_cast<uint8_t>(kKivIkeEntries)>;
using R = KivIkeGroup;

// The Above values are the size rules the getters pass for the caller's buffer. They belong to the
// output side only and play no part in the setters.
constexpr int kIdAbove = 3;
constexpr int kNameAbove = 20;
constexpr int kAddressAbove = 40;
constexpr int kPrefixAbove = 1;
// The Below values bound the text given to the setters. Each is one more than the matching Above
// value, 21 against 20 and 41 against 40, so change the two together.
constexpr size_t kNameBelow = 21;
constexpr size_t kAddressBelow = 41;

}  // namespace

SyscoreStatus IkeGetInstanceID(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetId<Group>(SYSCORE_SITE, entry, out, size, kIdAbove);
}

SyscoreStatus IkeGetFrPlyName(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetText<Group>(SYSCORE_SITE, entry, out, size, kNameAbove,
                                      SYSCORE_FIELD(R, filterPolicyNameLen), SYSCORE_FIELD(R, filterPolicyName));
}

SyscoreStatus IkeSetFrPlyName(uint8_t entry, const char* value)
{
    // Length and text are two fields of the record and go to the helper as a pair; naming the
    // length of another field here would break both. 0x001 is the first of nine single bits, one
    // for each setter.
    return SyscoreEntrySetText<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, filterPolicyNameLen),
                                      SYSCORE_FIELD(R, filterPolicyName), 0x001, kNameBelow);
}

SyscoreStatus IkeGetRemoteAddr(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetText<Group>(SYSCORE_SITE, entry, out, size, kAddressAbove,
                                      SYSCORE_FIELD(R, remoteAddressLen), SYSCORE_FIELD(R, remoteAddress));
}

SyscoreStatus IkeSetRemoteAddr(uint8_t entry, const char* value)
{
    return SyscoreEntrySetText<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, remoteAddressLen),
                                      SYSCORE_FIELD(R, remoteAddress), 0x002, kAddressBelow);
}

SyscoreStatus IkeGetRemotePrefix(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, kPrefixAbove, SYSCORE_FIELD(R, remotePrefix));
}

SyscoreStatus IkeSetRemotePrefix(uint8_t entry, const char* value)
{
    // The prefix goes through the Decimal helper, unlike the codes below, with 0xFF as its bound
    // because that is the largest value a byte holds.
    return SyscoreEntrySetDecimal<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, remotePrefix), 0x004, 0xFF);
}

// The lifetime and the codes take no size rule; their text is still bound
// to the caller's size.
SyscoreStatus IkeGetSaLifetime(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE,
                                        SYSCORE_FIELD(R, saLifetime));
}

SyscoreStatus IkeSetSaLifetime(uint8_t entry, const char* value)
{
    // 0xFFFF is the highest lifetime accepted, the full range of 16 bits.
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, saLifetime), 0x008, 0xFFFF);
}

SyscoreStatus IkeGetPfsMode(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE, SYSCORE_FIELD(R, pfsMode));
}

// The code setters test the range on the whole number, before it is cut to
// a byte.
SyscoreStatus IkeSetPfsMode(uint8_t entry, const char* value)
{
    // The bound is 2, so 3 is refused. The order matters for a text such as "258": that is 0x102,
    // which cut to a byte first would become 2 and pass.
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, pfsMode), 0x010, 2);
}

SyscoreStatus IkeGetDhGrp(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE, SYSCORE_FIELD(R, dhGroup));
}

SyscoreStatus IkeSetDhGrp(uint8_t entry, const char* value)
{
    // Only codes up to 1 pass here, one fewer than for the PFS mode.
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, dhGroup), 0x020, 1);
}

SyscoreStatus IkeGetAuth(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE,
                                        SYSCORE_FIELD(R, authentication));
}

SyscoreStatus IkeSetAuth(uint8_t entry, const char* value)
{
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, authentication), 0x040, 2);
}

SyscoreStatus IkeGetEncryption(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE,
                                        SYSCORE_FIELD(R, encryption));
}

SyscoreStatus IkeSetEncryption(uint8_t entry, const char* value)
{
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, encryption), 0x080, 1);
}

SyscoreStatus IkeGetHash(uint8_t entry, char* out, uint16_t size)
{
    return SyscoreEntryGetNumber<Group>(SYSCORE_SITE, entry, out, size, SYSCORE_ANY_SIZE, SYSCORE_FIELD(R, hash));
}

SyscoreStatus IkeSetHash(uint8_t entry, const char* value)
{
    // 0x100 is the ninth bit and no longer fits in a byte, so the bits must travel in a wider
    // type.
    return SyscoreEntrySetNumber<Group>(SYSCORE_SITE, entry, value, SYSCORE_FIELD(R, hash), 0x100, 1);
}
