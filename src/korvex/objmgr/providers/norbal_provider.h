// The providers of the SD card (OEM_QARN_NorbalSD) and its partitions
// (OEM_QARN_NorbalPartition). A non-zero status word of the card becomes
// its message (KorvexError) and the answer 1000: already reported.
#pragma once

#include <cstdint>

#include "omapi.h"

inline constexpr CIM_STATUS ME_NORBAL_REPORTED = 1000;

// Text of a manager code / SD status, or null for a code no row holds.
const char* NorbalPlevoErrorText(uint32_t code);
const char* NorbalErrorText(uint32_t code);
// The status report of the four property operations: 0 or 1000.
CIM_STATUS MeNorbalStatusReport(uint32_t word, bool enableSetter);

// The index of a partition path: 0 unless the path holds exactly the key
// NorbalPartitionIndex with a whole decimal value 1 to 16.
CIM_STATUS MeNorbalPartitionGroupId(const char* path, uint8_t* index);

CIM_STATUS MeNorbalSDGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                                 char* out);
CIM_STATUS MeNorbalSDSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                 const char* value);
CIM_STATUS MeNorbalSDInvokeMethod(ProviderRecord* record, const char* path, const char* methodName, const char* input,
                                  uint32_t outSize, char* out, uint32_t* methodStatus,
                                  const ObjMgrMethodMemory* memory);
CIM_STATUS MeNorbalPartitionGetInstance(ProviderRecord* record, const char* path, const char* filter,
                                        ObjMgrInstance* instance);
CIM_STATUS MeNorbalPartitionGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                        uint16_t size, char* out);
CIM_STATUS MeNorbalPartitionSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                        const char* value);
CIM_STATUS MeNorbalPartitionInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                         const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                         const ObjMgrMethodMemory* memory);
