/*
 * Translates the serial channel's settings between text and the numbers of the Kiv slots. Getters
 * check the buffer, read one 32-bit word through a slot and format it; setters check the text,
 * convert it and send it through the matching slot. The templates hold these steps, and the
 * lambdas made by the two macros supply the slot. Connection mode and flow control have code of
 * their own, because their text differs from the number that is sent. Nothing is cached, so each
 * getter asks the controller again.
 */
#include "ipmi_serial.h"

#include <cstdlib>

#include "groupfield.h"

namespace {

// Connection modes of the serial/modem parameters.
constexpr uint8_t kModeBasic = 1;
// The text form is not the mode number: "1" stands for basic mode 1, but "0" stands for terminal
// mode 4.
constexpr uint8_t kModeTerminal = 4;

// Flow control: the unshifted top two bits of the communication settings.
constexpr uint8_t kFlowCodes[] = {0, 64, 128};

// Reads one 32-bit word through a typed getter slot.
template <typename Read>
SyscoreStatus ReadWord(SyscoreSite site, char* out, uint16_t size, uint16_t minSize, Read read,
                       uint32_t* word)
{
    // The buffer is tested before the slot is called, so a bad argument costs no controller
    // access. The minimum size includes the closing NUL.
    if (out == nullptr || size < minSize) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    *word = 0;
    // A slot returns 0 on success. The word was cleared beforehand, so bytes that a slot does not
    // fill in stay zero.
    if (read(word) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus PutNumber(SyscoreSite site, char* out, uint16_t size, const char* format, uint32_t n)
{
    // The longest value, 4294967295, takes 10 digits and a NUL, 11 of the 16 bytes.
    char text[16];
    if (!StrFormatBounded(text, sizeof text, format, n)) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

// The terminal-mode flags: "1" when the state is 1, else "0".
template <typename Read>
SyscoreStatus GetState(SyscoreSite site, char* out, uint16_t size, Read read)
{
    uint32_t state = 0;
    // A size of 2 is exactly one digit and its NUL.
    if (SyscoreStatus status = ReadWord(site, out, size, 2, read, &state); status != SYSCORE_OK) {
        return status;
    }
    // Only 1 counts as on; a word of 2 would read as "0", not as an error.
    return SyscorePutText(site, out, size, state == 1 ? "1" : "0");
}

template <typename Write>
SyscoreStatus SetState(SyscoreSite site, const char* value, Write write)
{
    // The check comes first because the write below looks at the first character alone and relies
    // on the text being a valid boolean.
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (write(value[0] == '1' ? 1 : 0) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

template <typename Read>
SyscoreStatus GetNumber(SyscoreSite site, char* out, uint16_t size, uint16_t minSize, Read read)
{
    uint32_t n = 0;
    // minSize is a floor chosen by the caller of this template, not the length of the number. The
    // real length is known only after the read, so the size is passed on again with the finished
    // text.
    if (SyscoreStatus status = ReadWord(site, out, size, minSize, read, &n); status != SYSCORE_OK) {
        return status;
    }
    return PutNumber(site, out, size, "%u", n);
}

// A number text shorter than 64 characters within [low, high].
template <typename Write>
SyscoreStatus SetRanged(SyscoreSite site, const char* value, uint32_t low, uint32_t high, Write write)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t n = StrToUINT32(value);
    // Both ends are included, and the test runs on the full 32 bits. It must stay ahead of the
    // write, whose lambda may narrow the number to the slot's type.
    if (n < low || n > high) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    if (write(n) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

}  // namespace

// The slot name must reach SYSCORE_KIV_CALL as a plain token, which a function parameter could not
// do; hence a macro that builds a small lambda around each slot.
#define IPMI_SERIAL_READ(name) [](uint32_t* w) { return SYSCORE_KIV_CALL(name, w); }
#define IPMI_SERIAL_WRITE(name, type) \
    [](uint32_t v) { return SYSCORE_KIV_CALL(name, static_cast<type>(v)); }

SyscoreStatus IpmiSerialGetConnectionMode(char* out, uint16_t size)
{
    uint32_t mode = 0;
    if (SyscoreStatus status =
            ReadWord(SYSCORE_SITE, out, size, 2, IPMI_SERIAL_READ(getSerialConnectMode), &mode);
        status != SYSCORE_OK) {
        return status;
    }
    // Only the two modes that the setter can send have a text. A controller in another mode yields
    // SYSCORE_UNEXPECTED and leaves the buffer unwritten.
    if (mode == kModeBasic) {
        return SyscorePutText(SYSCORE_SITE, out, size, "1");
    }
    if (mode == kModeTerminal) {
        return SyscorePutText(SYSCORE_SITE, out, size, "0");
    }
    return SyscoreFail(SYSCORE_SITE, SYSCORE_UNEXPECTED);
}

SyscoreStatus IpmiSerialSetConnectionMode(const char* value)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // At most three characters and a value up to 2 get past this point. "2" and "01" do, and are
    // then refused by the exact comparison below.
    if (strnlen(value, 4) >= 4 || strtol(value, nullptr, 10) > 2) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid connection mode specified: %s\n",
                        TRACE_FILE, __LINE__, value);
        return SYSCORE_BAD_ARGUMENT;
    }
    uint8_t mode;
    // The whole text is compared, not its number, so only the single characters "1" and "0" select
    // a mode.
    if (strcmp(value, "1") == 0) {
        mode = kModeBasic;
    } else if (strcmp(value, "0") == 0) {
        mode = kModeTerminal;
    } else {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (SYSCORE_KIV_CALL(setSerialConnectMode, mode) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus IpmiSerialGetBaudRate(char* out, uint16_t size)
{
    // Seven bytes hold a six-digit rate such as 115200 and its NUL.
    return GetNumber(SYSCORE_SITE, out, size, 7, IPMI_SERIAL_READ(getSerialBaudRate));
}

SyscoreStatus IpmiSerialSetBaudRate(const char* value)
{
    // Sent unchecked: the IPMI layer refuses a rate it does not know.
    return SetRanged(SYSCORE_SITE, value, 0, UINT32_MAX, IPMI_SERIAL_WRITE(setSerialBaudRate, uint32_t));
}

SyscoreStatus IpmiSerialGetFlowControl(char* out, uint16_t size)
{
    uint32_t flow = 0;
    if (SyscoreStatus status =
            ReadWord(SYSCORE_SITE, out, size, 2, IPMI_SERIAL_READ(getSerialFlowCtrl), &flow);
        status != SYSCORE_OK) {
        return status;
    }
    uint32_t code = 0;
    bool known = false;
    // The text is the position in the table, not the code: 64 is found at index 1 and reads "1",
    // 128 reads "2". The setter uses the same table, so its order is part of the interface.
    for (uint32_t i = 0; i < std::size(kFlowCodes); ++i) {
        if (flow == kFlowCodes[i]) {
            code = i;
            known = true;
        }
    }
    // A code outside the table is traced and the index stays 0, so the text is the same "0" as for
    // code 0.
    if (!known) {
        TRACE_ASSERT_FAILED();
    }
    return PutNumber(SYSCORE_SITE, out, size, "%d", code);
}

SyscoreStatus IpmiSerialSetFlowControl(const char* value)
{
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    for (uint32_t i = 0; i < std::size(kFlowCodes); ++i) {
        // Builds the one-character text of each index for an exact match: "2" matches at index 2
        // and sends 128, while "02" or "3" matches nothing and is refused. A single digit is
        // enough only while the table has at most ten codes.
        char digit[2] = {static_cast<char>('0' + i), '\0'};
        if (strcmp(value, digit) == 0) {
            if (SYSCORE_KIV_CALL(setSerialFlowCtrl, kFlowCodes[i]) != 0) {
                return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
            }
            return SYSCORE_OK;
        }
    }
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus IpmiSerialGetChannelPrivilegeLimit(char* out, uint16_t size)
{
    return GetNumber(SYSCORE_SITE, out, size, 2, IPMI_SERIAL_READ(getSerialChanPrivLimit));
}

SyscoreStatus IpmiSerialSetChannelPrivilegeLimit(const char* value)
{
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t limit = StrToUINT32(value);
    // 4 passes silently and 5 is the first value to be traced.
    if (limit > 4) {
        TRACE_ASSERT_FAILED();   // sent all the same: the Kiv judges it
    }
    if (SYSCORE_KIV_CALL(setSerialChanPrivLimit, static_cast<int32_t>(limit)) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus IpmiSerialGetLineEditing(char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, out, size, IPMI_SERIAL_READ(getSerialLineEditState));
}

SyscoreStatus IpmiSerialSetLineEditing(const char* value)
{
    return SetState(SYSCORE_SITE, value, IPMI_SERIAL_WRITE(setSerialLineEditState, int32_t));
}

SyscoreStatus IpmiSerialGetDeleteControl(char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, out, size, IPMI_SERIAL_READ(getSerialDelBkspState));
}

SyscoreStatus IpmiSerialSetDeleteControl(const char* value)
{
    return SetState(SYSCORE_SITE, value, IPMI_SERIAL_WRITE(setSerialDelBkspState, int32_t));
}

SyscoreStatus IpmiSerialGetEchoControl(char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, out, size, IPMI_SERIAL_READ(getSerialEchoCtrlState));
}

SyscoreStatus IpmiSerialSetEchoControl(const char* value)
{
    return SetState(SYSCORE_SITE, value, IPMI_SERIAL_WRITE(setSerialEchoCtrlState, int32_t));
}

SyscoreStatus IpmiSerialGetHandshakeControl(char* out, uint16_t size)
{
    return GetState(SYSCORE_SITE, out, size, IPMI_SERIAL_READ(getSerialHandshakeState));
}

SyscoreStatus IpmiSerialSetHandshakeControl(const char* value)
{
    return SetState(SYSCORE_SITE, value, IPMI_SERIAL_WRITE(setSerialHandshakeState, int32_t));
}

SyscoreStatus IpmiSerialGetNewlineSequence(char* out, uint16_t size)
{
    // Five bytes are required even though the values the setter accepts, 0 to 5, need only two.
    return GetNumber(SYSCORE_SITE, out, size, 5, IPMI_SERIAL_READ(getSerialNewLineSeq));
}

SyscoreStatus IpmiSerialSetNewlineSequence(const char* value)
{
    return SetRanged(SYSCORE_SITE, value, 0, 5, IPMI_SERIAL_WRITE(setSerialNewLineSeq, uint32_t));
}

SyscoreStatus IpmiSerialGetInputNLSequence(char* out, uint16_t size)
{
    return GetNumber(SYSCORE_SITE, out, size, 3, IPMI_SERIAL_READ(getSerialInputNewLineSeq));
}

SyscoreStatus IpmiSerialSetInputNLSequence(const char* value)
{
    // Zero is refused here, unlike for the newline sequence above. The range also makes the cut to
    // uint8_t lossless.
    return SetRanged(SYSCORE_SITE, value, 1, 2, IPMI_SERIAL_WRITE(setSerialInputNewLineSeq, uint8_t));
}
