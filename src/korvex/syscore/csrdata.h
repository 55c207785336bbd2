// Certificate-request data accessors (class OEM_QARN_CSRData, instances by
// index): each reaches one object of the firmware's cfgKivSecurityData
// group through a middleware command line.
#pragma once

#include "syscore.h"

SyscoreStatus CsrDataSetEmailAddress(uint8_t index, const char* value);
SyscoreStatus CsrDataGetEmailAddress(uint8_t index, char* out, uint16_t size);
SyscoreStatus CsrDataSetCountryCode(uint8_t index, const char* value);
SyscoreStatus CsrDataGetCountryCode(uint8_t index, char* out, uint16_t size);
SyscoreStatus CsrDataSetStateName(uint8_t index, const char* value);
SyscoreStatus CsrDataGetStateName(uint8_t index, char* out, uint16_t size);
SyscoreStatus CsrDataSetLocality(uint8_t index, const char* value);
SyscoreStatus CsrDataGetLocality(uint8_t index, char* out, uint16_t size);
SyscoreStatus CsrDataSetOrgUnit(uint8_t index, const char* value);
SyscoreStatus CsrDataGetOrgUnit(uint8_t index, char* out, uint16_t size);
SyscoreStatus CsrDataSetOrgName(uint8_t index, const char* value);
SyscoreStatus CsrDataGetOrgName(uint8_t index, char* out, uint16_t size);
SyscoreStatus CsrDataSetCommonName(uint8_t index, const char* value);
SyscoreStatus CsrDataGetCommonName(uint8_t index, char* out, uint16_t size);
SyscoreStatus CsrDataSetKeySize(uint8_t index, const char* value);
SyscoreStatus CsrDataGetKeySize(uint8_t index, char* out, uint16_t size);
// Sends nothing: the index itself.
SyscoreStatus CsrDataGetIndex(uint8_t index, char* out, uint16_t size);
