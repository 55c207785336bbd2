// The providers of the network interface's methods, the IPMI LAN channel
// key, the key-management server profiles and the platform event filters:
// classes whose operations the base provider's property-table pattern does
// not cover.
#pragma once

#include <cstdint>

#include "omapi.h"

// OEM_QARN_NIC methods: the status word carries the accessor's result.
CIM_STATUS MeNicInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                             const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                             const ObjMgrMethodMemory* memory);

// OEM_QARN_IPMILan: the base provider's operations, save the 20-byte
// channel key "EncryptionKey", exchanged as up to 40 hexadecimal digits.
CIM_STATUS MeIpmiLanGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                uint16_t size, char* out);
CIM_STATUS MeIpmiLanSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value);

// OEM_QARN_KMS_Profile: profiles 1 and 2, keyed by "KmsProfileIndex".
// 0 with the index; 4 for a path without exactly that one key holding 1 or
// 2; the object-path parser's own status otherwise.
CIM_STATUS MeKmsProfileGetId(const char* path, uint8_t* index);
CIM_STATUS MeKmsProfileGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                   uint16_t size, char* out);
CIM_STATUS MeKmsProfileSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                   const char* value);
CIM_STATUS MeKmsProfileInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                    const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                    const ObjMgrMethodMemory* memory);

// OEM_QARN_PEF: display index n (1-based) names the n-th filter the Kiv
// reports as displayable; the mapping is built on first use and kept for
// the process.
CIM_STATUS MePefInitializeMappingTable();
// The controller filter of a display index, 0 for none.
uint8_t MePefGetIpmiFilterIndex(uint32_t displayIndex);
// The display index of a path's "FilterIndex" key: 0 (the index stored, or
// untouched when the path has not exactly that key), 6 for a value that is
// not a whole decimal number from 1 to the mapped count, 4 for missing
// arguments, the object-path parser's own status otherwise.
CIM_STATUS MePefGetIndexFromObjectPath(const char* path, uint8_t* index);
CIM_STATUS MePefGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                            char* out);
CIM_STATUS MePefSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                            const char* value);
CIM_STATUS MePefGetInstance(ProviderRecord* record, const char* path, const char* filter,
                            ObjMgrInstance* instance);
CIM_STATUS MePefModifyInstance(ProviderRecord* record, const char* path, const char* list);
// The mapping is forgotten, as at a new process start (tests).
void MePefForgetMappingTable();
