// The floppy/USB readers: each answers the removable block device command set
// from its medium.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "iusb.hpp"

class CFloppyReader {
public:
    virtual ~CFloppyReader() = default;
    virtual int OpenDevice(const char* path, int byteOrder) = 0;
    virtual int CloseDevice() = 0;
    virtual int ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) = 0;
    virtual int ListFloppyDrives(std::vector<std::string>& list) = 0;
    virtual int CreateFloppyImage(const char* path) = 0;
    virtual int LoadFromImage(const char* path) = 0;
    virtual const char* GetVersion() = 0;
};

// The reader for an image file, or a device path read as an image.
class CFloppyImgFileReader;
// The reader for a floppy drive of this machine.
class CLinuxFloppyReader;

// Makes the reader the session asks for.
std::unique_ptr<CFloppyReader> NewFloppyImgFileReader();
std::unique_ptr<CFloppyReader> NewLinuxFloppyReader();
