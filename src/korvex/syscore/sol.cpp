/*
 * Moves serial-over-LAN settings between text and the controller, one slot call per setting
 * instead of a whole group record. Numbers pass through two templates: GetNumber checks the
 * buffer, calls the slot and prints the value, while SetNumber checks the text, converts it and
 * sends it. The lambdas give each template its slot, and the type argument must match what that
 * slot reads or fills. The on/off switch has its own code because its text is only "1" or "0".
 */
#include "sol.h"

#include "groupfield.h"

namespace {

// Reads one value through a typed getter slot and prints it with "%u".
template <typename T, typename Read>
SyscoreStatus GetNumber(SyscoreSite site, char* out, uint16_t size, uint16_t minSize, Read read)
{
    // The buffer is judged before the controller is asked, so a bad argument costs no exchange.
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    T value = 0;
    if (read(&value) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    char text[SYSCORE_U32_TEXT];
    // The cast gives "%u" the unsigned int it needs, for 8-bit and 32-bit values alike.
    if (!StrFormatBounded(text, sizeof text, "%u", static_cast<unsigned>(value))) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

// A number text shorter than 64 characters, converted and sent; the Kiv
// judges the value.
template <typename T, typename Write>
SyscoreStatus SetNumber(SyscoreSite site, const char* value, T (*convert)(const char*), Write write)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // The converted value is not checked here; a refusal by the slot comes back as SYSCORE_FAILED,
    // not as a bad argument.
    if (write(convert(value)) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

SyscoreStatus SolEnabled(char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t state = 0;
    if (SYSCORE_KIV_CALL(getSolState, &state) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // Any state other than 1 reads as off.
    return SyscorePutText(SYSCORE_SITE, out, size, state == 1 ? "1" : "0");
}

SyscoreStatus SolEnable(const char* value)
{
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The first character decides, which holds only because ValidateBooleanValue has accepted the
    // text before.
    if (SYSCORE_KIV_CALL(setSolState, value[0] == '1' ? 1 : 0) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus SolGetBaudRate(char* out, uint16_t size)
{
    // Seven bytes hold a six-digit rate such as "115200" and its NUL.
    return GetNumber<uint32_t>(SYSCORE_SITE, out, size, 7,
                               [](uint32_t* v) { return SYSCORE_KIV_CALL(getSolBaudRate, v); });
}

SyscoreStatus SolSetBaudRate(const char* value)
{
    // The IPMI layer takes only the rates the Kiv knows.
    return SetNumber<uint32_t>(SYSCORE_SITE, value, StrToUINT32,
                               [](uint32_t v) { return SYSCORE_KIV_CALL(setSolBaudRate, v); });
}

SyscoreStatus SolGetChannelPrivilegeLimit(char* out, uint16_t size)
{
    // One digit and the NUL.
    return GetNumber<uint32_t>(SYSCORE_SITE, out, size, 2,
                               [](uint32_t* v) { return SYSCORE_KIV_CALL(getSolMinReqPriv, v); });
}

SyscoreStatus SolSetChannelPrivilegeLimit(const char* value)
{
    return SetNumber<uint32_t>(SYSCORE_SITE, value, StrToUINT32, [](uint32_t v) {
        // A value such as 1 or 5 leaves an assert line in the trace, but does not end the call.
        if (v != 0 && v != 2 && v != 3 && v != 4) {
            TRACE_ASSERT_FAILED();  // sent all the same: the Kiv refuses it
        }
        return SYSCORE_KIV_CALL(setSolMinReqPriv, static_cast<int32_t>(v));
    });
}

SyscoreStatus SolGetAccumulateInterval(char* out, uint16_t size)
{
    // An 8-bit value has at most three digits, "255", so four bytes are enough with the NUL.
    return GetNumber<uint8_t>(SYSCORE_SITE, out, size, 4,
                              [](uint8_t* v) { return SYSCORE_KIV_CALL(getSolAccumInterval, v); });
}

SyscoreStatus SolSetAccumulateInterval(const char* value)
{
    return SetNumber<uint8_t>(SYSCORE_SITE, value, StrToUINT8,
                              [](uint8_t v) { return SYSCORE_KIV_CALL(setSolAccumInterval, v); });
}

SyscoreStatus SolGetSendThreshold(char* out, uint16_t size)
{
    return GetNumber<uint8_t>(SYSCORE_SITE, out, size, 4,
                              [](uint8_t* v) { return SYSCORE_KIV_CALL(getSolSendThld, v); });
}

SyscoreStatus SolSetSendThreshold(const char* value)
{
    // The converter and the lambda both work on uint8_t, the width that the getter reads back.
    return SetNumber<uint8_t>(SYSCORE_SITE, value, StrToUINT8,
                              [](uint8_t v) { return SYSCORE_KIV_CALL(setSolSendThld, v); });
}
