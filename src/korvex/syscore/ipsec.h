// IPsec entry accessors (keyed class OEM_QARN_IPSec, entries 1 to 16): the
// filter policy, remote address and prefix, protocol and ports with their
// directions, and the transform groups of each entry and of its tunnel.
#pragma once

#include "syscore.h"

// Declares text accessors for the properties of one numbered IPsec entry. Each call takes the
// entry first; a getter then takes the caller's buffer and its size, a setter a text value, and
// both answer with a SyscoreStatus. The instance ID has a getter alone, while the other properties
// come as a getter and setter pair. Entry numbers start at 1, so a caller that counts from 0 must
// add one. The parameter is a uint8_t, so a wider number must be range checked before the call:
// 257 would arrive as 1.
SyscoreStatus IPSecGetInstanceID(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecGetFrPlyName(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetFrPlyName(uint8_t entry, const char* value);
SyscoreStatus IPSecGetRemoteAddr(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetRemoteAddr(uint8_t entry, const char* value);
SyscoreStatus IPSecGetRemotePrefix(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetRemotePrefix(uint8_t entry, const char* value);
SyscoreStatus IPSecGetProtocolPort(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetProtocolPort(uint8_t entry, const char* value);
SyscoreStatus IPSecGetProtocolPortDir(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetProtocolPortDir(uint8_t entry, const char* value);
SyscoreStatus IPSecGetLocalPort(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetLocalPort(uint8_t entry, const char* value);
SyscoreStatus IPSecGetLocalPortDir(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetLocalPortDir(uint8_t entry, const char* value);
SyscoreStatus IPSecGetRemotePort(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetRemotePort(uint8_t entry, const char* value);
SyscoreStatus IPSecGetRemotePortDir(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetRemotePortDir(uint8_t entry, const char* value);
SyscoreStatus IPSecGetTrnfmGrp(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetTrnfmGrp(uint8_t entry, const char* value);
// The closing Set belongs to the property's name and is not a verb: this call reads, and
// IPSecSetTrnfmGrpSet writes.
SyscoreStatus IPSecGetTrnfmGrpSet(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetTrnfmGrpSet(uint8_t entry, const char* value);
SyscoreStatus IPSecGetTunnelAddr(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetTunnelAddr(uint8_t entry, const char* value);
SyscoreStatus IPSecGetTunnelTrnfmGrp(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetTunnelTrnfmGrp(uint8_t entry, const char* value);
SyscoreStatus IPSecGetTunnelTrnfmGrpSet(uint8_t entry, char* out, uint16_t size);
SyscoreStatus IPSecSetTunnelTrnfmGrpSet(uint8_t entry, const char* value);
