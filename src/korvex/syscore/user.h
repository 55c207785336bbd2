// User accessors (class OEM_QARN_User): users 1 to 16 through the IPMI user
// operations and the Kiv privilege word (token 0x04).
#pragma once

#include "syscore.h"

SyscoreStatus UserGetUserID(uint8_t user, char* out, uint16_t size);
SyscoreStatus UserEnabled(uint8_t user, char* out, uint16_t size);
SyscoreStatus UserEnable(uint8_t user, const char* value);
SyscoreStatus UserGetName(uint8_t user, char* out, uint16_t size);
SyscoreStatus UserSetName(uint8_t user, const char* value);
SyscoreStatus UserSetPassword(uint8_t user, const char* value);
SyscoreStatus UserGetKivPrivilege(uint8_t user, char* out, uint16_t size);
SyscoreStatus UserSetKivPrivilege(uint8_t user, const char* value);
SyscoreStatus UserGetLanPrivilege(uint8_t user, char* out, uint16_t size);
SyscoreStatus UserSetLanPrivilege(uint8_t user, const char* value);
SyscoreStatus UserGetSerialPrivilege(uint8_t user, char* out, uint16_t size);
SyscoreStatus UserSetSerialPrivilege(uint8_t user, const char* value);
SyscoreStatus UserSolEnabled(uint8_t user, char* out, uint16_t size);
SyscoreStatus UserSolEnable(uint8_t user, const char* value);
// 0 when the Kiv accepts the name and password of the user.
SyscoreStatus UserValidate(uint8_t user, const char* name, const char* password);
