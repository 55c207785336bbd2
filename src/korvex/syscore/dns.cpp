/*
 * Reads and writes the Kiv's DNS settings as text, one field of a single group per call. Flags and
 * names go through the shared group helpers, while server addresses are parsed here by SetServer,
 * which both address setters use. Each setter names its field and the matching mask bit, and the
 * two must stay paired. No settings are cached, so a getter reads the group anew.
 */
#include "dns.h"

#include "entryfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivDnsDdnsGroup, KIVIPMI_SLOT_getKivDnsDdnsGroup, KIVIPMI_SLOT_setKivDnsDdnsGroup>;
using R = KivDnsDdnsGroup;

constexpr uint16_t kFlagMin = 2;
constexpr uint16_t kServerMin = 12;
// The 64 characters allowed by kKivNameLimit and the ending NUL.
constexpr uint16_t kKivNameMin = 65;
constexpr uint16_t kDomainDhcpMin = 6;
constexpr uint16_t kDomainNameMin = 9;
constexpr size_t kServerTextLimit = 32;
constexpr size_t kKivNameLimit = 64;
constexpr size_t kDomainNameLimit = 255;

// Four dotted decimal numbers in text order; characters after the fourth
// are not looked at. Fewer than four, or one beyond 32 bits: 14; one above
// 255: 2 (never cut to its low byte).
SyscoreStatus SetServer(SyscoreSite site, const char* value, uint8_t (R::*server)[4], uint16_t mask)
{
    // The bounded length test looks at no more than 32 bytes, so a text without an early end is
    // not scanned further. 31 characters is the longest text accepted.
    if (value == nullptr || strnlen(value, kServerTextLimit) >= kServerTextLimit) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t parts[4] = {};
    const char* p = value;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.') {
                return SyscoreFail(site, SYSCORE_CONVERSION);
            }
            ++p;
        }
        if (SyscoreReadDecimal(p, &parts[i]) != SYSCORE_OK) {
            return SyscoreFail(site, SYSCORE_CONVERSION);
        }
    }
    for (uint32_t part : parts) {
        if (part > 255) {
            return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
        }
    }
    // The record is new and not read from the Kiv first, so only the server bytes filled below are
    // meaningful. The mask must therefore name that server and nothing else.
    std::unique_ptr<R> record = Group::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    for (int i = 0; i < 4; ++i) {
        (record.get()->*server)[i] = static_cast<uint8_t>(parts[i]);
    }
    if (Group::Write(mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus DnsEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, kFlagMin, SYSCORE_FIELD(R, registerEnabled));
}

SyscoreStatus DnsEnable(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, registerEnabled), 0x08);
}

SyscoreStatus DnsFromDhcp(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, kFlagMin, SYSCORE_FIELD(R, dhcpEnabled));
}

SyscoreStatus DnsEnableDhcp(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, dhcpEnabled), 0x01);
}

SyscoreStatus DnsGetPrimaryServerAddress(char* out, uint16_t size)
{
    return SyscoreGetAddress<Group>(SYSCORE_SITE, out, size, kServerMin, &R::server1);
}

SyscoreStatus DnsSetPrimaryServerAddress(const char* value)
{
    // The member pointer and the mask choose the same server: server1 goes with 0x02, server2 with
    // 0x04.
    return SetServer(SYSCORE_SITE, value, &R::server1, 0x02);
}

SyscoreStatus DnsGetSecondaryServerAddress(char* out, uint16_t size)
{
    return SyscoreGetAddress<Group>(SYSCORE_SITE, out, size, kServerMin, &R::server2);
}

SyscoreStatus DnsSetSecondaryServerAddress(const char* value)
{
    return SetServer(SYSCORE_SITE, value, &R::server2, 0x04);
}

SyscoreStatus DnsGetKivName(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kKivNameMin, SYSCORE_FIELD(R, kivNameLen),
                                 SYSCORE_FIELD(R, kivName));
}

SyscoreStatus DnsSetKivName(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, kivNameLen), SYSCORE_FIELD(R, kivName), 0x10,
                                 kKivNameLimit, SYSCORE_VALUE_TOO_LONG);
}

// "1" for any non-zero byte, unlike the other flags.
SyscoreStatus DnsDomainNameFromDhcp(char* out, uint16_t size)
{
    if (out == nullptr || size < kDomainDhcpMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<R> record;
    // A failed read returns the helper's own status unchanged, and out is not touched.
    if (SyscoreStatus status = SyscoreGroupRead<Group>(SYSCORE_SITE, record); status != SYSCORE_OK) {
        return status;
    }
    // A stored byte of 2, for example, is shown as "1".
    return SyscorePutText(SYSCORE_SITE, out, size, record->domainNameDhcp != 0 ? "1" : "0");
}

SyscoreStatus DnsDomainNameEnableDhcp(const char* value)
{
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, domainNameDhcp), 0x20);
}

SyscoreStatus DnsGetDomainName(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kDomainNameMin, SYSCORE_FIELD(R, domainNameLen),
                                 SYSCORE_FIELD(R, domainName));
}

SyscoreStatus DnsSetDomainName(const char* value)
{
    // A name over the limit is reported here as SYSCORE_BAD_ARGUMENT, whereas DnsSetKivName passes
    // SYSCORE_VALUE_TOO_LONG for the same case. Callers that tell the codes apart depend on this
    // difference.
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, domainNameLen), SYSCORE_FIELD(R, domainName),
                                 0x40, kDomainNameLimit, SYSCORE_BAD_ARGUMENT);
}
