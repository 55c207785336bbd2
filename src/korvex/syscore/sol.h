// Serial-over-LAN accessors (class OEM_QARN_SOL): the switch, bit rate,
// minimum privilege, accumulate interval and send threshold.
#pragma once

#include "syscore.h"

SyscoreStatus SolEnabled(char* out, uint16_t size);
SyscoreStatus SolEnable(const char* value);
SyscoreStatus SolGetBaudRate(char* out, uint16_t size);
SyscoreStatus SolSetBaudRate(const char* value);
SyscoreStatus SolGetChannelPrivilegeLimit(char* out, uint16_t size);
SyscoreStatus SolSetChannelPrivilegeLimit(const char* value);
SyscoreStatus SolGetAccumulateInterval(char* out, uint16_t size);
SyscoreStatus SolSetAccumulateInterval(const char* value);
SyscoreStatus SolGetSendThreshold(char* out, uint16_t size);
SyscoreStatus SolSetSendThreshold(const char* value);
