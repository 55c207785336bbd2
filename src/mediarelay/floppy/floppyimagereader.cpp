#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "dbgout.hpp"
#include "floppy/floppycommon.hpp"
#include "floppy/floppyimage.hpp"
#include "floppy/floppyreader.hpp"

namespace {

constexpr const char* kModule = "floppy/floppyimagereader";

// Block size and count of an image: from its boot sector, or 512-byte blocks.
// A file with more 512-byte blocks than the 32-bit capacity fields hold is
// refused (-19 at open, an incompatible medium later), never served modulo.
int Geometry(int fd, FloppyImage& image, bool atOpen = false) {
    uint8_t b[512];
    ssize_t n = pread(fd, b, sizeof b, 0);
    if (n < 0) return -4;
    if (n < ssize_t(sizeof b)) return -7;
    if (b[21] > 0xEF) {
        image.blockSize = fd_read_unaligned_int16(b + 11);
        image.blockCount = fd_read_unaligned_int16(b + 19);
        if (image.blockCount == 0) image.blockCount = fd_read_unaligned_int32(b + 32);
        if (image.blockSize == 0) return -7;   // nothing could be served from it
    } else {
        off_t size = lseek(fd, 0, SEEK_END);
        if (size >= 0 && uint64_t(size) / 512 > UINT32_MAX) return atOpen ? kImageTooLarge : -7;
        image.blockSize = 512;
        image.blockCount = size < 0 ? 2880 : uint32_t(uint64_t(size) / 512);
    }
    return image.blockCount == 0 ? -7 : 0;
}

// The code of a failed open or write of a WRITE: the system refusing it is a
// write-protected medium, anything else a write error.
int WriteRefusal(int errorNumber) {
    return (errorNumber == EROFS || errorNumber == EACCES || errorNumber == EPERM) ? -13 : -4;
}

int ReadBlocks(int fd, uint8_t* into, uint64_t lba, uint32_t count, uint32_t blockSize, unsigned long* length) {
    size_t need = size_t(count) * blockSize;
    if (need == 0) return 0;
    ssize_t n = pread(fd, into, need, off_t(lba * blockSize));
    if (n < 0) return -4;
    if (n == 0) return -1;
    if (size_t(n) < need) return -4;
    *length = need;
    return 0;
}

int Execute(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength, FloppyImage& image, int fd) {
    const uint8_t* cdb = scsireply::Cdb(request);
    uint8_t* data = iusb::Data(reply);
    int order = int(image.byteOrder);
    switch (cdb[0]) {
        case 0x00:
            return Geometry(fd, image);
        case 0x04:
        case 0x1B:
        case 0x1E:
            return 0;
        case 0x23: {
            int rc = Geometry(fd, image);
            if (rc == 0) FormatCapacities(data, image.blockCount, image.blockSize, 2, order);
            else FormatCapacities(data, 2880, 512, 3, order);
            *dataLength = 12;
            return rc;
        }
        case 0x25: {
            int rc = Geometry(fd, image);
            if (rc != 0) return rc;
            scsireply::PutNum32(data, image.blockCount - 1, order);
            scsireply::PutNum32(data + 4, image.blockSize, order);
            *dataLength = 8;
            return 0;
        }
        case 0x28: {
            uint32_t lba = scsireply::GetNum32(cdb + 2, order), count = scsireply::GetNum16(cdb + 7, order);
            if (count > kMaxFloppyCount || !FitsReply(count, image.blockSize)) return -6;
            int rc = ReadBlocks(fd, data, lba, count, image.blockSize, dataLength);
            if (rc == 0 && lba == 0 && count > 0 && image.blockSize >= 512) AdjustBootSector(data, image.blockCount);
            return rc;
        }
        case 0x2A: {
            if (image.readOnly) return -13;
            // The descriptor opened for the session: the path is never
            // opened again (another file may have taken its name).
            int rw = fd;
            // Its owner's write right is judged at each write: an image made
            // read-only while served is write-protected from then on.
            struct stat st;
            if (fstat(rw, &st) != 0 || !(st.st_mode & S_IWUSR)) return -13;
            // Never past the file's end: that would grow the image, whatever
            // block count a boot sector written by the server claims.
            off_t end = lseek(rw, 0, SEEK_END);
            uint32_t lba = scsireply::GetNum32(cdb + 2, order), count = scsireply::GetNum16(cdb + 7, order);
            size_t need = size_t(count) * image.blockSize;
            int rc = 0;
            uint8_t* in = iusb::Data(request);
            if (count > kMaxFloppyCount || !FitsReply(count, image.blockSize) || need > scsireply::CarriedData(request)) {
                rc = -6;
            } else if (uint64_t(lba) + count > image.blockCount || end < 0 ||
                       (uint64_t(lba) + count) * image.blockSize > uint64_t(end)) {
                rc = -1;
            } else if (need > 0) {
                if (lba == 0 && image.blockSize >= 512) {
                    uint8_t stored[512];
                    if (pread(rw, stored, sizeof stored, 0) == ssize_t(sizeof stored))
                        RestoreBootSector(in, stored, image.blockCount);
                }
                ssize_t n = pwrite(rw, in, need, off_t(uint64_t(lba) * image.blockSize));
                rc = n < 0 ? WriteRefusal(errno) : n == 0 ? -1 : size_t(n) < need ? -4 : 0;
            }
            return rc;
        }
        case 0x5A: {
            if ((cdb[2] & 0x3F) != 5) return -9;
            int rc = Geometry(fd, image);
            if (rc != 0) return rc;
            uint8_t block0[512];
            ssize_t n = pread(fd, block0, sizeof block0, 0);
            if (n != ssize_t(sizeof block0)) return n < 0 ? -4 : -7;
            FlexibleDiskPage(data, image.blockCount, image.blockSize, block0, order);
            *dataLength = 40;
            return 0;
        }
        default:
            return -9;
    }
}

}  // namespace

