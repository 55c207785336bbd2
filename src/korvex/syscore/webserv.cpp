/*
 * Reads and writes the web server settings as text, one group field per call. Getters print a
 * field of the record; setters check the text, convert it and send the field with the mask bit
 * that selects it. Both ports share SetPort and its range check, while the session limit and the
 * idle timeout each have their own conversion.
 */
#include "webserv.h"

#include "groupfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivWebServerCfg, KIVIPMI_SLOT_getKivWebServerCfg,
                           KIVIPMI_SLOT_setKivWebServerCfg>;
using R = KivWebServerCfg;

// Selection bits for the write request; each setter here passes exactly one of them, so the other
// settings are left alone.
constexpr uint16_t kMaskEnabled = 0x01;
constexpr uint16_t kMaskMaxSessions = 0x02;
constexpr uint16_t kMaskIdleTimeout = 0x08;
constexpr uint16_t kMaskHttpPort = 0x10;
constexpr uint16_t kMaskHttpsPort = 0x20;

// A port text: shorter than 64 characters, 1 to 65535.
SyscoreStatus SetPort(SyscoreSite site, const char* value, SyscoreField<uint16_t> field, uint16_t mask)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // Kept in 32 bits until the range is checked: 65536 is seen as too large here, whereas a
    // 16-bit variable would hold 0.
    uint32_t port = StrToUINT32(value);
    if (port < 1 || port > 65535) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // The cast loses nothing, since the value is between 1 and 65535 by now.
    return SyscoreSetField<Group, uint16_t>(site, field, static_cast<uint16_t>(port), mask);
}

}  // namespace

SyscoreStatus WebserverEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, enabled));
}

SyscoreStatus WebserverEnable(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, enabled), kMaskEnabled);
}

SyscoreStatus WebserverGetMaxConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, maxSessions));
}

SyscoreStatus WebserverSetMaxConnections(const char* value)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t sessions = StrToUINT32(value);
    // Zero is accepted, unlike for a port. 256 is refused here because the cast to uint8_t below
    // would turn it into 0.
    if (sessions > 255) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<Group, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(R, maxSessions),
                                           static_cast<uint8_t>(sessions), kMaskMaxSessions);
}

SyscoreStatus WebserverGetActiveConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, activeSessions));
}

SyscoreStatus WebserverGetIdleTimeout(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, 3, SYSCORE_FIELD(R, idleTimeout));
}

SyscoreStatus WebserverSetIdleTimeout(const char* value)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The low 16 bits, widened: no range check of its own.
    uint32_t timeout = StrToUINT16(value);
    // The field is 32 bits wide, but values above 65535 do not reach it: a text of "70000" arrives
    // as 4464.
    return SyscoreSetField<Group, uint32_t>(SYSCORE_SITE, SYSCORE_FIELD(R, idleTimeout), timeout, kMaskIdleTimeout);
}

SyscoreStatus WebserverGetHttpPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, 3, SYSCORE_FIELD(R, httpPort));
}

SyscoreStatus WebserverSetHttpPortNumber(const char* value)
{
    return SetPort(SYSCORE_SITE, value, SYSCORE_FIELD(R, httpPort), kMaskHttpPort);
}

SyscoreStatus WebserverGetHttpsPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, 4, SYSCORE_FIELD(R, httpsPort));
}

SyscoreStatus WebserverSetHttpsPortNumber(const char* value)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: HTTPS port about to be set\n", TRACE_FILE,
                    __LINE__);
    // The status is kept so that the closing trace line can follow. That line is written for a
    // refused port as well, so the returned status is what tells whether the port was stored.
    SyscoreStatus status = SetPort(SYSCORE_SITE, value, SYSCORE_FIELD(R, httpsPort), kMaskHttpsPort);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: HTTPS port set\n", TRACE_FILE, __LINE__);
    return status;
}
