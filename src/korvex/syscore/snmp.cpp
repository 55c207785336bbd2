/*
 * Reads and writes three fields of one SNMP record, a flag and two texts with a length field,
 * through the shared group templates. SnmpGroup binds those templates to the record type and to
 * its get and set slots, so the functions here only choose the field, the size limits and the mask
 * bit. No state is kept between calls.
 */
#include "snmp.h"

#include "groupfield.h"
#include "kivext.h"

namespace {

using SnmpGroup = SyscoreGroup<KivSnmpGroup, KIVIPMI_SLOT_getKivSnmpGroup, KIVIPMI_SLOT_setKivSnmpGroup>;

// The longest name, 32 characters, and its NUL.
constexpr uint16_t kCommunityBuffer = 33;
constexpr size_t kCommunityMax = 32;

}  // namespace

SyscoreStatus SnmpIsEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<SnmpGroup>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivSnmpGroup, enabled));
}

SyscoreStatus SnmpEnable(const char* value)
{
    return SyscoreSetFlag<SnmpGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(KivSnmpGroup, enabled), 1);
}

SyscoreStatus SnmpGetCommunityNameForGet(char* out, uint16_t size)
{
    return SyscoreGetText<SnmpGroup>(SYSCORE_SITE, out, size, kCommunityBuffer,
                                     SYSCORE_FIELD(KivSnmpGroup, communityLen), SYSCORE_FIELD(KivSnmpGroup, community));
}

SyscoreStatus SnmpSetCommunityNameForGet(const char* value)
{
    // The mask bit names the field to be written: 1 is the flag, 2 this name and 4 the other name,
    // so a changed bit would address another field.
    return SyscoreSetText<SnmpGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(KivSnmpGroup, communityLen),
                                     SYSCORE_FIELD(KivSnmpGroup, community), 2, kCommunityMax,
                                     SYSCORE_VALUE_TOO_LONG);
}

SyscoreStatus SnmpGetCommunityNameForSet(char* out, uint16_t size)
{
    return SyscoreGetText<SnmpGroup>(SYSCORE_SITE, out, size, kCommunityBuffer,
                                     SYSCORE_FIELD(KivSnmpGroup, setCommunityLen),
                                     SYSCORE_FIELD(KivSnmpGroup, setCommunity));
}

SyscoreStatus SnmpSetCommunityNameForSet(const char* value)
{
    return SyscoreSetText<SnmpGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(KivSnmpGroup, setCommunityLen),
                                     SYSCORE_FIELD(KivSnmpGroup, setCommunity), 4, kCommunityMax,
                                     SYSCORE_VALUE_TOO_LONG);
}
