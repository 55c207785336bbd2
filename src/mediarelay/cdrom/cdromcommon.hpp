// What both CD/DVD readers share: their sense tables and number routines.
#pragma once

#include <cstdint>

#include "scsireply.hpp"

// The image reader: the codes 0 to -8 as for floppies, anything else invalid.
inline constexpr scsireply::SenseRow kCdImageSense[] = {
    {0, 0, 0, 0, 0},     {-1, 1, 5, 0x21, 0}, {-2, 0, 3, 0x30, 1}, {-3, 1, 6, 0x28, 0}, {-4, 1, 3, 0x11, 0},
    {-5, 1, 2, 0x3A, 0}, {-6, 1, 5, 0x26, 0}, {-7, 1, 3, 0x30, 2}, {-8, 1, 5, 0x53, 2},
};
// The drive reader: as for floppies, with -14 as a medium change too.
inline constexpr scsireply::SenseRow kCdDriveSense[] = {
    {0, 0, 0, 0, 0},     {-1, 1, 5, 0x21, 0}, {-2, 0, 3, 0x30, 1}, {-3, 1, 6, 0x28, 0}, {-4, 1, 3, 0x11, 0},
    {-5, 1, 2, 0x3A, 0}, {-6, 1, 5, 0x26, 0}, {-7, 1, 3, 0x30, 2}, {-8, 1, 5, 0x53, 2}, {-14, 1, 6, 0x28, 0},
};

inline constexpr unsigned kMaxCdCount = 128;   // blocks per READ(10)

uint16_t cd_read_unaligned_int16(const uint8_t* p);
void cd_write_unaligned_int16(uint8_t* p, uint16_t v);
uint32_t cd_read_unaligned_int32(const uint8_t* p);
void cd_write_unaligned_int32(uint8_t* p, uint32_t v);
// The little-endian half of an ISO 9660 both-byte-order 16-bit field.
uint16_t get_iso_723(const uint8_t* p);
