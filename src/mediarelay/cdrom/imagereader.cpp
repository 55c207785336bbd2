#include "blockimage.hpp"
#include "cdrom/cdromreader.hpp"

class CCDROMImgFileReader : public CCDROMReader {
public:
    int OpenDevice(const char* path, int) override { return image_.Open(path); }
    int CloseDevice() override { image_.Close(); return 0; }
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* len) override { return image_.Execute(rq, rp, len); }
    int ListCDROMDrives(std::vector<std::string>&) override { return 0; }
    const char* GetVersion() override { return "1.8"; }
private:
    BlockImage image_{2048, false};
};

class CLinuxMediaReader : public CCDROMReader {
public:
    int OpenDevice(const char*, int) override { return -5; }
    int CloseDevice() override { return 0; }
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* len) override { return image_.Execute(rq, rp, len); }
    int ListCDROMDrives(std::vector<std::string>&) override { return 0; }
    const char* GetVersion() override { return "1.8"; }
private:
    BlockImage image_{2048, false};
};

std::unique_ptr<CCDROMReader> NewCDROMImgFileReader() { return std::make_unique<CCDROMImgFileReader>(); }
std::unique_ptr<CCDROMReader> NewLinuxMediaReader() { return std::make_unique<CLinuxMediaReader>(); }
