#include "blockimage.hpp"
#include "floppy/floppyreader.hpp"

class CFloppyImgFileReader : public CFloppyReader {
public:
    int OpenDevice(const char* path, int) override { return image_.Open(path); }
    int CloseDevice() override { image_.Close(); return 0; }
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* len) override { return image_.Execute(rq, rp, len); }
    int ListFloppyDrives(std::vector<std::string>&) override { return 0; }
    int CreateFloppyImage(const char*) override { return -9; }
    int LoadFromImage(const char*) override { return -9; }
    const char* GetVersion() override { return "1.9"; }
private:
    BlockImage image_{512, true};
};

class CLinuxFloppyReader : public CFloppyReader {
public:
    int OpenDevice(const char*, int) override { return -5; }
    int CloseDevice() override { return 0; }
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* len) override { return image_.Execute(rq, rp, len); }
    int ListFloppyDrives(std::vector<std::string>&) override { return 0; }
    int CreateFloppyImage(const char*) override { return -9; }
    int LoadFromImage(const char*) override { return -9; }
    const char* GetVersion() override { return "1.9"; }
private:
    BlockImage image_{512, true};
};

std::unique_ptr<CFloppyReader> NewFloppyImgFileReader() { return std::make_unique<CFloppyImgFileReader>(); }
std::unique_ptr<CFloppyReader> NewLinuxFloppyReader() { return std::make_unique<CLinuxFloppyReader>(); }
