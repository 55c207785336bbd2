// Firmware update accessors (class OEM_QARN_KIV): the TFTP settings, the
// start of an update from a TFTP server, its progress report and the
// rollback request. The progress report keeps its phase and the last
// percentage for the rest of the process.
#pragma once

#include <cstdint>

#include "syscore.h"

SyscoreStatus KivFwUpdateTftpEnabled(char* out, uint16_t size);
SyscoreStatus KivFwUpdateTftpEnable(const char* value);
SyscoreStatus KivGetFwUpdateTftpIpAddress(char* out, uint16_t size);
SyscoreStatus KivSetFwUpdateTftpIpAddress(const char* value);
SyscoreStatus KivGetFwUpdateTftpPath(char* out, uint16_t size);
SyscoreStatus KivSetFwUpdateTftpPath(const char* value);

SyscoreStatus KivUpdateFirmwareFromTftp(const char* address, const char* path);

// States the progress report hands back.
enum KivFwUpdateState : uint32_t {
    KIV_FWUPDATE_PREPARING = 0,
    KIV_FWUPDATE_IN_PROGRESS = 4,
    KIV_FWUPDATE_COMPLETED = 5,
    KIV_FWUPDATE_FAILED = 6,
    KIV_FWUPDATE_NONE = 7,
    KIV_FWUPDATE_UNKNOWN = 8,
    KIV_FWUPDATE_RESETTING = 9,
    KIV_FWUPDATE_BAD_IMAGE = 10,
    KIV_FWUPDATE_READY = 11,
    KIV_FWUPDATE_TFTP_SILENT = 12,
    KIV_FWUPDATE_NEEDS_NEWER = 13,
};
// 1 when the Kiv's state code was recognised, 0 for an unknown one, 11 when
// it could not be read (state and percent then stay as they were).
SyscoreStatus KivGetFirmwareUpdateStatus(uint32_t* state, uint32_t* percent);
SyscoreStatus KivGetFirmwareUpdateRollback(uint32_t* state, uint32_t* percent);
// The rollback request's data byte.
constexpr uint8_t KIV_FWUPDATE_ROLLBACK_REQUEST = 0x01;

SyscoreStatus KivInitFirmwareUpdate();
SyscoreStatus KivUpdateFirmware();
SyscoreStatus KivUninitFirmwareUpdate();
SyscoreStatus KivCancelFirmwareUpdate();
SyscoreStatus KivUpdateEdid();

// Back to the state of a new process (tests).
void KivFwUpdateResetProgress();
