/*
 * Reads and writes the TFTP settings through the shared group helpers, starts an update from them
 * and translates the Kiv's progress codes. The report and the rollback work as a pair over two
 * process-wide variables. The report keeps the last percentage, and the rollback uses it to tell a
 * coming reset from a plain refusal. Once a reset is assumed, the report stops reading progress
 * codes and waits for the Kiv to answer again.
 */
#include "fwupdate.h"

#include <cstring>

#include "groupfield.h"
#include "kivext.h"

namespace {

using Group = SyscoreGroup<KivFwUpdate, KIVIPMI_SLOT_getKivFwUpdate, KIVIPMI_SLOT_setKivFwUpdate>;
using R = KivFwUpdate;

// Smallest buffers the getters accept, checked before the Kiv is asked. A path needs 256: 255
// characters, the most a length byte counts, and the NUL.
constexpr uint16_t kEnabledMin = 3;
constexpr uint16_t kAddressMin = 41;
constexpr uint16_t kPathMin = 256;
constexpr size_t kAddressLimit = 39;   // fewer than 40 characters
constexpr size_t kPathLimit = 255;     // what the length byte holds
// Compared with "greater than", so 98 is the first percentage that counts as nearly done.
constexpr uint32_t kNearlyDone = 97;

enum class Phase { Idle, ResetInProgress };

// Process-wide progress state, shared by the report and the rollback.
Phase g_phase = Phase::Idle;
// Changed by a report of completion, or of progress with a known total. Other states leave it
// alone, so it can be older than the latest report.
uint32_t g_lastPercent = 0;

struct CodeMap {
    uint32_t code;
    uint32_t state;
};
// Several codes may share one state. A code absent from this table is reported as unknown.
constexpr CodeMap kCodes[] = {
    {0x40060001, KIV_FWUPDATE_PREPARING},   {0x40060002, KIV_FWUPDATE_PREPARING},
    {0x40060003, KIV_FWUPDATE_IN_PROGRESS}, {0x40060004, KIV_FWUPDATE_IN_PROGRESS},
    {0x40060005, KIV_FWUPDATE_IN_PROGRESS}, {0x40060006, KIV_FWUPDATE_COMPLETED},
    {0x40060007, KIV_FWUPDATE_FAILED},      {0x40060008, KIV_FWUPDATE_BAD_IMAGE},
    {0x40060009, KIV_FWUPDATE_NONE},        {0x4006000A, KIV_FWUPDATE_READY},
    {0x4006000B, KIV_FWUPDATE_TFTP_SILENT}, {0x4006000C, KIV_FWUPDATE_NEEDS_NEWER},
};

// A failed status call and a clear extension bit both count as no answer.
bool KivAnswers()
{
    uint32_t state = 0;
    if (SYSCORE_KIV_CALL(getKivStatus, &state) != 0) {
        return false;
    }
    return (state & KIV_READY_EXTENSION) != 0;
}

}  // namespace

SyscoreStatus KivFwUpdateTftpEnabled(char* out, uint16_t size)
{
    if (out == nullptr || size < kEnabledMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<R> record;
    if (SyscoreStatus status = SyscoreGroupRead<Group>(SYSCORE_SITE, record); status != SYSCORE_OK) {
        return status;
    }
    // Any nonzero byte reads as "1" here, whereas SyscoreGetFlag accepts exactly 1.
    return SyscorePutText(SYSCORE_SITE, out, size, record->tftpEnabled != 0 ? "1" : "0");
}

SyscoreStatus KivFwUpdateTftpEnable(const char* value)
{
    // The mask bit must belong to the field given, since the rest of the record sent is zero.
    return SyscoreSetFlag<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, tftpEnabled), 0x04);
}

SyscoreStatus KivGetFwUpdateTftpIpAddress(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kAddressMin, SYSCORE_FIELD(R, tftpAddressLen),
                                 SYSCORE_FIELD(R, tftpAddress));
}

SyscoreStatus KivSetFwUpdateTftpIpAddress(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, tftpAddressLen), SYSCORE_FIELD(R, tftpAddress),
                                 0x40, kAddressLimit, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus KivGetFwUpdateTftpPath(char* out, uint16_t size)
{
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kPathMin, SYSCORE_FIELD(R, tftpPathLen),
                                 SYSCORE_FIELD(R, tftpPath));
}

SyscoreStatus KivSetFwUpdateTftpPath(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, tftpPathLen), SYSCORE_FIELD(R, tftpPath), 0x10,
                                 kPathLimit, SYSCORE_BAD_ARGUMENT);
}

