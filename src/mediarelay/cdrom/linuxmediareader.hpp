// The CD/DVD drive reader and its base.
#pragma once

#include <cstdint>

#include "cdrom/cdromreader.hpp"

// State and reply handling common to media readers; a derived class supplies the device access
// behind each command.
class CCDROMMediaReader : public CCDROMReader {
public:
    virtual int TestUnitReady() = 0;
    virtual int ReadActualCapacity(unsigned long* blockSize, unsigned long* blockCount) = 0;
    virtual int ReadTOC(const SCSI_COMMAND_PACKET* cdb, unsigned long* length, uint8_t* data) = 0;
    virtual int ReadCDROM(unsigned long lba, unsigned long count, unsigned long* bytesRead, uint8_t* data) = 0;
    virtual void SetErrorStatus(int code, IUSB_SCSI_PACKET* reply);
    const char* GetVersion() override { return "1.8"; }

protected:
    // Passed to each helper that reads or writes multi-byte command and reply fields, so both
    // directions use the same order.
    int m_byteOrder = 0;
    uint8_t m_open = 0;
    // 0 means not known yet; ReadCDROM then asks the disc.
    uint32_t m_blockSize = 0;
    // Count seen by the last successful TestUnitReady, kept to detect a change.
    uint32_t m_blockCount = 0;
};

class CLinuxMediaReader : public CCDROMMediaReader {
public:
    ~CLinuxMediaReader() override;
    int OpenDevice(const char* path, int byteOrder) override;
    int CloseDevice() override;
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) override;
    int ListCDROMDrives(std::vector<std::string>& list) override;
    int TestUnitReady() override;
    int ReadActualCapacity(unsigned long* blockSize, unsigned long* blockCount) override;
    int ReadTOC(const SCSI_COMMAND_PACKET* cdb, unsigned long* length, uint8_t* data) override;
    int ReadCDROM(unsigned long lba, unsigned long count, unsigned long* bytesRead, uint8_t* data) override;

private:
    int OpenDrive();
    void CloseDrive();
    int DiscBlockSize(uint32_t* blockSize);
    // -1 when closed; owned by this object and released by the destructor.
    int m_fd = -1;
    char m_path[257] = {};
};
