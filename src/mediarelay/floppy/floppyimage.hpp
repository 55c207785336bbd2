// The floppy image record and the routines over it.
#pragma once

#include <cstdint>

#include "iusb.hpp"

struct FloppyImage {
    char path[257] = {};
    int fd = -1;                 // opened once, serves the whole session
    uint32_t byteOrder = 0;
    uint32_t blockSize = 0;
    uint32_t blockCount = 0;
    uint8_t firstCmd = 0;
    uint8_t open = 0;
    uint8_t readOnly = 0;
};

int OpenFloppyImage(const char* path, FloppyImage& image);
int CloseFloppyImage(FloppyImage& image);
void SetFloppyByteOrder(int order, FloppyImage& image);
void SetImageReadOnly(int unused, FloppyImage& image);
int ExecuteFloppyImageSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength,
                              FloppyImage& image);
// Copies a whole file into another (a new file, mode 0600 when created).
int CopyWholeFile(const char* from, const char* to, bool createTarget);
