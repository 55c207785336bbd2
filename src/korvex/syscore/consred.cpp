/*
 * Turns console-redirection and local-configuration settings into text and back, one field per
 * call. The getters name a group, a field and a minimum buffer size and leave reading and
 * formatting to the shared group helpers. The setters pass a mask whose bit stands for the field
 * being changed, so a field and its mask must be changed together. No state is kept here between
 * calls. The console-disable and configuration-disable records are each reached through two pairs
 * of slots, one for the post half and one for the local half.
 */
#include "consred.h"

#include "decimal.h"
#include "groupfield.h"
#include "netfield.h"
#include "kivext.h"

namespace {

using Cr = SyscoreGroup<KivCrCfg, KIVIPMI_SLOT_getKivCrCfg, KIVIPMI_SLOT_setKivCrCfg>;
using PostCons = SyscoreGroup<KivConsoleDisable, KIVIPMI_SLOT_KivGetKivPostConsRedDisable,
                              KIVIPMI_SLOT_KivSetKivPostConsRedDisable>;
using LocalCons = SyscoreGroup<KivConsoleDisable, KIVIPMI_SLOT_KivGetKivLocalConsredDisable,
                               KIVIPMI_SLOT_KivSetKivLocalConsredDisable>;
using PostCfg = SyscoreGroup<KivLocalCfgDisable, KIVIPMI_SLOT_KivGetKivPostConfigDisable,
                             KIVIPMI_SLOT_KivSetKivPostConfigDisable>;
using LocalCfg = SyscoreGroup<KivLocalCfgDisable, KIVIPMI_SLOT_KivGetKivLocalConfigDisable,
                              KIVIPMI_SLOT_KivSetKivLocalConfigDisable>;
using R = KivCrCfg;

// A number of the console group: read in full (decimal, or hexadecimal
// after "0x"), at most max, else 2 and nothing sent.
template <typename F>
SyscoreStatus SetBounded(SyscoreSite site, const char* value, SyscoreField<F> field, uint16_t mask, uint32_t max)
{
    // Text that fails this check is refused before NetSetNumber is reached. The upper limit is
    // left to that call, so "256" against a max of 255 gets past here only to be turned down
    // there.
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return NetSetNumber<Cr, F>(site, value, field, mask, max, false);
}

}  // namespace

SyscoreStatus ConsredEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Cr>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, enabled));
}

SyscoreStatus ConsredEnable(const char* value)
{
    return SyscoreSetFlag<Cr>(SYSCORE_SITE, value, SYSCORE_FIELD(R, enabled), 0x01);
}

SyscoreStatus ConsredGetMaxConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Cr>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, maxSessions));
}

SyscoreStatus ConsredSetMaxConnections(const char* value)
{
    return SetBounded(SYSCORE_SITE, value, SYSCORE_FIELD(R, maxSessions), 0x02, 255);
}

SyscoreStatus ConsredGetActiveConnections(char* out, uint16_t size)
{
    return SyscoreGetNumber<Cr>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, activeSessions));
}

SyscoreStatus ConsredGetKMPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Cr>(SYSCORE_SITE, out, size, SYSCORE_U16_TEXT, SYSCORE_FIELD(R, kmPort));
}

SyscoreStatus ConsredSetKMPortNumber(const char* value)
{
    // 65535 is the highest port number that 16 bits hold. A larger one has to be refused rather
    // than cut, since 65536 cut to 16 bits would become port 0.
    return SetBounded(SYSCORE_SITE, value, SYSCORE_FIELD(R, kmPort), 0x08, 65535);
}

SyscoreStatus ConsredGetVideoPortNumber(char* out, uint16_t size)
{
    return SyscoreGetNumber<Cr>(SYSCORE_SITE, out, size, SYSCORE_U16_TEXT, SYSCORE_FIELD(R, videoPort));
}

SyscoreStatus ConsredSetVideoPortNumber(const char* value)
{
    return SetBounded(SYSCORE_SITE, value, SYSCORE_FIELD(R, videoPort), 0x40, 65535);
}

SyscoreStatus ConsredEncryptionEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Cr>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, encryptionEnabled));
}

SyscoreStatus ConsredEncryptionEnable(const char* value)
{
    return SyscoreSetFlag<Cr>(SYSCORE_SITE, value, SYSCORE_FIELD(R, encryptionEnabled), 0x10);
}

SyscoreStatus ConsredLocalServerVideoEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Cr>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, localServerVideo));
}

SyscoreStatus ConsredLocalServerVideoEnable(const char* value)
{
    return SyscoreSetFlag<Cr>(SYSCORE_SITE, value, SYSCORE_FIELD(R, localServerVideo), 0x80);
}

SyscoreStatus ConsredIEConsoleUsesJavaEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<Cr>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, ieUsesJava));
}

SyscoreStatus ConsredIEConsoleUsesJavaEnable(const char* value)
{
    // The null test must stay first because the text checks after it take the pointer. Being
    // numeric is not enough: "01" is a number but equals neither "1" nor "0", so it is refused.
    if (value == nullptr || StrIsNumeric(value) == 0 || (!StrEqual(value, "1") && !StrEqual(value, "0"))) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The mask 0x100 lies above the low byte, so it has to travel as a 16-bit value; narrowed to 8
    // bits it would become 0 and select no field.
    return SyscoreSetField<Cr, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(R, ieUsesJava),
                                        static_cast<uint8_t>(StrEqual(value, "1") ? 1 : 0), 0x100);
}

SyscoreStatus PostConsredDisabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<PostCons>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivConsoleDisable, postDisabled));
}

// Byte 1 only: 00 01 or 00 00.
SyscoreStatus PostConsredDisable(const char* value)
{
    // In the console-disable record the post flag goes with mask 0x02 and the local flag with
    // 0x01. The configuration-disable record has them the other way round, so masks cannot be
    // copied from one pair to the other.
    return SyscoreSetFlag<PostCons>(SYSCORE_SITE, value, SYSCORE_FIELD(KivConsoleDisable, postDisabled), 0x02);
}

SyscoreStatus LocalConsredDisabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<LocalCons>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivConsoleDisable, localDisabled));
}

// Both bytes carry the value: 01 01 or 00 00, with the local mask.
SyscoreStatus LocalConsredDisable(const char* value)
{
    // This setter does its own check and write because the shared flag setter takes a single
    // field, while here two bytes must be filled.
    if (ValidateBooleanValue(value) == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The first character is read only after validation has passed, and it alone decides the flag:
    // '1' gives 1, anything else that was accepted gives 0.
    const uint8_t flag = value[0] == '1' ? 1 : 0;
    const KivConsoleDisable record{flag, flag};
    // The whole record is handed over, but the mask names only the local bit. A non-zero result is
    // reported as SYSCORE_FAILED, whatever the code was.
    if (LocalCons::Write(0x01, &record) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus ConsredGetAccessPriv(char* out, uint16_t size)
{
    return SyscoreGetNumber<Cr>(SYSCORE_SITE, out, size, SYSCORE_U8_TEXT, SYSCORE_FIELD(R, accessPrivilege));
}

SyscoreStatus ConsredSetAccessPriv(const char* value)
{
    uint32_t privilege = 0;
    // SyscoreDecimal takes digits only, unlike the hexadecimal-friendly SetBounded. "0x1F" fails
    // at the 'x', "256" fails the limit, an empty or null text fails at once, and "007" is read as
    // 7. The limit also makes the cast to uint8_t below lossless.
    if (!SyscoreDecimal(value, 255, privilege)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<Cr, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(R, accessPrivilege),
                                        static_cast<uint8_t>(privilege), 0x200);
}

SyscoreStatus BbbCfgDisabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<PostCfg>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivLocalCfgDisable, postConfigDisabled));
}

SyscoreStatus BbbCfgDisable(const char* value)
{
    // Goes through the post slots with mask 0x01, whereas LocalCfgDisable uses the local slots
    // with 0x02. Both work on the same record type, so the compiler would not notice if the two
    // groups were swapped.
    return SyscoreSetFlag<PostCfg>(SYSCORE_SITE, value, SYSCORE_FIELD(KivLocalCfgDisable, postConfigDisabled), 0x01);
}

SyscoreStatus LocalCfgDisabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<LocalCfg>(SYSCORE_SITE, out, size, 2,
                                    SYSCORE_FIELD(KivLocalCfgDisable, localConfigDisabled));
}

SyscoreStatus LocalCfgDisable(const char* value)
{
    return SyscoreSetFlag<LocalCfg>(SYSCORE_SITE, value, SYSCORE_FIELD(KivLocalCfgDisable, localConfigDisabled),
                                    0x02);
}
