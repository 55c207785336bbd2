// Virtual media share accessors (class OEM_QARN_RemoteImage): the network
// share the Kiv mounts an image from. The share password is write only:
// its getter hands out an empty text and reads nothing.
#pragma once

#include "syscore.h"

SyscoreStatus VMediaSharingGetEnable(char* out, uint16_t size);
SyscoreStatus VMediaSharingSetEnable(const char* value);
SyscoreStatus VMediaSharingGetUserName(char* out, uint16_t size);
SyscoreStatus VMediaSharingSetUserName(const char* value);
SyscoreStatus VMediaSharingGetPassword(char* out, uint16_t size);
SyscoreStatus VMediaSharingSetPassword(const char* value);
SyscoreStatus VMediaSharingGetShareName(char* out, uint16_t size);
SyscoreStatus VMediaSharingSetShareName(const char* value);
