// LDAP accessors (class OEM_QARN_LDAP, group 0x29), LDAP role groups
// (OEM_QARN_LDAP_ROLE, group 0x2A) and smart-card logon
// (OEM_QARN_SmartCard, group 0x25).
#pragma once

#include "syscore.h"

// Settings are exchanged as text: getters fill out[size], setters take a NUL-terminated value, and
// both answer with a SyscoreStatus. The bind password can be set but has no getter. Buffer needs
// differ, since the long texts, server name and filter, want at least 1026 bytes however short the
// stored value is.
SyscoreStatus LDAPEnabled(char* out, uint16_t size);
SyscoreStatus LDAPEnable(const char* value);
SyscoreStatus LDAPGetServerName(char* out, uint16_t size);
SyscoreStatus LDAPSetServerName(const char* value);
SyscoreStatus LDAPGetPort(char* out, uint16_t size);
SyscoreStatus LDAPSetPort(const char* value);
SyscoreStatus LDAPGetBaseDN(char* out, uint16_t size);
SyscoreStatus LDAPSetBaseDN(const char* value);
SyscoreStatus LDAPGetUserAttribute(char* out, uint16_t size);
SyscoreStatus LDAPSetUserAttribute(const char* value);
SyscoreStatus LDAPGetGroupAttribute(char* out, uint16_t size);
SyscoreStatus LDAPSetGroupAttribute(const char* value);
SyscoreStatus LDAPGetGroupAttrIsDN(char* out, uint16_t size);
SyscoreStatus LDAPSetGroupAttrIsDN(const char* value);
SyscoreStatus LDAPGetBindDN(char* out, uint16_t size);
SyscoreStatus LDAPSetBindDN(const char* value);
SyscoreStatus LDAPSetBindPassword(const char* value);
SyscoreStatus LDAPGetFilter(char* out, uint16_t size);
SyscoreStatus LDAPSetFilter(const char* value);
SyscoreStatus LDAPGetCertValidationEnabled(char* out, uint16_t size);
SyscoreStatus LDAPSetCertValidationEnable(const char* value);

// The index runs from 1 to kKivRoleGroups, and others are refused before the firmware is asked.
// The DN and the privilege are written separately, so setting both takes two calls.
SyscoreStatus LDAPGetRoleGroupID(uint8_t index, char* out, uint16_t size);
SyscoreStatus LDAPGetRoleGroupDN(uint8_t index, char* out, uint16_t size);
SyscoreStatus LDAPSetRoleGroupDN(uint8_t index, const char* value);
SyscoreStatus LDAPGetRoleGroupPrivilege(uint8_t index, char* out, uint16_t size);
SyscoreStatus LDAPSetRoleGroupPrivilege(uint8_t index, const char* value);

// SCLEnable takes 0, 1 or 2.
SyscoreStatus SCLEnabled(char* out, uint16_t size);
SyscoreStatus SCLEnable(const char* value);
SyscoreStatus CRLEnabled(char* out, uint16_t size);
SyscoreStatus CRLEnable(const char* value);
