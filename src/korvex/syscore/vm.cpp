/*
 * Translates between text values and the virtual-media settings held by the controller. Getters
 * read a group record and print one field into the caller's buffer; setters turn text into a value
 * and send it with a mask bit that selects the field. The SD-card operations bypass the group and
 * call interface slots of their own, which yield both a call result and a separate status word.
 * The local-drive switch is the exception that works on the miscellaneous group. Nothing is kept
 * here between calls, so a getter shows what the controller holds at that moment.
 */
#include "vm.h"

#include "decimal.h"
#include "groupfield.h"
#include "netfield.h"
#include "kivext.h"
#include "kivext_sd.h"

namespace {

using Vm = SyscoreGroup<KivVmCfg, KIVIPMI_SLOT_getKivVmCfg, KIVIPMI_SLOT_setKivVmCfg>;
using Misc = SyscoreGroup<KivMisc, KIVIPMI_SLOT_getKivMisc, KIVIPMI_SLOT_setKivMisc>;
using R = KivVmCfg;

// One byte more than the setters below could need: 255 characters and the NUL take 256.
constexpr uint16_t kTextGetterMin = 257;
constexpr size_t kTextMax = 255;
// These three are compared with the upper 16 bits of the card's status word, not with the whole
// word; 0x00030000 means kSdNoCard.
constexpr uint32_t kSdRefused = 1;
constexpr uint32_t kSdNoCard = 3;
constexpr uint32_t kSdNotFormatted = 4;
constexpr uint32_t kKeyActionMax = 2;

// A number of the virtual-media group: a text shorter than 64 characters
// (decimal, or hexadecimal after "0x"); 14 when it lies beyond the 32-bit
// range, 2 when the field cannot hold it. Nothing is sent then.
template <typename F>
SyscoreStatus SetNumber(SyscoreSite site, const char* value, SyscoreField<F> field, uint16_t mask)
{
    // Checked before the conversion, so a refused text causes no controller request.
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // ~F{0} is computed as an int and gives -1; the cast back turns that into the largest value of
    // the field's type, 255 for uint8_t and 65535 for uint16_t. A 256 meant for a byte field is
    // therefore refused instead of being stored as 0.
    return NetSetNumber<Vm, F>(site, value, field, mask, static_cast<F>(~F{0}), true);
}

}  // namespace

SyscoreStatus VirtMedAcquireLock()
{
    return SYSCORE_OK;
}

SyscoreStatus VirtMedReleaseLock()
{
    return SYSCORE_OK;
}

SyscoreStatus VirtMedAttached(char* out, uint16_t size)
{
    // Two bytes are enough for every answer of this getter: one digit and the NUL.
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<R> record;
    if (SyscoreStatus status = SyscoreGroupRead<Vm>(SYSCORE_SITE, record); status != SYSCORE_OK) {
        return status;
    }
    // Stored values other than 1 and 2 are reported as "0", so an unexpected state looks detached
    // to the caller.
    const char* text = record->attached == 1 ? "1" : record->attached == 2 ? "2" : "0";
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

// "1" attaches, "2" is stored as it is, any other text detaches.
SyscoreStatus VirtMedAttach(const char* value)
{
    // Null is the one input refused here; an unknown text is not an error but a detach.
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The comparison is exact: "01" or "true" gives state 0 and detaches the media.
    const uint8_t state = StrEqual(value, "1") ? 1 : StrEqual(value, "2") ? 2 : 0;
    return SyscoreSetField<Vm, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(R, attached), state, 0x01);
}

SyscoreStatus VirtMedGetMaxConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Vm>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, maxSessions));
}

SyscoreStatus VirtMedSetMaxConnections(const char* value)
{
    // The field argument fixes F, so the accepted range follows from the type of maxSessions and
    // no limit is written here. Changing that type in the record changes what this setter takes.
    return SetNumber(SYSCORE_SITE, value, SYSCORE_FIELD(R, maxSessions), 0x02);
}

