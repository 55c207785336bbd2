/*
 * Exposes the serial shell settings as text, one KivSerialShell setting at a time. Getters name
 * the field and how to print it, setters name the field and its mask bit, and the shared group
 * helpers work through the get and set slots bound in Group. Number setters go through SetNumber
 * first, which converts the text. The maximum session count has no field here and is refused
 * outright.
 */
#include "serialcon.h"

#include "groupfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivSerialShell, KIVIPMI_SLOT_getKivSerialShell,
                           KIVIPMI_SLOT_setKivSerialShell>;
using R = KivSerialShell;

// Limits the two text setters hand to SyscoreSetText, along with the too-long status.
constexpr size_t kEscapeKeyMax = 32;
constexpr size_t kLoginCommandMax = 129;

// The number setters of this group check no length and no range.
template <typename F>
SyscoreStatus SetNumber(SyscoreSite site, const char* value, SyscoreField<F> field, uint16_t mask,
                        F (*convert)(const char*))
{
    // Tested here because the converter below runs on value before SyscoreSetField is entered.
    if (value == nullptr) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // F ties the field to its converter: a uint8_t field paired with StrToUINT32 does not compile.
    // The site comes from the accessor, so a failure carries the accessor's site and not this
    // helper's.
    return SyscoreSetField<Group, F>(site, field, convert(value), mask);
}

}  // namespace

SyscoreStatus SerialEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, enabled));
}

SyscoreStatus SerialEnable(const char* value)
{
    // Each setter has a bit of its own, doubling from 0x01 here to 0x100 for the login command. A
    // new setter needs an unused bit; a copied one would pair the value with another field.
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, enabled), 0x01);
}

SyscoreStatus SerialGetShellType(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, shellType));
}

SyscoreStatus SerialSetShellType(const char* value)
{
    return SetNumber<uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, shellType), 0x02, StrToUINT8);
}

SyscoreStatus SerialRedirectEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, redirectionEnabled));
}

SyscoreStatus SerialRedirectEnable(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, redirectionEnabled), 0x04);
}

SyscoreStatus SerialGetMaxSessions(char*, uint16_t)
{
    // The arguments are not looked at, so even a null buffer gets this status.
    return SyscoreFail(SYSCORE_SITE, SYSCORE_NOT_SUPPORTED);
}

SyscoreStatus SerialGetIdleTimeout(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U32_TEXT, SYSCORE_FIELD(R, idleTimeout));
}

SyscoreStatus SerialSetIdleTimeout(const char* value)
{
    return SetNumber<uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, idleTimeout), 0x08, StrToUINT32);
}

SyscoreStatus SerialGetBaudRate(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U32_TEXT, SYSCORE_FIELD(R, baudRate));
}

SyscoreStatus SerialSetBaudRate(const char* value)
{
    return SetNumber<uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, baudRate), 0x10, StrToUINT32);
}

SyscoreStatus SerialAuthDisabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, authDisabled));
}

SyscoreStatus SerialAuthDisable(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, authDisabled), 0x20);
}

SyscoreStatus SerialGetEscKey(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, 1, SYSCORE_FIELD(R, escapeKeyLen), SYSCORE_FIELD(R, escapeKey));
}

SyscoreStatus SerialSetEscKey(const char* value)
{
    // Length and bytes go out together under the single bit 0x40. Storing one without the other
    // would leave them disagreeing.
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, escapeKeyLen), SYSCORE_FIELD(R, escapeKey), 0x40,
                                 kEscapeKeyMax, SYSCORE_VALUE_TOO_LONG);
}

SyscoreStatus SerialGetHistBufferSize(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U32_TEXT, SYSCORE_FIELD(R, historySize));
}

SyscoreStatus SerialSetHistBufferSize(const char* value)
{
    return SetNumber<uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, historySize), 0x80, StrToUINT32);
}

SyscoreStatus SerialGetConsoleLoginCommand(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, 1, SYSCORE_FIELD(R, loginCommandLen),
                                 SYSCORE_FIELD(R, loginCommand));
}

SyscoreStatus SerialSetConsoleLoginCommand(const char* value)
{
    // 0x100 is the first mask that does not fit in eight bits; cut to a byte it would become 0.
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, loginCommandLen), SYSCORE_FIELD(R, loginCommand),
                                 0x100, kLoginCommandMax, SYSCORE_VALUE_TOO_LONG);
}
