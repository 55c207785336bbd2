// The SD card request family: network function 0x30, command 0xA4, the
// sub-command first in the request data. Every member hands its caller the
// status word (reply byte 0 << 16) | completion code and judges nothing of
// it; 0 means delivered, 8 not ready, 11 not delivered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivipmi.h"

inline constexpr uint8_t kNorbalSDCommand = 0xA4;
inline constexpr uint32_t kNorbalPartitions = 16;
inline constexpr uint32_t kNorbalLabelLength = 6;
inline constexpr uint32_t kNorbalRecordSize = 8;

// Status words the accessors produce themselves.
inline constexpr uint32_t kNorbalWordNoCard = 0x10000;

enum NorbalRecordState : uint8_t {
    NORBAL_STATE_DONE = 0,
    NORBAL_STATE_NONE = 8,
    NORBAL_STATE_IN_PROGRESS = 26,
    NORBAL_STATE_UNKNOWN_ERROR = 99,
};

// Decoded replies. Each decoder takes the reply data after the completion
// code (n bytes) and is false when the bytes it reads are not all there.
struct NorbalCardInfo {
    uint8_t status;
    uint8_t flags;      // bits 0-1 health, 2 present, 3 write latch, 4 enabled, 7 initialised
    uint32_t sizeMB;
    uint32_t freeMB;
};
struct NorbalPartitionInfo {
    uint8_t status;
    uint8_t label[6];
    uint8_t emulation;  // 0 CD-DVD, 1 HDD, 2 floppy
    uint8_t access;     // 0 read-only, 1 read-write
    uint8_t attach;     // 0 detached, 1 attached
    uint32_t sizeMB;
    uint8_t format;     // 0 RAW ... 4 FAT32
};
bool NorbalDecodeCardInfo(const uint8_t* reply, size_t n, NorbalCardInfo* out);
bool NorbalDecodePartitionInfo(const uint8_t* reply, size_t n, NorbalPartitionInfo* out);
bool NorbalDecodePartitionList(const uint8_t* reply, size_t n, uint16_t* mask);
bool NorbalDecodeBootPartition(const uint8_t* reply, size_t n, uint8_t* flag, uint8_t* label6);
// The progress reply into an 8-byte operation record; byte 3 is `partition`
// when it is not 0xFFFF, else reply byte 7.
bool NorbalDecodeProgress(const uint8_t* reply, size_t n, uint32_t partition, uint8_t* record8);

extern "C" {

uint32_t getKivNorbalSDSize(KivIpmi* t, uint32_t* size, uint32_t* word);
uint32_t getKivNorbalSDAvailableSize(KivIpmi* t, uint32_t* freeMB, uint32_t* word);
uint32_t getKivNorbalSDHealth(KivIpmi* t, uint32_t* health, uint32_t* word);
uint32_t getKivNorbalSDType(KivIpmi* t, uint32_t* type, uint32_t* word);
uint32_t getKivNorbalSDEnabled(KivIpmi* t, uint32_t* enabled, uint32_t* word);
uint32_t setKivNorbalSDEnable(KivIpmi* t, uint32_t* action, uint32_t* word);
uint32_t getKivNorbalSDWriteProtect(KivIpmi* t, uint32_t* latched, uint32_t* word);
uint32_t getKivNorbalSDBootPartition(KivIpmi* t, uint32_t* flag, uint8_t* label6, uint32_t* word);
uint32_t setKivNorbalSDBootPartition(KivIpmi* t, uint32_t* selector, const uint8_t* label6, uint32_t* word);
uint32_t getKivNorbalSDStatus(KivIpmi* t, uint8_t* record8, uint32_t* word);
uint32_t getKivNorbalSDInitialized(KivIpmi* t, uint32_t* initialised, uint32_t* word);
uint32_t getKivNorbalSDPresent(KivIpmi* t, uint32_t* present, uint32_t* word);
uint32_t setKivNorbalSDResetBootDevice(KivIpmi* t, uint32_t* word);

uint32_t getNorbalPartitionSize(KivIpmi* t, uint8_t index, uint32_t* size, uint32_t* word);
uint32_t getNorbalPartitionEmulationType(KivIpmi* t, uint8_t index, uint32_t* emulation, uint32_t* word);
uint32_t getNorbalPartitionOSVolLabel(KivIpmi* t, uint8_t index, uint8_t* label6, uint32_t* word);
uint32_t getNorbalPartitionFormatType(KivIpmi* t, uint8_t index, uint32_t* format, uint32_t* word);
uint32_t getNorbalPartitionAccessType(KivIpmi* t, uint8_t index, uint32_t* access, uint32_t* word);
uint32_t setNorbalPartitionAccessType(KivIpmi* t, uint8_t access, uint32_t* mask, uint32_t* word);
uint32_t getNorbalPartitionAttachState(KivIpmi* t, uint8_t index, uint32_t* state, uint32_t* word);
uint32_t setNorbalPartitionAttach(KivIpmi* t, uint32_t mask, uint32_t* word);
uint32_t setNorbalPartitionDetach(KivIpmi* t, uint32_t mask, uint32_t* word);
// records: 16 records of 8 bytes.
uint32_t getKivNorbalPartitionStatus(KivIpmi* t, uint8_t* records, uint32_t* word);
uint32_t getKivNorbalPartitionStatusIndex(KivIpmi* t, uint8_t* record8, uint8_t index, uint32_t* word);
uint32_t getKivNorbalPartitionIndexInfo(KivIpmi* t, uint16_t* mask, uint32_t* word);
uint32_t NorbalPartitionCreate(KivIpmi* t, uint32_t index, const uint8_t* label6, uint8_t emulation, uint8_t format,
                               uint8_t access, uint32_t sizeMB, uint32_t* word);
uint32_t NorbalPartitionDelete(KivIpmi* t, uint32_t mask, uint32_t* word);
uint32_t getNorbalPartitionName(KivIpmi* t, uint8_t index, char* unused, uint32_t* word);

}  // extern "C"
