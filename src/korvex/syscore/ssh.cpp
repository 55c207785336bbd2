/*
 * Serves the fields of the SSH record as text, through the group templates bound to that record's
 * get and set slots. Each setter passes a mask bit that must agree with the one noted beside the
 * field in KivSshCfg. The port setter converts the text itself and then hands over a finished
 * number, while the other number setters leave the conversion to the template.
 */
#include "ssh.h"

#include <cerrno>

#include "groupfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivSshCfg, KIVIPMI_SLOT_getKivSshCfg, KIVIPMI_SLOT_setKivSshCfg>;
using R = KivSshCfg;

}  // namespace

SyscoreStatus SshEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, enabled));
}

SyscoreStatus SshEnable(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, enabled), 0x01);
}

SyscoreStatus SshGetMaxConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, maxSessions));
}

SyscoreStatus SshSetMaxConnections(const char* value)
{
    return SyscoreSetNumber<Group, uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, maxSessions), 0x02, StrToUINT8);
}

SyscoreStatus SshGetActiveConnections(char* out, uint16_t size)
{
    // The record marks this field read only, so mask bit 0x04 is used by no setter.
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, activeSessions));
}

SyscoreStatus SshGetIdleTimeout(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U32_TEXT, SYSCORE_FIELD(R, idleTimeout));
}

SyscoreStatus SshSetIdleTimeout(const char* value)
{
    // The converter follows the width of the field: 32 bits here, 8 for the session limit.
    return SyscoreSetNumber<Group, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, idleTimeout), 0x08, StrToUINT32);
}

SyscoreStatus SshGetPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U16_TEXT, SYSCORE_FIELD(R, port));
}

SyscoreStatus SshSetPortNumber(const char* value)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Alone of the family, the SSH port watches the conversion for a number
    // beyond the 32-bit range.
    errno = 0;
    // errno had to be cleared first, because a successful conversion does not reset it and an old
    // error would be taken for a new one.
    uint16_t port = StrToUINT16(value);
    if (errno != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscoreSetField<Group, uint16_t>(SYSCORE_SITE, SYSCORE_FIELD(R, port), port, 0x10);
}
