#include "smtp.h"

#include "miscgroup.h"

namespace {

// The getter's buffer holds the longest stored text (255) as the Kiv's
// field of 256 bytes and a NUL.
constexpr uint16_t kServerBuffer = 257;
constexpr size_t kServerMax = 255;

}  // namespace

SyscoreStatus SmtpGetServerIpAddress(char* out, uint16_t size)
{
    return SyscoreGetText<SyscoreMiscGroup>(SYSCORE_SITE, out, size, kServerBuffer,
                                            SYSCORE_FIELD(KivMisc, smtpServerLen), SYSCORE_FIELD(KivMisc, smtpServer));
}

SyscoreStatus SmtpSetServerIpAddress(const char* value)
{
    // Any text is taken: it is not checked as a host name or an address.
    return SyscoreSetText<SyscoreMiscGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(KivMisc, smtpServerLen),
                                            SYSCORE_FIELD(KivMisc, smtpServer), 0x10, kServerMax,
                                            SYSCORE_BAD_ARGUMENT);
}