SyscoreStatus VirtMedGetActiveConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Vm>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, activeSessions));
}

SyscoreStatus VirtMedGetPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Vm>(SYSCORE_SITE, out, size, SYSCORE_U16_TEXT, SYSCORE_FIELD(R, port));
}

SyscoreStatus VirtMedSetPortNumber(const char* value)
{
    return SetNumber(SYSCORE_SITE, value, SYSCORE_FIELD(R, port), 0x08);
}

SyscoreStatus VirtMediaGetSslPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Vm>(SYSCORE_SITE, out, size, SYSCORE_U16_TEXT, SYSCORE_FIELD(R, sslPort));
}

SyscoreStatus VirtMediaSetSslPortNumber(const char* value)
{
    return SetNumber(SYSCORE_SITE, value, SYSCORE_FIELD(R, sslPort), 0x20);
}

// The group's byte of mask 0x10 stays untouched by this system.
SyscoreStatus VirtMedEncryptionEnabled(char*, uint16_t)
{
    // Neither argument is used, so the caller's buffer keeps its old contents.
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus VirtMedEncryptionEnable(const char*)
{
    return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus VirtMedKeyEnabled(char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Two results come back: the return value tells whether the request worked, word is the card's
    // own status.
    uint32_t enabled = 0, word = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDEnabled, &enabled, &word) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // A non-zero card status reads as "0" with a successful return, even if enabled is 1. A caller
    // cannot tell a disabled key from a card that reported a problem.
    return SyscorePutText(SYSCORE_SITE, out, size, word == 0 && enabled == 1 ? "1" : "0");
}

// The card action is read in full: "258" would otherwise be action 2,
// which erases the card, and "x" action 0.
SyscoreStatus VirtMedKeyEnable(const char* value)
{
    uint32_t action = 0;
    if (!SyscoreDecimal(value, kKeyActionMax, action)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: key value %s, action %u\n", TRACE_FILE, __LINE__, value, action);
    uint32_t word = 0;
    // A zero return means just that the request was carried out; the card's verdict is in word and
    // is judged below.
    if (SYSCORE_KIV_CALL(setKivNorbalSDEnable, &action, &word) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    if (word == 0) {
        return SYSCORE_OK;
    }
    // The upper half alone selects the outcome. 0x00010000 gives 1 and is a refusal, while
    // 0x00000005 gives 0, matches no case and ends as a plain failure.
    switch (word >> 16) {
        case kSdRefused: return SyscoreFail(SYSCORE_SITE, SYSCORE_SD_REFUSED);
        case kSdNoCard:
        case kSdNotFormatted:
            // Taken as done, with the assertion line for the trace.
            return SyscoreFail(SYSCORE_SITE, SYSCORE_OK);
        default: return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
}

SyscoreStatus VirtMedGetImagePath(char* out, uint16_t size)
{
    return SyscoreGetText<Vm>(SYSCORE_SITE, out, size, kTextGetterMin, SYSCORE_FIELD(R, imagePathLen),
                              SYSCORE_FIELD(R, imagePath));
}

SyscoreStatus VirtMedSetImagePath(const char* value)
{
    // One mask bit, 0x80, stands for the length and the characters together. The last argument
    // selects the status for an overlong text, which differs from the share setters in
    // vmshare.cpp: those answer SYSCORE_BAD_ARGUMENT.
    return SyscoreSetText<Vm>(SYSCORE_SITE, value, SYSCORE_FIELD(R, imagePathLen), SYSCORE_FIELD(R, imagePath), 0x80,
                              kTextMax, SYSCORE_VALUE_TOO_LONG);
}

SyscoreStatus VirtMedGetImageFileName(char* out, uint16_t size)
{
    return SyscoreGetText<Vm>(SYSCORE_SITE, out, size, kTextGetterMin, SYSCORE_FIELD(R, imageFileNameLen),
                              SYSCORE_FIELD(R, imageFileName));
}

SyscoreStatus VirtMedSetImageFileName(const char* value)
{
    // Path and file name have separate mask bits, so changing both takes two calls, and the first
    // may succeed while the second fails.
    return SyscoreSetText<Vm>(SYSCORE_SITE, value, SYSCORE_FIELD(R, imageFileNameLen),
                              SYSCORE_FIELD(R, imageFileName), 0x100, kTextMax, SYSCORE_VALUE_TOO_LONG);
}

SyscoreStatus VirtMedGetImageType(char* out, uint16_t size)
{
    return SyscoreGetNumber<Vm>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, imageType));
}

SyscoreStatus VirtMedSetImageType(const char* value)
{
    return SetNumber(SYSCORE_SITE, value, SYSCORE_FIELD(R, imageType), 0x40);
}

SyscoreStatus VirtMedBootOnceEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Vm>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, bootOnce));
}

