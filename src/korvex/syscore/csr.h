// CSR accessors (class OEM_QARN_CSR): the subject of the next certificate
// signing request the Kiv generates (token 0x09), the generation itself, its
// status and the generated CSR.
#pragma once

#include "syscore.h"

SyscoreStatus CsrGetKeySize(char* out, uint16_t size);
SyscoreStatus CsrSetKeySize(const char* value);
SyscoreStatus CsrGetCommonName(char* out, uint16_t size);
SyscoreStatus CsrSetCommonName(const char* value);
SyscoreStatus CsrGetOrgName(char* out, uint16_t size);
SyscoreStatus CsrSetOrgName(const char* value);
SyscoreStatus CsrGetOrgUnit(char* out, uint16_t size);
SyscoreStatus CsrSetOrgUnit(const char* value);
SyscoreStatus CsrGetLocality(char* out, uint16_t size);
SyscoreStatus CsrSetLocality(const char* value);
SyscoreStatus CsrGetStateName(char* out, uint16_t size);
SyscoreStatus CsrSetStateName(const char* value);
SyscoreStatus CsrGetCountryCode(char* out, uint16_t size);
SyscoreStatus CsrSetCountryCode(const char* value);
SyscoreStatus CsrGetEmailAddress(char* out, uint16_t size);
SyscoreStatus CsrSetEmailAddress(const char* value);

// Generation status bytes of the Kiv.
enum CsrGenStatus : uint32_t {
    CSR_GENERATED = 0,
    CSR_IN_PROGRESS = 12,
    CSR_FAILED = 13,
    CSR_NONE = 14,
};

SyscoreStatus CsrGenerate();
SyscoreStatus CsrGetGenStatus(uint32_t* status);
// text[size], size at least 65: the status as a sentence.
SyscoreStatus CsrGetGenStatusMessage(char* text, uint32_t size);
// text[*size], *size at least 65535: the CSR; *size becomes its length.
SyscoreStatus CsrDownload(char* text, uint32_t* size);

// The sentence of a status byte.
const char* CsrGenStatusText(uint32_t status);
