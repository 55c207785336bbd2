// What both floppy readers share: the sense table, the boot sector tests and
// adjustments, and the data of READ FORMAT CAPACITIES and MODE SENSE(10).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scsireply.hpp"

inline constexpr scsireply::SenseRow kFloppySense[] = {
    {0, 0, 0, 0, 0},        {-1, 1, 5, 0x21, 0}, {-2, 0, 3, 0x30, 1},  {-3, 1, 6, 0x28, 0},
    {-4, 1, 3, 0x11, 0},    {-5, 1, 2, 0x3A, 0}, {-6, 1, 5, 0x26, 0},  {-7, 1, 3, 0x30, 2},
    {-8, 1, 5, 0x53, 2},    {-13, 1, 7, 0x27, 0}, {-15, 1, 2, 0x3A, 0},
};

inline constexpr unsigned kMaxFloppyCount = 256;     // blocks per READ/WRITE
inline constexpr uint32_t kLargeMedium = 16064;      // above this: 255 heads, 63 sectors

uint16_t fd_read_unaligned_int16(const uint8_t* p);
void fd_write_unaligned_int16(uint8_t* p, uint16_t v);
uint32_t fd_read_unaligned_int32(const uint8_t* p);
void fd_write_unaligned_int32(uint8_t* p, uint32_t v);

bool IsFSFAT32(const uint8_t* sector);
bool IsFSFAT16(const uint8_t* sector);

// READ of block 0 of a large medium: the geometry the server expects.
void AdjustBootSector(uint8_t* block0, uint32_t blockCount);
// WRITE of block 0 of a large medium: keep the values stored on the medium.
void RestoreBootSector(uint8_t* data, const uint8_t* onMedium, uint32_t blockCount);

// 12 bytes of READ FORMAT CAPACITIES: descriptor code 2 (formatted) or 3.
void FormatCapacities(uint8_t* out, uint32_t blockCount, uint32_t blockSize, uint8_t descriptor, int byteOrder);
// The 40 bytes of the flexible disk page (MODE SENSE(10), page 5).
void FlexibleDiskPage(uint8_t* out, uint32_t blockCount, uint32_t blockSize, const uint8_t* block0, int byteOrder);

// Whether count blocks of blockSize fit the reply data area.
inline bool FitsReply(uint64_t count, uint64_t blockSize) { return count * blockSize <= iusb::kMaxData; }