SyscoreStatus VirtMedBootOnceEnable(const char* value)
{
    return SyscoreSetFlag<Vm>(SYSCORE_SITE, value, SYSCORE_FIELD(R, bootOnce), 0x200);
}

SyscoreStatus VirtMedFloppyEmulEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Vm>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, floppyEmulation));
}

SyscoreStatus VirtMedFloppyEmulEnable(const char* value)
{
    return SyscoreSetFlag<Vm>(SYSCORE_SITE, value, SYSCORE_FIELD(R, floppyEmulation), 0x400);
}

SyscoreStatus VirtMedSDCardRWStatus(char* out, uint16_t size)
{
    if (out == nullptr || size < 2) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t latched = 0, word = 0;
    if (SYSCORE_KIV_CALL(getKivNorbalSDWriteProtect, &latched, &word) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: SD card write protection read\n", TRACE_FILE, __LINE__);
    // Any non-zero latch counts as protected, whereas VirtMedKeyEnabled accepts exactly 1. A
    // non-zero card status again reads as "0".
    return SyscorePutText(SYSCORE_SITE, out, size, word == 0 && latched != 0 ? "1" : "0");
}

SyscoreStatus LCDriveEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Misc>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivMisc, LCdriveEnable));
}

SyscoreStatus LCDriveEnable(const char* value)
{
    // This check decides about the trace line and nothing else; the value goes on to
    // SyscoreSetFlag either way, and the status comes from there.
    if (ValidateBooleanValue(value) == 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: local drive switch: not 0 or 1\n", TRACE_FILE, __LINE__);
    }
    // Mask bits belong to their group: 0x40 is this switch in KivMisc but the image type in
    // KivVmCfg.
    return SyscoreSetFlag<Misc>(SYSCORE_SITE, value, SYSCORE_FIELD(KivMisc, LCdriveEnable), 0x40);
}

SyscoreStatus VirtMedImageServerConnect()
{
    return SYSCORE_NOT_SUPPORTED;
}

SyscoreStatus VirtMedImageServerDisconnect()
{
    return SYSCORE_NOT_SUPPORTED;
}

SyscoreStatus VirtMedDisconnectDevices()
{
    // Written out because SYSCORE_KIV_CALL puts a comma after the interface pointer and so needs
    // at least one further argument. The slot test must stay on the left of the || so that an
    // empty slot is not called.
    if (SyscoreSlot(KIVIPMI_SLOT_kivVmDisconnect) == nullptr || KIVIPMI_OP(g_pKivIpmi, kivVmDisconnect)(g_pKivIpmi) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus VirtMedResetKey(uint32_t* status)
{
    if (status == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The same action as "2" in VirtMedKeyEnable: it erases the card.
    uint32_t action = 2, word = 0;
    // *status is written after a successful request and keeps its old value on failure. SYSCORE_OK
    // does not mean that the card accepted the action, so callers must look at the word too.
    if (SYSCORE_KIV_CALL(setKivNorbalSDEnable, &action, &word) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    *status = word;
    return SYSCORE_OK;
}