// The start command carries neither text, so both settings are written before it. They are stored
// one after the other: when the path is refused, the new address stays in the Kiv and nothing is
// started.
SyscoreStatus KivUpdateFirmwareFromTftp(const char* address, const char* path)
{
    if (address == nullptr || path == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (SyscoreStatus status = KivSetFwUpdateTftpIpAddress(address); status != SYSCORE_OK) {
        return status;
    }
    if (SyscoreStatus status = KivSetFwUpdateTftpPath(path); status != SYSCORE_OK) {
        return status;
    }
    auto start = reinterpret_cast<uint32_t (*)(KivIpmi*)>(SyscoreSlot(KIVIPMI_SLOT_kivStartTftpFwUpdate));
    if (start == nullptr || start(g_pKivIpmi) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus KivGetFirmwareUpdateStatus(uint32_t* state, uint32_t* percent)
{
    if (state == nullptr || percent == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // While a reset is awaited, percent is left untouched. A silent Kiv gives 11, yet with the
    // resetting state filled in. The first answer ends the phase and is reported as completed,
    // once; the next call reads progress codes again.
    if (g_phase == Phase::ResetInProgress) {
        if (!KivAnswers()) {
            *state = KIV_FWUPDATE_RESETTING;
            return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
        }
        g_phase = Phase::Idle;
        *state = KIV_FWUPDATE_COMPLETED;
        return SYSCORE_OK;
    }
    KivFwUpdateStatus status{};
    if (SYSCORE_KIV_CALL(getKivFwUpdateStatus, &status) != 0) {
        // The readiness check is asked for the trace only: a status that
        // could not be read is reported as such.
        KivAnswers();
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    *percent = 0;
    for (const CodeMap& c : kCodes) {
        if (c.code != status.state) {
            continue;
        }
        *state = c.state;
        // With a total of 0 there is nothing to divide by, so percent stays 0 and the remembered
        // value is kept. For 50000000 of 100000000 the product is 5000000000, beyond 32 bits, and
        // the result is 50.
        if (c.state == KIV_FWUPDATE_IN_PROGRESS && status.total != 0) {
            // 64 bits: units of a large image times 100 do not fit 32.
            *percent = static_cast<uint32_t>(uint64_t{status.done} * 100 / status.total);
            g_lastPercent = *percent;
        } else if (c.state == KIV_FWUPDATE_COMPLETED) {
            *percent = 100;
            g_lastPercent = 100;
        }
        return SYSCORE_NOT_SUPPORTED;  // 1: a recognised state
    }
    *state = KIV_FWUPDATE_UNKNOWN;
    return SYSCORE_OK;
}

SyscoreStatus KivGetFirmwareUpdateRollback(uint32_t* state, uint32_t* percent)
{
    if (state == nullptr || percent == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    const uint8_t request = KIV_FWUPDATE_ROLLBACK_REQUEST;
    // An accepted request returns 0 and leaves both outputs and the phase as they were.
    if (SYSCORE_KIV_CALL(getKivFwUpdateRollback, &request) == 0) {
        return SYSCORE_OK;
    }
    *percent = g_lastPercent;
    // With 98 remembered and the Kiv answering, the result is 1 and the next report takes the
    // waiting path. With 97, or a silent Kiv, the result is 11 and the phase does not change.
    if (KivAnswers() && g_lastPercent > kNearlyDone) {
        // Refused by a Kiv that answers after a nearly finished update: it
        // is about to reset into the new firmware.
        g_phase = Phase::ResetInProgress;
        *state = KIV_FWUPDATE_RESETTING;
        return SYSCORE_NOT_SUPPORTED;
    }
    *state = KIV_FWUPDATE_IN_PROGRESS;
    return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
}

// These five give fixed results and touch neither the Kiv nor the progress state.
SyscoreStatus KivInitFirmwareUpdate() { return SYSCORE_OK; }
SyscoreStatus KivUpdateFirmware() { return SYSCORE_OK; }
SyscoreStatus KivUninitFirmwareUpdate() { return SYSCORE_OK; }
SyscoreStatus KivCancelFirmwareUpdate() { return SYSCORE_NOT_SUPPORTED; }
SyscoreStatus KivUpdateEdid() { return SYSCORE_NOT_SUPPORTED; }

void KivFwUpdateResetProgress()
{
    // A phase left over would make the next report skip the Kiv's progress code, and an old
    // percentage could turn a refused rollback into a reset.
    g_phase = Phase::Idle;
    g_lastPercent = 0;
}
