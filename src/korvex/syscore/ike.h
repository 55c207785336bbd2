// IKE entry accessors (keyed class OEM_QARN_Ike, entries 1 to 4): the filter
// policy, the remote peer and the codes of the key exchange of each entry.
#pragma once

#include "syscore.h"

// Gives text access to the IKE entries, one field per call. Getters write into the caller's buffer
// of the given size, setters take a text, and both report through SyscoreStatus, so the result
// must be checked before the buffer is used. The instance ID can only be read.
SyscoreStatus IkeGetInstanceID(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeGetFrPlyName(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetFrPlyName(uint8_t entry, const char* value);
SyscoreStatus IkeGetRemoteAddr(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetRemoteAddr(uint8_t entry, const char* value);
SyscoreStatus IkeGetRemotePrefix(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetRemotePrefix(uint8_t entry, const char* value);
SyscoreStatus IkeGetSaLifetime(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetSaLifetime(uint8_t entry, const char* value);
// The codes travel as numbers, not as names. The setters accept at most 2 for PfsMode and Auth,
// and at most 1 for DhGrp, Encryption and Hash.
SyscoreStatus IkeGetPfsMode(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetPfsMode(uint8_t entry, const char* value);
SyscoreStatus IkeGetDhGrp(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetDhGrp(uint8_t entry, const char* value);
SyscoreStatus IkeGetAuth(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetAuth(uint8_t entry, const char* value);
SyscoreStatus IkeGetEncryption(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetEncryption(uint8_t entry, const char* value);
SyscoreStatus IkeGetHash(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IkeSetHash(uint8_t entry, const char* value);
