/*
 * Shows and changes the fields of one KivOobSecurity record as text: switches, IPv4 addresses and
 * numbers. The getters name a field and a buffer size and leave the rest to the shared templates.
 * The setters each pass one mask bit of their own, 0x01 to 0x40, so a call changes a single
 * setting. SetAddress and SetNumber add the checks on length and form that come before a write.
 */
#include "sec.h"

#include "entryfield.h"
#include "kivext.h"
#include "netfield.h"

namespace {

// The record is sent whole, so every setter starts from a zeroed one: the
// bytes outside its field's mask are zero, never stale memory.
using Group = SyscoreGroup<KivOobSecurity, KIVIPMI_SLOT_getKivOobSecurity, KIVIPMI_SLOT_setKivOobSecurity>;
using R = KivOobSecurity;

constexpr uint16_t kFlagMin = 2;
constexpr uint16_t kAddressMin = 12;
constexpr uint16_t kMaskMin = 16;
constexpr uint16_t kNumberMin = 2;
// Texts of up to 31 characters go on to be parsed; strnlen stops here, so a longer one is not
// scanned to its end.
constexpr size_t kTextLimit = 32;

// Stores a dotted IPv4 text as four bytes. The member pointer selects the field, so the client
// address and its mask share this path and the same check of form. The field and the mask bit must
// belong together, which nothing here verifies.
SyscoreStatus SetAddress(SyscoreSite site, const char* value, uint8_t (R::*field)[4], uint16_t mask)
{
    if (value == nullptr || strnlen(value, kTextLimit) >= kTextLimit) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (StrIsIpAddress(value) == 0) {
        return SYSCORE_BAD_ARGUMENT;   // a plain refusal, without the assertion line
    }
    uint8_t address[4] = {};
    // Parses into a local array before a record is made, so a failed parse sends nothing. The
    // parser's own status goes back to the caller.
    if (SyscoreStatus status = SscanfIPaddress(value, address); status != SYSCORE_OK) {
        return SyscoreFail(site, status);
    }
    std::unique_ptr<R> record = Group::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // The parameter's type fixes the field at four bytes, the size of the local array.
    memcpy(record.get()->*field, address, sizeof address);
    // The mask must name only the field just filled: the rest of the record is zero, and a wider
    // mask would offer those zeros as settings.
    if (Group::Write(mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Refuses a null or overlong text before NetSetNumber converts and stores it. F is the field's own
// type, so max must not exceed what F can hold.
template <typename F>
SyscoreStatus SetNumber(SyscoreSite site, const char* value, SyscoreField<F> field, uint16_t mask, uint32_t max)
{
    if (value == nullptr || strnlen(value, kTextLimit) >= kTextLimit) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return NetSetNumber<Group, F>(site, value, field, mask, max, true);
}

}  // namespace

SyscoreStatus SecEnforcedClientIpEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, kFlagMin, SYSCORE_FIELD(R, ipRangeEnabled));
}

SyscoreStatus SecEnforcedClientIpEnable(const char* value)
{
    // Sends the switch alone. The address and its mask have bits of their own, so changing all
    // three takes three calls.
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, ipRangeEnabled), 0x01);
}

SyscoreStatus SecGetEnforcedClientIp(char* out, uint16_t size)
{
    return SyscoreGetAddress<Group>(SYSCORE_SITE, out, size, kAddressMin, &R::ipRangeAddress);
}

SyscoreStatus SecSetEnforcedClientIp(const char* value)
{
    return SetAddress(SYSCORE_SITE, value, &R::ipRangeAddress, 0x02);
}

SyscoreStatus SecGetEnforcedClientIpMask(char* out, uint16_t size)
{
    return SyscoreGetAddress<Group>(SYSCORE_SITE, out, size, kMaskMin, &R::ipRangeMask);
}

SyscoreStatus SecSetEnforcedClientIpMask(const char* value)
{
    return SetAddress(SYSCORE_SITE, value, &R::ipRangeMask, 0x04);
}

SyscoreStatus SecGetEnforcedIpBlockEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Group>(SYSCORE_SITE, out, size, kFlagMin, SYSCORE_FIELD(R, ipBlockEnabled));
}

SyscoreStatus SecSetEnforcedIpBlockEnable(const char* value)
{
    // This switch is apart from the one for the client address range, and leaves the count, the
    // window and the penalty time to their own setters.
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, ipBlockEnabled), 0x08);
}

SyscoreStatus SecGetEnforcedIpBlockFailcount(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kNumberMin, SYSCORE_FIELD(R, ipBlockFailCount));
}

// The count is refused above 255, never cut to its low byte.
SyscoreStatus SecSetEnforcedIpBlockFailcount(const char* value)
{
    return SetNumber(SYSCORE_SITE, value, SYSCORE_FIELD(R, ipBlockFailCount), 0x10, 0xFF);
}

SyscoreStatus SecGetEnforcedIpBlockFailWindow(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kNumberMin, SYSCORE_FIELD(R, ipBlockFailWindow));
}

SyscoreStatus SecSetEnforcedIpBlockFailWindow(const char* value)
{
    // The limit is the largest uint32_t, so no narrower range is set here, unlike the failure
    // count with its limit of 255.
    return SetNumber(SYSCORE_SITE, value, SYSCORE_FIELD(R, ipBlockFailWindow), 0x20, UINT32_MAX);
}

SyscoreStatus SecGetEnforcedIpBlockPenaltyTime(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kNumberMin, SYSCORE_FIELD(R, ipBlockPenaltyTime));
}

SyscoreStatus SecSetEnforcedIpBlockPenaltyTime(const char* value)
{
    // Like the window, this takes the full uint32_t range.
    return SetNumber(SYSCORE_SITE, value, SYSCORE_FIELD(R, ipBlockPenaltyTime), 0x40, UINT32_MAX);
}
