/*
 * Reads and writes the fields of one controller record, KivIPv6ExtGroup, as text. Every accessor
 * goes through the Group binding, which ties the record to its get and set slots, and hands over
 * the field's position and its own call site. Getters add the smallest buffer they accept, setters
 * a bit that differs from setter to setter. Extended addresses 3 to 15 lie in equal blocks, so a
 * macro generates their getters over two templates that compute the offset at compile time. The
 * prefix length is range checked here, before it is narrowed to a byte.
 */
#include "ipv6.h"

#include "entryfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivIPv6ExtGroup, KIVIPMI_SLOT_getKivIPv6ExtGroup, KIVIPMI_SLOT_setKivIPv6ExtGroup>;
using R = KivIPv6ExtGroup;

// Room for one character and its terminator, the least that a flag or a one-digit number needs.
// The DNS, link-local and extended address getters start from this size too.
constexpr uint16_t kMin = 2;
// Holds the longest address, 39 characters, with its terminator and one byte to spare.
constexpr uint16_t kAddressMin = 41;
// A fully written IPv6 address has eight groups of four hex digits and seven colons: 8 * 4 + 7 =
// 39.
constexpr size_t kAddressLimit = 39;
// One more than the longest accepted text, so strnlen can stop at five and still tell four
// characters from too many.
constexpr size_t kPrefixTextLimit = 5;
// One length byte, 40 address bytes and one prefix byte make 42. The assertion stops the build if
// padding or a changed field alters the stride that BlockOffset multiplies.
constexpr size_t kBlockSize = sizeof(KivIPv6ExtAddress);
static_assert(kBlockSize == 42);

// Extended address n (3 to 15): its block, 42 bytes after that of n - 1.
template <int N>
constexpr size_t BlockOffset()
{
    static_assert(N >= 3 && N <= 15);
    // For N = 5 this is 42 * 2 = 84 bytes past the start of ext.
    return offsetof(R, ext) + kBlockSize * (N - 3);
}

// Adds the offsets inside the block to that of the block, so the length byte and the text belong
// to the same address. The site is a parameter so that it stays that of the public accessor.
template <int N>
SyscoreStatus GetExtAddress(SyscoreSite site, char* out, uint16_t size)
{
    constexpr size_t block = BlockOffset<N>();
    return SyscoreGetText<Group>(site, out, size, kMin,
                                 SyscoreField<uint8_t>{block + offsetof(KivIPv6ExtAddress, addressLen)},
                                 SyscoreField<char[40]>{block + offsetof(KivIPv6ExtAddress, address)});
}

template <int N>
SyscoreStatus GetExtPrefix(SyscoreSite site, char* out, uint16_t size)
{
    constexpr size_t block = BlockOffset<N>();
    return SyscoreGetNumber<Group>(site, out, size, kMin,
                                   SyscoreField<uint8_t>{block + offsetof(KivIPv6ExtAddress, prefixLength)});
}

}  // namespace

SyscoreStatus IPv6Enable(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, enabled));
}

SyscoreStatus IPv6Enabled(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, enabled), 0x001);
}

SyscoreStatus IPv6GetIPAddress(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kAddressMin, SYSCORE_FIELD(R, addressLen),
                                 SYSCORE_FIELD(R, address));
}

SyscoreStatus IPv6SetIPAddress(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, addressLen), SYSCORE_FIELD(R, address), 0x002,
                                 kAddressLimit, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus IPv6GetIPGateway(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kAddressMin, SYSCORE_FIELD(R, gatewayLen),
                                 SYSCORE_FIELD(R, gateway));
}

SyscoreStatus IPv6SetIPGateway(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, gatewayLen), SYSCORE_FIELD(R, gateway), 0x004,
                                 kAddressLimit, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus IPv6GetPrefixLen(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, prefixLen));
}

// At most four characters, read whole: above 255 is refused, never cut to
// its low byte.
SyscoreStatus IPv6SetPrefixLen(const char* value)
{
    // The length is tested before any digit is read: "12345" is refused here, while "1234" passes
    // and fails the range test below. Null comes first, since strnlen would read through it.
    if (value == nullptr || strnlen(value, kPrefixTextLimit) >= kPrefixTextLimit) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t number = 0;
    const char* p = value;
    if (SyscoreReadDecimal(p, &number) != SYSCORE_OK) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    // Compared at 32 bits, since a cast made first would turn 256 into 0 and let it through.
    if (number > 0xFF) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<Group, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(R, prefixLen), static_cast<uint8_t>(number),
                                           0x008);
}

SyscoreStatus IPv6GetAutoConfig(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, autoConfig));
}

SyscoreStatus IPv6SetAutoConfig(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, autoConfig), 0x010);
}

// The stored byte as it is, not normalised to "0" or "1".
SyscoreStatus IPv6GetAutoDns(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, autoDns));
}

SyscoreStatus IPv6SetAutoDns(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, autoDns), 0x080);
}

SyscoreStatus IPv6GetDnsSr1Address(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, dns1Len), SYSCORE_FIELD(R, dns1));
}

SyscoreStatus IPv6SetDnsSr1Address(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, dns1Len), SYSCORE_FIELD(R, dns1), 0x100,
                                 kAddressLimit, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus IPv6GetDnsSr2Address(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, dns2Len), SYSCORE_FIELD(R, dns2));
}

SyscoreStatus IPv6SetDnsSr2Address(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, dns2Len), SYSCORE_FIELD(R, dns2), 0x200,
                                 kAddressLimit, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus IPv6GetLinkAddress(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, linkLocalLen),
                                 SYSCORE_FIELD(R, linkLocal));
}

SyscoreStatus IPv6GetLinkLocalPrefixLen(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, linkLocalPrefixLength));
}

// Address 2 has members of its own outside the ext array, which is why BlockOffset starts at 3.
SyscoreStatus IPv6GetExtAddr2(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, ext2Len), SYSCORE_FIELD(R, ext2));
}

SyscoreStatus IPv6GetExtAddr2PrefixLen(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kMin, SYSCORE_FIELD(R, ext2PrefixLength));
}

// Extended addresses 3 to 15 and their prefix lengths: one family each.
#define IPV6_EXT_ADDRESS(n)                                                    \
    SyscoreStatus IPv6GetExtAddr##n(char* out, uint16_t size)                  \
    {                                                                          \
        return GetExtAddress<n>(SYSCORE_SITE, out, size);                      \
    }                                                                          \
    SyscoreStatus IPv6GetExtAddr##n##PrefixLen(char* out, uint16_t size)       \
    {                                                                          \
        return GetExtPrefix<n>(SYSCORE_SITE, out, size);                       \
    }
// Each line defines the address getter and the prefix getter of one number. The argument must be a
// plain literal, as it is pasted into the function names and also serves as the template argument.
// A number dropped here leaves two functions of ipv6.h declared but undefined.
IPV6_EXT_ADDRESS(3)
IPV6_EXT_ADDRESS(4)
IPV6_EXT_ADDRESS(5)
IPV6_EXT_ADDRESS(6)
IPV6_EXT_ADDRESS(7)
IPV6_EXT_ADDRESS(8)
IPV6_EXT_ADDRESS(9)
IPV6_EXT_ADDRESS(10)
IPV6_EXT_ADDRESS(11)
IPV6_EXT_ADDRESS(12)
IPV6_EXT_ADDRESS(13)
IPV6_EXT_ADDRESS(14)
IPV6_EXT_ADDRESS(15)
#undef IPV6_EXT_ADDRESS
