// Virtual media accessors (class OEM_QARN_VirtualMedia): one field of the
// virtual-media group each, the local-drive switch of the miscellaneous
// group, the virtual-media key (SD-card requests) and the operations behind
// the class's methods. The two port getters also serve the service-port
// comparison.
#pragma once

#include <cstdint>

#include "syscore.h"

// The lock that brackets every property write and method of the virtual
// media class. korvex is single-threaded: both hold nothing and answer 0.
SyscoreStatus VirtMedAcquireLock();
SyscoreStatus VirtMedReleaseLock();

SyscoreStatus VirtMedAttached(char* out, uint16_t size);
SyscoreStatus VirtMedAttach(const char* value);
SyscoreStatus VirtMedGetMaxConnections(char* out, uint16_t size);
SyscoreStatus VirtMedSetMaxConnections(const char* value);
SyscoreStatus VirtMedGetActiveConnections(char* out, uint16_t size);
SyscoreStatus VirtMedGetPortNumber(char* out, uint16_t size);
SyscoreStatus VirtMedSetPortNumber(const char* value);
SyscoreStatus VirtMediaGetSslPortNumber(char* out, uint16_t size);
SyscoreStatus VirtMediaSetSslPortNumber(const char* value);
SyscoreStatus VirtMedEncryptionEnabled(char* out, uint16_t size);
SyscoreStatus VirtMedEncryptionEnable(const char* value);
SyscoreStatus VirtMedKeyEnabled(char* out, uint16_t size);
// Only "0" (disable), "1" (enable) and "2" (initialise, which erases the card).
SyscoreStatus VirtMedKeyEnable(const char* value);
SyscoreStatus VirtMedGetImagePath(char* out, uint16_t size);
SyscoreStatus VirtMedSetImagePath(const char* value);
SyscoreStatus VirtMedGetImageFileName(char* out, uint16_t size);
SyscoreStatus VirtMedSetImageFileName(const char* value);
SyscoreStatus VirtMedGetImageType(char* out, uint16_t size);
SyscoreStatus VirtMedSetImageType(const char* value);
SyscoreStatus VirtMedBootOnceEnabled(char* out, uint16_t size);
SyscoreStatus VirtMedBootOnceEnable(const char* value);
SyscoreStatus VirtMedFloppyEmulEnabled(char* out, uint16_t size);
SyscoreStatus VirtMedFloppyEmulEnable(const char* value);
SyscoreStatus VirtMedSDCardRWStatus(char* out, uint16_t size);
SyscoreStatus LCDriveEnabled(char* out, uint16_t size);
SyscoreStatus LCDriveEnable(const char* value);

// Method operations.
SyscoreStatus VirtMedImageServerConnect();
SyscoreStatus VirtMedImageServerDisconnect();
SyscoreStatus VirtMedDisconnectDevices();
// The card's status word of the initialise request in *status, unjudged.
SyscoreStatus VirtMedResetKey(uint32_t* status);
