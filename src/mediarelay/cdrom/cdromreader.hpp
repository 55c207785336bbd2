// The CD/DVD readers: each answers the optical drive's read-only command set
// from its medium.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "iusb.hpp"

class CCDROMReader {
public:
    virtual ~CCDROMReader() = default;
    virtual int OpenDevice(const char* path, int byteOrder) = 0;
    virtual int CloseDevice() = 0;
    virtual int ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) = 0;
    virtual int ListCDROMDrives(std::vector<std::string>& list) = 0;
    virtual const char* GetVersion() = 0;
};

std::unique_ptr<CCDROMReader> NewCDROMImgFileReader();
std::unique_ptr<CCDROMReader> NewLinuxMediaReader();
