// The floppy drive reader and its base.
#pragma once

#include <atomic>
#include <cstdint>

#include "floppy/floppyreader.hpp"

class CFloppyMediaReader : public CFloppyReader {
public:
    virtual int TestUnitReady() = 0;
    virtual int ReadCapacity(unsigned long* blockSize, unsigned long* blockCount) = 0;
    virtual int ReadFloppy(unsigned long lba, unsigned long count, unsigned long* bytesRead, uint8_t* data) = 0;
    virtual int WriteFloppy(unsigned long lba, unsigned long count, const uint8_t* data) = 0;
    virtual void SetErrorStatus(int code, IUSB_SCSI_PACKET* reply);
    // Copies the whole medium into a new image file, or an image file of the
    // medium's size onto the medium, in 512-byte blocks.
    int CreateFloppyImage(const char* path) override;
    int LoadFromImage(const char* path) override;
    const char* GetVersion() override { return "1.9"; }

protected:
    int m_byteOrder = 0;
    int m_progress = 0;             // of an image copy, in percent
    std::atomic<uint8_t> m_cancel{0};
    uint8_t m_open = 0;
    uint32_t m_blockSize = 0;
    uint32_t m_blockCount = 0;
    // Opens the medium for a copy; closes it again.
    virtual bool OpenForCopy(bool write) = 0;
    virtual void CloseAfterCopy() = 0;
};

class CLinuxFloppyReader : public CFloppyMediaReader {
public:
    ~CLinuxFloppyReader() override;
    int OpenDevice(const char* path, int byteOrder) override;
    int CloseDevice() override;
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) override;
    int ListFloppyDrives(std::vector<std::string>& list) override;
    int TestUnitReady() override;
    int ReadCapacity(unsigned long* blockSize, unsigned long* blockCount) override;
    int ReadFloppy(unsigned long lba, unsigned long count, unsigned long* bytesRead, uint8_t* data) override;
    int WriteFloppy(unsigned long lba, unsigned long count, const uint8_t* data) override;

private:
    bool OpenForCopy(bool write) override;
    void CloseAfterCopy() override;
    int Execute(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength);
    uint8_t m_firstCmd = 0;
    char m_path[257] = {};
    int m_fd = -1;
    bool m_readOnly = false;   // the drive opened for reading only
};

// The program-wide disk-change counter and no-medium mark of the drive reader.
void ResetFloppyDriveState();
