/*
 * Ties the settings of the command-line service to fields of the KivMisc record, leaving the group
 * access and the conversion between text and number to the shared SyscoreGet and SyscoreSet
 * templates.
 */
#include "korvexcli.h"

#include "miscgroup.h"

namespace {

using Group = SyscoreMiscGroup;
using R = KivMisc;

}  // namespace

SyscoreStatus KorvexEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, cliEnabled));
}

SyscoreStatus KorvexEnable(const char* value)
{
    // The last argument is the mask bit of the field being written; the three setters here use
    // 0x01, 0x04 and 0x08, so a new one needs its own bit.
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, cliEnabled), 0x01);
}

SyscoreStatus KorvexGetMaxConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, cliMaxSessions));
}

SyscoreStatus KorvexSetMaxConnections(const char* value)
{
    return SyscoreSetNumber<Group, uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, cliMaxSessions), 0x04, StrToUINT8);
}

SyscoreStatus KorvexGetActiveConnections(char*, uint16_t)
{
    // Both parameters are ignored, so the caller's buffer stays as it was.
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus KorvexGetIdleTimeout(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, SYSCORE_U32_TEXT, SYSCORE_FIELD(R, cliIdleTimeout));
}

SyscoreStatus KorvexSetIdleTimeout(const char* value)
{
    return SyscoreSetNumber<Group, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, cliIdleTimeout), 0x08,
                                             StrToUINT32);
}
