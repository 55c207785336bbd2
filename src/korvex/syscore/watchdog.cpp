/*
 * Decodes the IPMI watchdog timer record into text. The getters go through Read, which checks the
 * output buffer and then fetches a fresh record, so two countdowns read one after the other come
 * from different moments.
 */
#include "watchdog.h"

#include <array>

#include "groupfield.h"

namespace {

// The Get Watchdog Timer data: use, actions, pre-timeout interval,
// expiration flags, initial and present countdown (100 ms, little-endian).
constexpr size_t kRecordSize = 8, kActions = 1, kInitial = 4, kPresent = 6;
// Far more than the longest answer, "Power Cycle", which takes 12 bytes with its NUL.
constexpr uint16_t kMinBuffer = 65;

// Indexed by the action code from the record, so the order of the names matters.
constexpr std::array<const char*, 4> kActionNames = {"None", "Reboot", "Power Off", "Power Cycle"};

SyscoreStatus Read(SyscoreSite site, char* out, uint16_t size, std::array<uint8_t, kRecordSize>& record)
{
    // Tested before the request, so an unusable buffer costs no controller call.
    if (out == nullptr || size < kMinBuffer) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (SYSCORE_KIV_CALL(getWatchdogTimer, record.data()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// A countdown in whole seconds, the tenths dropped.
SyscoreStatus GetCountdown(SyscoreSite site, char* out, uint16_t size, size_t offset)
{
    std::array<uint8_t, kRecordSize> record{};
    if (SyscoreStatus status = Read(site, out, size, record); status != SYSCORE_OK) {
        return status;
    }
    // The low byte comes first: 0x58 0x02 is 600 tenths and is printed as "60".
    const unsigned tenths = record[offset] | (record[offset + 1] << 8);
    char text[SYSCORE_U16_TEXT];
    if (!StrFormatBounded(text, sizeof text, "%u", tenths / 10)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

}  // namespace

SyscoreStatus WatchdogGetRecoveryAction(char* out, uint16_t size)
{
    std::array<uint8_t, kRecordSize> record{};
    if (SyscoreStatus status = Read(SYSCORE_SITE, out, size, record); status != SYSCORE_OK) {
        return status;
    }
    // The action is in the low three bits; 0x13 gives 3, "Power Cycle".
    const uint8_t action = record[kActions] & 0x07;
    if (action >= kActionNames.size()) {
        // Actions 4 to 7 are reserved: nothing is written.
        TRACE_ASSERT_FAILED();
        return SYSCORE_OK;
    }
    return SyscorePutText(SYSCORE_SITE, out, size, kActionNames[action]);
}

SyscoreStatus WatchdogGetInitialCountdown(char* out, uint16_t size)
{
    return GetCountdown(SYSCORE_SITE, out, size, kInitial);
}

SyscoreStatus WatchdogGetPresentCountdown(char* out, uint16_t size)
{
    return GetCountdown(SYSCORE_SITE, out, size, kPresent);
}
