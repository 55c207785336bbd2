// IPMI over LAN accessors (class OEM_QARN_IPMILan) and the BMC's identity
// and session counts (class OEM_QARN_BMC).
#pragma once

#include "syscore.h"

SyscoreStatus IpmiLanEnabled(char* out, uint16_t size);
SyscoreStatus IpmiLanEnable(const char* value);
SyscoreStatus IpmiLanGetPrivilege(char* out, uint16_t size);
SyscoreStatus IpmiLanSetPrivilege(const char* value);
SyscoreStatus IpmiLanGetPetCommunityName(char* out, uint16_t size);
SyscoreStatus IpmiLanSetPetCommunityName(const char* value);
SyscoreStatus IpmiLanAlertsEnabled(char* out, uint16_t size);
SyscoreStatus IpmiLanAlertsEnable(const char* value);
// The channel key K_G: 20 bytes between the caller's buffer and the Kiv.
SyscoreStatus IpmiLanGetEncryptionKey(uint8_t* key, uint8_t length);
SyscoreStatus IpmiLanSetEncryptionKey(const uint8_t* key, uint8_t length);

SyscoreStatus BmcGetName(char* out, uint16_t size);
SyscoreStatus BmcGetIpmiVersion(char* out, uint16_t size);
SyscoreStatus BmcGetFirmwareVersion(char* out, uint16_t size);
SyscoreStatus BmcGetMaxActiveSessions(char* out, uint16_t size);
SyscoreStatus BmcGetNumActiveSessions(char* out, uint16_t size);
SyscoreStatus BmcIsLanEnabled(char* out, uint16_t size);
SyscoreStatus BmcEnableLan(const char* value);
