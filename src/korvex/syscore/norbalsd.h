// The SD card (OEM_QARN_NorbalSD), its partitions (OEM_QARN_NorbalPartition)
// and the server's boot device (OEM_QARN_ServerInfo). Beside its result,
// each card and partition accessor hands back the card's status word of
// its last request; the providers judge it.
#pragma once

#include <cstdint>

#include "syscore.h"

inline constexpr uint32_t kNorbalFieldSize = 64;
inline constexpr uint32_t kNorbalRows = 16;
inline constexpr uint32_t kNorbalSDStatusRow = 3 * kNorbalFieldSize;       // operation, progress, state
inline constexpr uint32_t kNorbalListRow = 7 * kNorbalFieldSize;           // index ... format
inline constexpr uint32_t kNorbalStatusRow = 4 * kNorbalFieldSize;         // partition, progress, operation, state

// Card properties and methods.
SyscoreStatus NorbalSDSize(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalSDGetAvailableSize(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalSDGetHealth(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalSDGetWriteProtect(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalSDEnabled(char* out, uint16_t size, uint32_t* word);
bool NorbalSDEnableValid(const char* value);   // the setter's check: "0" or "1"
SyscoreStatus NorbalSDEnable(const char* value, uint32_t* word);
SyscoreStatus NorbalSDCheckCard(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalSDInitialize(uint32_t* word);
SyscoreStatus NorbalSDStatus(uint8_t* row192);
uint32_t NorbalSDInitialized();
SyscoreStatus NorbalSDSetBootPartition(const char* value, uint32_t* word);
SyscoreStatus NorbalSDGetBootPartition(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalSDGetBootOnce(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalSDSetBootOnce(const char* value, uint32_t* word);
uint32_t NorbalSDDevIDToDevName(uint8_t id, char* name, uint16_t size);
uint32_t NorbalSDDevNameToDevID(const char* name, uint8_t* id);

// Partition properties (index 1 to 16).
SyscoreStatus NorbalPartitionGetIndex(uint8_t index, char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionGetSize(uint8_t index, char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionGetEmulationType(uint8_t index, char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionSetEmulationType(uint8_t index, const char* value, uint32_t* word);
SyscoreStatus NorbalPartitionGetOSVolLabel(uint8_t index, char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionGetFormatType(uint8_t index, char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionGetAccessType(uint8_t index, char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionSetAccessType(uint8_t index, const char* value, uint32_t* word);
SyscoreStatus NorbalPartitionGetAttachState(uint8_t index, char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionSetAttachState(uint8_t index, const char* value, uint32_t* word);

// Partition methods. Rows are kNorbalListRow / kNorbalStatusRow bytes each,
// 16 of them.
// A request that fails after the mask ends the list early: the rows read
// stay, and *partial (when given) says so.
SyscoreStatus NorbalPartition_List(uint8_t* rows, uint16_t* count, uint32_t* word, bool* partial = nullptr);
SyscoreStatus NorbalPartition_Status(uint8_t* rows, uint16_t* count);
SyscoreStatus NorbalPartition_Status_Index(uint8_t* row, uint32_t* indexInCountOut);
SyscoreStatus NorbalPartition_Create(uint32_t index, const char* label, uint8_t emulation, uint8_t format,
                                     uint8_t access, uint32_t sizeMB, uint32_t* word);
SyscoreStatus NorbalPartition_Delete(uint32_t mask, uint32_t* word);
SyscoreStatus NorbalPartition_Format(uint32_t format, uint32_t* word);
SyscoreStatus NorbalPartitionCheckCard(char* out, uint16_t size, uint32_t* word);
SyscoreStatus NorbalPartitionCheckStatus(char* out, uint16_t size, uint32_t* word);
uint32_t NorbalSDDToCmdName(uint8_t code, char* name, uint16_t size);

// Partition names, which the Kiv does not keep: the name reads as empty and
// a name given is not stored (index 1 to 16, else 2).
SyscoreStatus NorbalPartitionGetName(uint8_t index, char* out, uint16_t size);
SyscoreStatus NorbalPartitionSetName(uint8_t index, const char* value);
SyscoreStatus setNorbalPartitionName();

// Server boot device and boot once.
SyscoreStatus ServerInfoGetBootDevice(char* out, uint16_t size);
SyscoreStatus ServerInfoSetBootDevice(const char* value);
SyscoreStatus ServerInfoGetBootOnce(char* out, uint16_t size);
SyscoreStatus ServerInfoSetBootOnce(const char* value);
uint32_t DevNameToDevID(const char* name, uint8_t* id);
uint32_t DevIDToDevName(uint8_t id, char* out, uint16_t size);
