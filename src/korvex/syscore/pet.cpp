/*
 * Reads and writes the IPv4 address of a LAN alert destination and the on/off state of an alert
 * policy entry, as text on the caller's side and as bytes or numbers on the Kiv's. Each accessor
 * checks its pointer or value and, where a range is enforced here, its index before it makes a
 * single Kiv call, so a refused argument changes nothing. A nonzero result from the Kiv becomes
 * SYSCORE_FAILED. No state is kept between calls.
 */
#include "pet.h"

#include <cstdio>

#include "groupfield.h"

namespace {

constexpr uint8_t kDestinations = 4;
constexpr uint8_t kPolicyEntries = 39;
// Smaller buffers are refused although the index itself needs only one digit and its NUL.
constexpr uint16_t kIndexBuffer = 33;
// The text must end before this many bytes, so the longest one accepted has 32 characters.
constexpr size_t kAddressTextLimit = 33;

// Logs the refusal under the caller's site, so the trace names the accessor and not this helper;
// callers then return the status directly.
bool DestinationOk(SyscoreSite site, uint8_t index)
{
    if (index >= 1 && index <= kDestinations) {
        return true;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid alert index specified: %d\n", site.file, site.line,
                    index);
    return false;
}

}  // namespace

SyscoreStatus PetGetEventIndex(uint8_t index, char* out, uint16_t size)
{
    if (out == nullptr || size < kIndexBuffer) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (index < 1 || index > kDestinations) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid PET Event index specified: %d\n", TRACE_FILE,
                        __LINE__, index);
        return SYSCORE_BAD_ARGUMENT;
    }
    // Three digits and a NUL hold any uint8_t value.
    char text[4];
    if (!StrFormatBounded(text, sizeof text, "%d", index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus PetGetDestinationAddress(uint8_t index, char* out, uint16_t size)
{
    // SprintfIPaddress is not told the size, so this test is what guarantees it room: at least 33
    // bytes.
    if (out == nullptr || size <= 32) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (!DestinationOk(SYSCORE_SITE, index)) {
        return SYSCORE_BAD_ARGUMENT;
    }
    uint8_t address[4] = {};
    if (SYSCORE_KIV_CALL(getPetAlertDest, index, address) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SprintfIPaddress(out, address);
}

SyscoreStatus PetSetDestinationAddress(uint8_t index, const char* value)
{
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (!DestinationOk(SYSCORE_SITE, index)) {
        return SYSCORE_BAD_ARGUMENT;
    }
    if (strnlen(value, kAddressTextLimit) >= kAddressTextLimit) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid IP address specified: %s\n", TRACE_FILE,
                        __LINE__, value);
        return SYSCORE_BAD_ARGUMENT;
    }
    // Four numbers of 0 to 255: a part above 255 is refused, never sent as
    // its low 8 bits.
    unsigned part[4];
    // All four conversions must succeed: "10.0.0" yields three and is refused.
    if (sscanf(value, "%u.%u.%u.%u", &part[0], &part[1], &part[2], &part[3]) != 4) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    uint8_t address[4];
    // The loop finishes before the Kiv is called, so a bad last part cannot leave a half-changed
    // address.
    for (size_t i = 0; i < 4; ++i) {
        if (part[i] > 255) {
            return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
        }
        address[i] = static_cast<uint8_t>(part[i]);
    }
    if (SYSCORE_KIV_CALL(setPetAlertDest, index, address) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus PetGetAlertEnable(uint8_t index, char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The index here is a policy entry, 1 to 39, not just one of the four destinations.
    if (index == 0 || index > kPolicyEntries) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid PEF index specified: %d\n", TRACE_FILE, __LINE__,
                        index);
        return SYSCORE_BAD_ARGUMENT;
    }
    uint32_t state = 0;
    if (SYSCORE_KIV_CALL(getPefAlertPolicyTblEntryState, index, &state) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // Only state 1 reads as on; any other number is shown as "0".
    return SyscorePutText(SYSCORE_SITE, out, size, state == 1 ? "1" : "0");
}

SyscoreStatus PetSetAlertEnable(uint8_t index, const char* value)
{
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The index goes to the Kiv unchecked: it refuses an entry it lacks.
    if (SYSCORE_KIV_CALL(setPefAlertPolicyTblEntryState, index, value[0] == '1' ? 1u : 0u) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}
