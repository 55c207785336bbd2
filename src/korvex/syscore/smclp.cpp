/*
 * Checks arguments and does nothing more: the getters go through CheckBuffer, the setters through
 * CheckText or, for the switch, ValidateBooleanValue, and the outcome is returned as it stands. A
 * caller that gets 0 from a getter must not read its buffer as an answer, since no byte of it was
 * set here.
 */
#include "smclp.h"

#include "groupfield.h"

namespace {

SyscoreStatus CheckBuffer(SyscoreSite site, const char* out, uint16_t size, uint16_t minSize)
{
    return out != nullptr && size >= minSize ? SYSCORE_OK : SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus CheckText(SyscoreSite site, const char* value)
{
    return SyscoreNumberTextOk(value) ? SYSCORE_OK : SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
}

}  // namespace

SyscoreStatus SmclpEnabled(char* out, uint16_t size)
{
    return CheckBuffer(SYSCORE_SITE, out, size, 2);
}

SyscoreStatus SmclpEnable(const char* value)
{
    return ValidateBooleanValue(value) != 0 ? SYSCORE_OK
                                            : SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus SmclpGetMaxConnections(char* out, uint16_t size)
{
    return CheckBuffer(SYSCORE_SITE, out, size, 2);
}

SyscoreStatus SmclpSetMaxConnections(const char* value)
{
    return CheckText(SYSCORE_SITE, value);
}

SyscoreStatus SmclpGetActiveConnections(char* out, uint16_t size)
{
    return CheckBuffer(SYSCORE_SITE, out, size, 2);
}

SyscoreStatus SmclpGetIdleTimeout(char* out, uint16_t size)
{
    // Three bytes leave room for two characters and the NUL; the other getters here ask for one
    // character and the NUL.
    return CheckBuffer(SYSCORE_SITE, out, size, 3);
}

SyscoreStatus SmclpSetIdleTimeout(const char* value)
{
    return CheckText(SYSCORE_SITE, value);
}
