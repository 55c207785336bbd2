// The method operations of the controller, server, SNMP and generic
// providers, and the controller class's GetProperty (its clock as a date).
#pragma once

#include <cstdint>

#include "omapi.h"

CIM_STATUS MeKivInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                             const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                             const ObjMgrMethodMemory* memory);
CIM_STATUS MeSystemInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                const ObjMgrMethodMemory* memory);
CIM_STATUS MeSnmpInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                              const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                              const ObjMgrMethodMemory* memory);
CIM_STATUS MeInvokeMethod(ProviderRecord* record, const char* path, const char* methodName, const char* input,
                          uint32_t outSize, char* out, uint32_t* methodStatus, const ObjMgrMethodMemory* memory);
CIM_STATUS MeKivGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                            char* out);

// The console-redirection disable methods: "1" disables, "0" enables.
uint32_t Post_vKVM_disable(const char* value);
uint32_t Local_vKVM_disable(const char* value);
