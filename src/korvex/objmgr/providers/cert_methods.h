// The method operations of the certificate, CSR, CSR data and SSH key
// classes, and the listing of a certificate view.
#pragma once

#include <cstdint>

#include "omapi.h"

CIM_STATUS MeCertInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                              const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                              const ObjMgrMethodMemory* memory);
CIM_STATUS MeCsrInvokeMethod(ProviderRecord* record, const char* path, const char* methodName, const char* input,
                             uint32_t outSize, char* out, uint32_t* methodStatus, const ObjMgrMethodMemory* memory);
CIM_STATUS MeCsrDataInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                 const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                 const ObjMgrMethodMemory* memory);
CIM_STATUS MePKSSHInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                               const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                               const ObjMgrMethodMemory* memory);

// The value of the entry named exactly `name` into out[size], running to the
// end of the list (commas and '=' included): 0; 4 for an empty list or no
// such entry; 1 for a list malformed before that entry; 3 when the value has
// size or more characters. out is zero-filled first.
uint32_t MePkSshNvPairListGetLongValue(const char* list, const char* name, uint32_t size, char* out);

// The labelled lines of a certificate view text (tokens split at '/' and
// newlines) appended to the text in out[outSize]; false, with out cut back
// to what it held, when they do not fit.
bool MeCertListing(const char* view, bool headers, char* out, uint32_t outSize);
