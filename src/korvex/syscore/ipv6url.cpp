/*
 * Reads and writes the controller's IPv6 URL as text, one call for each direction, through the get
 * and set slots of its group.
 */
#include "ipv6url.h"

#include "groupfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivIPv6URLGroup, KIVIPMI_SLOT_getKivIPv6URLGroup, KIVIPMI_SLOT_setKivIPv6URLGroup>;
using R = KivIPv6URLGroup;

// Room for the 81 characters that the group can carry and a terminator: 81 + 1 = 82.
constexpr uint16_t kBufferMin = 82;
// Fewer than 81 characters, although the group itself carries 81.
constexpr size_t kUrlLimit = 80;

}  // namespace

SyscoreStatus IPv6URLGet(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kBufferMin, SYSCORE_FIELD(R, urlLen), SYSCORE_FIELD(R, url));
}

SyscoreStatus IPv6URLSet(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, urlLen), SYSCORE_FIELD(R, url), 0x01, kUrlLimit,
                                 SYSCORE_BAD_ARGUMENT);
}
