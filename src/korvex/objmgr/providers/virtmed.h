// The methods of the virtual-media provider ("OEM_QARN_VirtualMedia").
#pragma once

#include <cstdint>

#include "omapi.h"

CIM_STATUS MeVirtMedInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                 const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                 const ObjMgrMethodMemory* memory);
