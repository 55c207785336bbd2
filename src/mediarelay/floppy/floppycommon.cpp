/*
 * Adapts FAT boot sectors and builds the SCSI capacity and flexible disk replies for a floppy or
 * USB medium. Media above kLargeMedium blocks are presented with 255 heads and 63 sectors per
 * track, both in the boot sector and in the mode page, so the two agree. AdjustBootSector makes
 * that change and RestoreBootSector puts the medium's own bytes back.
 */
#include "floppy/floppycommon.hpp"

#include <cstring>

uint16_t fd_read_unaligned_int16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void fd_write_unaligned_int16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
uint32_t fd_read_unaligned_int32(const uint8_t* p) { return iusb::GetLE32(p); }
void fd_write_unaligned_int32(uint8_t* p, uint32_t v) { iusb::PutLE32(p, v); }

// The extended boot signature sits at byte 66 on FAT32 and at 38 on FAT12/16; FAT32 is tested
// first, so a sector counts as one kind only.
bool IsFSFAT32(const uint8_t* s) { return s[66] == 0x28 || s[66] == 0x29; }
bool IsFSFAT16(const uint8_t* s) { return !IsFSFAT32(s) && (s[38] == 0x28 || s[38] == 0x29); }

namespace {

// Offset of the drive number in a FAT32 or FAT12/16 boot sector, 0 for none.
size_t DriveNumberOffset(const uint8_t* s) {
    if (IsFSFAT32(s)) return 64;
    if (IsFSFAT16(s)) return 36;
    return 0;
}

}  // namespace

void AdjustBootSector(uint8_t* b, uint32_t blockCount) {
    size_t drive = blockCount > kLargeMedium ? DriveNumberOffset(b) : 0;
    if (!drive) return;
    // Clears the hidden sector count. Together with the drive number and geometry below, these are
    // exactly the bytes RestoreBootSector copies back.
    fd_write_unaligned_int32(b + 28, 0);
    b[drive] = 0;
    fd_write_unaligned_int16(b + 24, 63);
    fd_write_unaligned_int16(b + 26, 255);
}

void RestoreBootSector(uint8_t* data, const uint8_t* onMedium, uint32_t blockCount) {
    // The layout is judged from data, not from the copy on the medium; a sector without a FAT
    // signature passes unchanged.
    size_t drive = blockCount > kLargeMedium ? DriveNumberOffset(data) : 0;
    if (!drive) return;
    std::memcpy(data + 28, onMedium + 28, 4);
    data[drive] = onMedium[drive];
    std::memcpy(data + 24, onMedium + 24, 4);   // sectors per track, heads
}

void FormatCapacities(uint8_t* out, uint32_t blockCount, uint32_t blockSize, uint8_t descriptor, int byteOrder) {
    std::memset(out, 0, 12);
    // The length of the one descriptor after the four-byte header, 12 bytes in all.
    out[3] = 8;
    scsireply::PutNum32(out + 4, blockCount, byteOrder);
    uint8_t size[4];
    scsireply::PutNum32(size, blockSize, byteOrder);
    out[8] = descriptor;
    // The block size field has three bytes: order 0 drops the first of the four, any other order
    // the last.
    std::memcpy(out + 9, byteOrder == 0 ? size + 1 : size, 3);
}

void FlexibleDiskPage(uint8_t* out, uint32_t blockCount, uint32_t blockSize, const uint8_t* block0, int byteOrder) {
    std::memset(out, 0, 40);
    // The medium type needs the 1.44 MB geometry; the rate and the drive
    // timings go by the block count alone.
    bool standard = blockCount == 2880;
    out[0] = 0x00;
    // 0x26 is 38, the bytes after this two-byte field; the page data's 0x1E, 30 bytes from offset
    // 10, ends at the same 40.
    out[1] = 0x26;
    out[2] = standard && blockSize == 512 ? 0x94 : 0;
    out[8] = 5;
    out[9] = 0x1E;
    out[10] = standard ? 0x01 : 0xF0;
    out[11] = standard ? 0xF4 : 0x00;
    unsigned heads = 255, sectors = 63;
    if (blockCount < kLargeMedium + 1) {
        // Smaller media use the low bytes of the boot sector's geometry. A zero becomes 1, which
        // keeps the division below defined.
        heads = block0[26] ? block0[26] : 1;
        sectors = block0[24] ? block0[24] : 1;
    }
    out[12] = uint8_t(heads);
    out[13] = uint8_t(sectors);
    scsireply::PutNum16(out + 14, uint16_t(blockSize), byteOrder);
    // With 2 heads and 18 sectors, 2880 blocks give 2880 / 36 = 80 cylinders; larger results are
    // capped at 0xFFFF to fit the field.
    uint32_t cylinders = blockCount / (heads * sectors);
    scsireply::PutNum16(out + 16, uint16_t(cylinders > 0xFFFF ? 0xFFFF : cylinders), byteOrder);
    if (standard) {
        out[27] = 5;
        out[28] = 30;
        out[36] = 0x01;
        out[37] = 0x2C;
    }
}