int OpenFloppyImage(const char* path, FloppyImage& image) {
    int fd;
    bool writable;
    if (int rc = OpenImageForReader(path, image.open, kModule, "CloseFloppyImage", true, fd, writable)) return rc;
    size_t len = std::strlen(path);
    if (int rc = Geometry(fd, image, true)) {
        close(fd);
        return rc;
    }
    std::memcpy(image.path, path, len + 1);
    image.fd = fd;
    image.byteOrder = 0;
    image.firstCmd = 1;
    image.open = 1;
    image.readOnly = 0;
    // Write-protected: an image its owner may not write, or one that opens
    // only for reading (a read-only file system, no right to write it).
    if (!writable) SetImageReadOnly(0, image);
    return 0;
}

int CloseFloppyImage(FloppyImage& image) {
    if (image.fd >= 0) close(image.fd);
    image.fd = -1;
    image.open = 0;
    return 0;
}

void SetFloppyByteOrder(int order, FloppyImage& image) { image.byteOrder = uint32_t(order); }
void SetImageReadOnly(int, FloppyImage& image) { image.readOnly = 1; }

int ExecuteFloppyImageSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength,
                              FloppyImage& image) {
    scsireply::Begin(request, reply);
    *dataLength = 0;
    int rc;
    if (!image.open) {
        READER_DBG(LOG_WARNING, kModule, "ExecuteSCSICmd called before using OpenDevice\n");
        rc = -5;
    } else if (image.firstCmd) {
        image.firstCmd = 0;
        rc = -3;
    } else {
        rc = Execute(request, reply, dataLength, image, image.fd);
    }
    scsireply::ApplySense(kFloppySense, rc, reply);
    scsireply::SetDataLength(reply, *dataLength);
    return rc;
}

namespace {

// Copies one open file into another of the same size (or a new one); the
// descriptors stay open.
int CopyOpened(int in, int out, bool createTarget) {
    off_t inSize = lseek(in, 0, SEEK_END), outSize = createTarget ? inSize : lseek(out, 0, SEEK_END);
    int rc = (inSize < 0 || outSize < 0) ? -16 : inSize != outSize ? -17 : 0;
    char buf[65536];
    for (off_t off = 0; rc == 0 && off < inSize;) {
        ssize_t n = pread(in, buf, sizeof buf, off);
        if (n <= 0) { rc = -15; break; }
        if (pwrite(out, buf, size_t(n), off) != n) { rc = -15; break; }
        off += n;
    }
    return rc;
}

// A file named as the source of a copy: a regular file, opened without
// blocking (a FIFO holds nothing), or -1.
int OpenSource(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st{};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

int NewTarget(const char* path) { return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); }

}  // namespace

int CopyWholeFile(const char* from, const char* to, bool createTarget) {
    int in = OpenSource(from);
    if (in < 0) return -14;
    int out = createTarget ? NewTarget(to) : open(to, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0) { close(in); return -14; }
    int rc = CopyOpened(in, out, createTarget);
    close(in);
    close(out);
    return rc;
}

class CFloppyImgFileReader : public CFloppyReader {
public:
    ~CFloppyImgFileReader() override { CloseFloppyImage(image_); }
    int OpenDevice(const char* path, int byteOrder) override {
        int rc = OpenFloppyImage(path, image_);
        if (rc == 0) SetFloppyByteOrder(byteOrder, image_);
        return rc;
    }
    int CloseDevice() override { return CloseFloppyImage(image_); }
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* len) override {
        return ExecuteFloppyImageSCSICmd(rq, rp, len, image_);
    }
    int ListFloppyDrives(std::vector<std::string>&) override { return 0; }
    // Both copy through the session's descriptor of the image, never its path.
    int CreateFloppyImage(const char* path) override {
        if (!image_.open) return -5;
        int out = NewTarget(path);
        if (out < 0) return -14;
        int rc = CopyOpened(image_.fd, out, true);
        close(out);
        return rc;
    }
    int LoadFromImage(const char* path) override {
        if (!image_.open) return -5;
        if (image_.readOnly) return -14;
        int in = OpenSource(path);
        if (in < 0) return -14;
        int rc = CopyOpened(in, image_.fd, false);
        close(in);
        return rc;
    }
    const char* GetVersion() override { return "1.9"; }

private:
    FloppyImage image_;
};

std::unique_ptr<CFloppyReader> NewFloppyImgFileReader() { return std::make_unique<CFloppyImgFileReader>(); }
