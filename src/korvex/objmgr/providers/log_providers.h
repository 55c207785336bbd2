// Providers of the logs ("OEM_QARN_MessageLog": count and "Clear"; and
// "OEM_QARN_LogRecord": one record) and of the sensors ("OEM_QARN_Sensor").
#pragma once

#include <cstdint>

#include "omapi.h"

// Declares the instance, property and method operations for the message log, its records and the
// sensors; each takes the provider record and the object path first, returns a CIM_STATUS and
// hands its result back through the caller's instance or text buffer.
CIM_STATUS MeMessageLogGetInstance(ProviderRecord* record, const char* path, const char* filter,
                                   ObjMgrInstance* instance);
// size is 16 bits wide, unlike the 32-bit outSize of the method operation, so a longer buffer
// length would be cut.
CIM_STATUS MeMessageLogGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                                   char* out);
CIM_STATUS MeMessageLogInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                    const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                    const ObjMgrMethodMemory* memory);
CIM_STATUS MeLogRecordGetInstance(ProviderRecord* record, const char* path, const char* filter,
                                  ObjMgrInstance* instance);
CIM_STATUS MeSensorGetInstance(ProviderRecord* record, const char* path, const char* filter,
                               ObjMgrInstance* instance);
CIM_STATUS MeSensorGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                               char* out);
