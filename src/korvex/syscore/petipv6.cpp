/*
 * Reads and writes the address text of an IPv6 alert destination and the switch of its alert
 * policy entry. Addresses pass through as text in both directions, checked for length and content
 * but not parsed here. The policy calls use the same entry table as IPv4, so the destination
 * number is shifted by kPolicyOffset first. Arguments are checked before the one Kiv call each
 * accessor makes, and no state is kept between calls.
 */
#include "petipv6.h"

#include "groupfield.h"

namespace {

constexpr uint8_t kDestinations = 4;
constexpr uint8_t kPolicyEntries = 39;
// The IPv4 destinations hold policy entries 1 to 4; destination n is n + 4.
constexpr uint8_t kPolicyOffset = 4;
// The longest plain IPv6 form has eight groups of four digits and seven colons, 39 characters,
// plus the NUL.
constexpr uint16_t kTextBuffer = 40;
constexpr size_t kTextLimit = 40;

// Logs under the caller's site, so the trace points at the accessor that was given the bad number.
bool DestinationOk(SyscoreSite site, uint8_t destination)
{
    if (destination >= 1 && destination <= kDestinations) {
        return true;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid alert index specified: %d\n", site.file, site.line,
                    destination);
    return false;
}

}  // namespace

SyscoreStatus PetIpv6GetEventIndex(uint8_t destination, char* out, uint16_t size)
{
    if (out == nullptr || size < kTextBuffer || destination < 1 || destination > kDestinations) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    char text[4];
    if (!StrFormatBounded(text, sizeof text, "%d", destination)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus PetIpv6GetDestinationAddress(uint8_t destination, char* out, uint16_t size)
{
    if (out == nullptr || size < kTextBuffer) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (!DestinationOk(SYSCORE_SITE, destination)) {
        return SYSCORE_BAD_ARGUMENT;
    }
    // The buffer starts zeroed and the length below is counted over its first 39 bytes only, so a
    // text that fills it is still measured within bounds.
    char text[kTextBuffer] = {};
    if (SYSCORE_KIV_CALL(getPetIpv6AlertDest, destination, text) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    std::string_view stored;
    // Text the Kiv returns is checked before it is handed out; a refusal here counts as a failed
    // read, not as a bad argument.
    if (!SyscoreStoredText(text, sizeof text - 1, strnlen(text, sizeof text - 1), stored)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, stored);
}

SyscoreStatus PetIpv6SetDestinationAddress(uint8_t destination, const char* value)
{
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (!DestinationOk(SYSCORE_SITE, destination)) {
        return SYSCORE_BAD_ARGUMENT;
    }
    // Counting stops at 40, so 39 characters pass and 40 or more are refused. A checked view
    // shorter than the text is refused too, since the Kiv is sent the whole of value and not the
    // view.
    size_t n = strnlen(value, kTextLimit);
    std::string_view checked;
    if (n >= kTextLimit || !SyscoreStoredText(value, kTextLimit, n, checked) || checked.size() != n) {
        // Logs the reason instead of the text, which may hold control characters or run on past
        // the limit.
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid IP address specified: %s\n", TRACE_FILE,
                        __LINE__, n >= kTextLimit ? "(too long)" : "(control character)");
        return SYSCORE_BAD_ARGUMENT;
    }
    // The form of the address is the Kiv's to judge.
    if (SYSCORE_KIV_CALL(setPetIpv6AlertDest, destination, value) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus PetIpv6GetAlertEnable(uint8_t destination, char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (destination < 1 || destination > kPolicyEntries) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid PEF index specified: %d\n", TRACE_FILE, __LINE__,
                        destination);
        return SYSCORE_BAD_ARGUMENT;
    }
    // Destination 1 reads entry 5. The largest sum the check above lets through, 39 + 4 = 43, fits
    // the byte it is cast to.
    uint32_t state = 0;
    if (SYSCORE_KIV_CALL(getPefAlertPolicyTblEntryState, static_cast<uint8_t>(destination + kPolicyOffset),
                         &state) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // Only state 1 counts as on.
    return SyscorePutText(SYSCORE_SITE, out, size, state == 1 ? "1" : "0");
}

SyscoreStatus PetIpv6SetAlertEnable(uint8_t destination, const char* value)
{
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Destinations 1 to 4 only: the entry number wraps at 256, so a larger
    // one would switch the policy of an IPv4 destination.
    if (!DestinationOk(SYSCORE_SITE, destination)) {
        return SYSCORE_BAD_ARGUMENT;
    }
    // After the check the entry lies between 5 and 8. Without it, destination 253 would give 257,
    // which the cast cuts to entry 1.
    if (SYSCORE_KIV_CALL(setPefAlertPolicyTblEntryState, static_cast<uint8_t>(destination + kPolicyOffset),
                         value[0] == '1' ? 1u : 0u) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}
