/*
 * Maps each telnet setting to one field of the KivTelnetCfg record and lets the shared group
 * templates do the reading, conversion and writing. Setters pass a mask bit of their own together
 * with the field, and numeric ones also pass a parser that matches the field's width. Nothing is
 * kept between calls.
 */
#include "telnet.h"

#include "groupfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivTelnetCfg, KIVIPMI_SLOT_getKivTelnetCfg, KIVIPMI_SLOT_setKivTelnetCfg>;
using R = KivTelnetCfg;

}  // namespace

SyscoreStatus TelnetEnabled(char* out, uint16_t size)
{
    // Two bytes hold the flag's one digit and the terminator.
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, enabled));
}

SyscoreStatus TelnetEnable(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, enabled), 0x01);
}

SyscoreStatus TelnetGetMaxConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, maxSessions));
}

SyscoreStatus TelnetSetMaxConnections(const char* value)
{
    return SyscoreSetNumber<Group, uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, maxSessions), 0x02, StrToUINT8);
}

// The session count is read only: it has no setter, and no setter in this file passes the bit
// 0x04.
SyscoreStatus TelnetGetActiveConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, activeSessions));
}

SyscoreStatus TelnetGetIdleTimeout(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U32_TEXT, SYSCORE_FIELD(R, idleTimeout));
}

SyscoreStatus TelnetSetIdleTimeout(const char* value)
{
    return SyscoreSetNumber<Group, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, idleTimeout), 0x08, StrToUINT32);
}

SyscoreStatus TelnetGetPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U16_TEXT, SYSCORE_FIELD(R, port));
}

SyscoreStatus TelnetSetPortNumber(const char* value)
{
    // The type argument, the parser and the field must agree on 16 bits; changing the width means
    // changing all three.
    return SyscoreSetNumber<Group, uint16_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, port), 0x10, StrToUINT16);
}

SyscoreStatus Telnet7fBackspaceEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, _7fBackspaceEnabled));
}

SyscoreStatus Telnet7fBackspaceEnable(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, _7fBackspaceEnabled), 0x20);
}
