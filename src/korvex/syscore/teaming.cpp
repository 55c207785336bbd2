/*
 * Converts NIC teaming settings between text and the fields of one record, KivNicTeamingGroup, and
 * keeps no state of its own between calls. Each setter hands over its field with a mask bit that
 * no other setter here uses, from 0x01 for the mode to 0x100 for the primary. The two mode getters
 * share GetRanged, which checks the stored value, and the ARP target getter copies its text
 * itself. The other accessors leave reading, conversion and writing to the shared group templates.
 */
#include "teaming.h"

#include "groupfield.h"
#include "kivext.h"
#include "netfield.h"

namespace {

using Group = SyscoreGroup<KivNicTeamingGroup, KIVIPMI_SLOT_getKivNicTeamingGroup, KIVIPMI_SLOT_setKivNicTeamingGroup>;
using R = KivNicTeamingGroup;

// Limits both directions: GetRanged refuses a larger stored value and the setter is given the same
// maximum.
constexpr uint8_t kMaxMode = 6;
constexpr uint8_t kMaxPollMode = 1;
constexpr uint16_t kModeMin = 2;
constexpr uint16_t kNumberMin = 9;
constexpr uint16_t kLacpMin = 3;
constexpr uint16_t kPrimaryMin = 2;
// Room for the 255 characters of kArpTargetLimit plus the terminator, so the two constants must
// change together.
constexpr uint16_t kArpTargetMin = 256;
constexpr size_t kArpTargetLimit = 255;

// Mode getters: a value outside the known range is 15 and nothing is printed.
SyscoreStatus GetRanged(SyscoreSite site, char* out, uint16_t size, SyscoreField<uint8_t> field, uint8_t max)
{
    // One digit and a terminator are enough because the maxima passed in, 6 and 1, are single
    // digits. A maximum of 10 or more would need a larger minimum size.
    if (out == nullptr || size < kModeMin) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<R> record;
    if (SyscoreStatus status = SyscoreGroupRead<Group>(site, record); status != SYSCORE_OK) {
        return status;
    }
    uint8_t value = SyscoreLoad(record.get(), field);
    // Tested before anything is printed, so a stored mode of 7 ends here and out is not written.
    if (value > max) {
        return SyscoreFail(site, SYSCORE_UNEXPECTED);
    }
    char text[4];
    if (!StrFormatBounded(text, sizeof text, "%u", static_cast<unsigned>(value))) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

}  // namespace

SyscoreStatus NicGetTeamingMode(char* out, uint16_t size)
{
    return GetRanged(SYSCORE_SITE, out, size, SYSCORE_FIELD(R, mode), kMaxMode);
}

// With the limit applied to the whole number, 258 is refused; cut to a byte first, it would pass
// as mode 2.
SyscoreStatus NicSetTeamingMode(const char* value)
{
    // The range is tested on the whole number, before it is cut to a byte.
    return NetSetNumber<Group, uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, mode), 0x01, kMaxMode, false);
}

SyscoreStatus NicGetTeamingPollMode(char* out, uint16_t size)
{
    return GetRanged(SYSCORE_SITE, out, size, SYSCORE_FIELD(R, pollMode), kMaxPollMode);
}

SyscoreStatus NicSetTeamingPollMode(const char* value)
{
    return NetSetNumber<Group, uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, pollMode), 0x02, kMaxPollMode, false);
}

SyscoreStatus NicGetTeamingArpInterval(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kNumberMin, SYSCORE_FIELD(R, arpInterval));
}

SyscoreStatus NicSetTeamingArpInterval(const char* value)
{
    return NetSetNumber<Group, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, arpInterval), 0x04, UINT32_MAX, true);
}

SyscoreStatus NicGetTeamingArpIpTarget(char* out, uint16_t size)
{
    if (out == nullptr || size < kArpTargetMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<R> record;
    if (SyscoreStatus status = SyscoreGroupRead<Group>(SYSCORE_SITE, record); status != SYSCORE_OK) {
        return status;
    }
    // At most 255 characters: with at least 256 bytes the text is always terminated.
    memset(out, 0, size);
    // The length comes from the record and no terminator is copied, so the zeros written just
    // before must come first. A length of 0 leaves an empty string.
    memcpy(out, record->arpTarget, record->arpTargetLen);
    return SYSCORE_OK;
}

SyscoreStatus NicSetTeamingArpIpTarget(const char* value)
{
    // The text and its length are separate fields of the record but go out under the single bit
    // 0x08.
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, arpTargetLen), SYSCORE_FIELD(R, arpTarget),
                                 0x08, kArpTargetLimit, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus NicGetTeamingLacpRate(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kLacpMin, SYSCORE_FIELD(R, lacpRate));
}

SyscoreStatus NicSetTeamingLacpRate(const char* value)
{
    // 0xFF is the full range of the byte, so no narrower set of rates is enforced here, unlike the
    // two modes.
    return NetSetNumber<Group, uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, lacpRate), 0x10, 0xFF, false);
}

SyscoreStatus NicGetTeamingDownDelay(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kNumberMin, SYSCORE_FIELD(R, downDelay));
}

SyscoreStatus NicSetTeamingDownDelay(const char* value)
{
    return NetSetNumber<Group, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, downDelay), 0x20, UINT32_MAX, true);
}

SyscoreStatus NicGetTeamingUpDelay(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kNumberMin, SYSCORE_FIELD(R, upDelay));
}

SyscoreStatus NicSetTeamingUpDelay(const char* value)
{
    return NetSetNumber<Group, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, upDelay), 0x40, UINT32_MAX, true);
}

SyscoreStatus NicGetTeamingMiiMon(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kNumberMin, SYSCORE_FIELD(R, miiMon));
}

SyscoreStatus NicSetTeamingMiiMon(const char* value)
{
    return NetSetNumber<Group, uint32_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, miiMon), 0x80, UINT32_MAX, true);
}

SyscoreStatus NicGetTeamingPrimary(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, kPrimaryMin, SYSCORE_FIELD(R, primary));
}

SyscoreStatus NicSetTeamingPrimary(const char* value)
{
    // This bit is the ninth, so the mask no longer fits in a byte.
    return NetSetNumber<Group, uint8_t>(SYSCORE_SITE, value, SYSCORE_FIELD(R, primary), 0x100, 0xFF, false);
}
