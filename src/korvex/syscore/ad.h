// Directory service accessors (class OEM_QARN_ActiveDirectory, groups 0x07
// and 0x2D), user domains (OEM_QARN_UserDomain, group 0x24) and the
// directory role groups (OEM_QARN_SSAD, group 0x1B).
#pragma once

#include "syscore.h"

// Presents directory settings, user domains and role groups as text, whatever type the field has
// in its record. Getters fill a caller-owned buffer of the given size and setters take a
// terminated string; both report through SyscoreStatus, so the buffer counts only after
// SYSCORE_OK. Each setter writes a single field, so changing several settings takes several calls,
// and a failure midway leaves the earlier ones written.
SyscoreStatus AdEnabled(char* out, uint16_t size);
SyscoreStatus AdEnable(const char* value);
SyscoreStatus AdGetKivName(char* out, uint16_t size);
SyscoreStatus AdSetKivName(const char* value);
SyscoreStatus AdGetTimeout(char* out, uint16_t size);
// Takes the leading number of the text; a text without one gives SYSCORE_CONVERSION.
SyscoreStatus AdSetTimeout(const char* value);
SyscoreStatus AdGetKivDomain(char* out, uint16_t size);
SyscoreStatus AdSetKivDomain(const char* value);
SyscoreStatus AdGetType(char* out, uint16_t size);
// Accepts 0 to 255 and refuses larger numbers.
SyscoreStatus AdSetType(const char* value);
SyscoreStatus AdGetDcFilter1(char* out, uint16_t size);
SyscoreStatus AdSetDcFilter1(const char* value);
SyscoreStatus AdGetDcFilter2(char* out, uint16_t size);
SyscoreStatus AdSetDcFilter2(const char* value);
SyscoreStatus AdGetDcFilter3(char* out, uint16_t size);
SyscoreStatus AdSetDcFilter3(const char* value);
SyscoreStatus AdGetGcFilter1(char* out, uint16_t size);
SyscoreStatus AdSetGcFilter1(const char* value);
SyscoreStatus AdGetGcFilter2(char* out, uint16_t size);
SyscoreStatus AdSetGcFilter2(const char* value);
SyscoreStatus AdGetGcFilter3(char* out, uint16_t size);
SyscoreStatus AdSetGcFilter3(const char* value);
SyscoreStatus AdCertValidationEnabled(char* out, uint16_t size);
SyscoreStatus AdCertValidationEnable(const char* value);
SyscoreStatus AdSSOEnabled(char* out, uint16_t size);
SyscoreStatus AdSSOEnable(const char* value);
SyscoreStatus AdLookUpEnabled(char* out, uint16_t size);
SyscoreStatus AdLookUpEnable(const char* value);
SyscoreStatus AdUserDomainLookUpEnabled(char* out, uint16_t size);
SyscoreStatus AdUserDomainLookUpEnable(const char* value);
SyscoreStatus AdGetLookUpDomainName(char* out, uint16_t size);
SyscoreStatus AdSetLookUpDomainName(const char* value);
SyscoreStatus AdGlbLookUpEnabled(char* out, uint16_t size);
SyscoreStatus AdGlbLookUpEnable(const char* value);
SyscoreStatus AdGetRootDomainName(char* out, uint16_t size);
SyscoreStatus AdSetRootDomainName(const char* value);

// The ID is the index as text, and the buffer needs at least four bytes.
SyscoreStatus UdGetDomainID(uint8_t index, char* out, uint16_t size);
SyscoreStatus UdGetDomainName(uint8_t index, char* out, uint16_t size);
SyscoreStatus UdSetDomainName(uint8_t index, const char* value);

// Indexes run from 1 to kKivRoleGroups in all of these. Buffers need at least 4 bytes for the ID,
// 257 for name or domain and 11 for the privilege, however short the stored value is.
SyscoreStatus SsadGetRoleGroupID(uint8_t index, char* out, uint16_t size);
SyscoreStatus SsadGetRoleGroupName(uint8_t index, char* out, uint16_t size);
SyscoreStatus SsadSetRoleGroupName(uint8_t index, const char* value);
SyscoreStatus SsadGetRoleGroupDomain(uint8_t index, char* out, uint16_t size);
SyscoreStatus SsadSetRoleGroupDomain(uint8_t index, const char* value);
SyscoreStatus SsadGetRoleGroupPrivilege(uint8_t index, char* out, uint16_t size);
SyscoreStatus SsadSetRoleGroupPrivilege(uint8_t index, const char* value);
