// The ISO image record and the routines over it.
#pragma once

#include <cstdint>

#include "iusb.hpp"

struct IsoImage {
    char path[257] = {};
    int fd = -1;                 // opened once, serves the whole session
    uint32_t blockCount = 0;
    uint32_t blockSize = 2048;
    uint32_t byteOrder = 0;
    uint8_t firstCmd = 0;
    uint8_t open = 0;
    uint8_t changed = 0;         // a medium change is still to be reported
};

int OpenCDROMImage(const char* path, IsoImage& image);
int CloseCDROMImage(IsoImage& image);
void SetByteOrder(int order, IsoImage& image);
int ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength, IsoImage& image);
