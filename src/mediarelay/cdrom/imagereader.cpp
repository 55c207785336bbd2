/*
 * Serves an ISO 9660 image file as an optical drive. OpenCDROMImage checks the file and fills an
 * IsoImage, whose descriptor stays open until CloseCDROMImage. ExecuteSCSICmd prepares the reply,
 * lets Execute answer the command, and turns the returned code into sense data. The reader class
 * at the end ties these functions to one image; opening has to come first, and the byte order is
 * set after it because opening resets it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "cdrom/cdromcommon.hpp"
#include "cdrom/cdromreader.hpp"
#include "cdrom/isoimage.hpp"
#include "dbgout.hpp"

uint16_t cd_read_unaligned_int16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void cd_write_unaligned_int16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
uint32_t cd_read_unaligned_int32(const uint8_t* p) { return iusb::GetLE32(p); }
void cd_write_unaligned_int32(uint8_t* p, uint32_t v) { iusb::PutLE32(p, v); }
// Such a field stores its little-endian half first, so reading the first two bytes is enough.
uint16_t get_iso_723(const uint8_t* p) { return cd_read_unaligned_int16(p); }

namespace {

constexpr const char* kModule = "cdrom/imagereader";
// Sixteen sectors of 2048 bytes, the system area that precedes the volume descriptors in ISO 9660.
constexpr off_t kVolumeDescriptor = 32768;
constexpr uint32_t kSector = 2048;

// A file of 2^32 blocks or more (8 TiB) does not fit the 32-bit capacity
// fields: refused (-19 at open, an incompatible medium later), never served
// modulo.
int Geometry(int fd, IsoImage& image, bool atOpen = false) {
    uint8_t vd[kSector];
    // Reading the descriptor again on later calls shows whether the file still reaches that far; a
    // file under 34816 bytes (32768 + 2048) ends in -7.
    ssize_t n = pread(fd, vd, sizeof vd, kVolumeDescriptor);
    if (n < 0) {
        READER_DBG(LOG_CRIT, kModule, "lseek64 failed for vol desc\n");
        return -4;
    }
    if (n < ssize_t(sizeof vd)) {
        READER_DBG(LOG_CRIT, kModule, "Read failed\n");
        return -7;
    }
    off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0) {
        READER_DBG(LOG_CRIT, kModule, "Second lseek failed\n");
        return -4;
    }
    if (uint64_t(size) / kSector > UINT32_MAX) return atOpen ? kImageTooLarge : -7;
    image.blockSize = kSector;
    // An incomplete last sector is dropped: 40000 bytes give 19 blocks.
    image.blockCount = uint32_t(uint64_t(size) / kSector);
    return 0;
}

// The volume descriptor's text from byte 1 must name the ISO 9660 standard.
bool HasIsoIdentifier(const uint8_t* vd) {
    // Byte 0 is skipped and the search stops at the first zero byte, so an identifier behind a NUL
    // does not count.
    size_t len = strnlen(reinterpret_cast<const char*>(vd + 1), kSector - 1);
    return memmem(vd + 1, len, "CD001", 5) != nullptr;
}

// Writes an address: MSF (0, minute, second, frame) of block + 150, or the block.
void PutAddress(uint8_t* out, uint32_t block, bool msf, int order) {
    if (msf) {
        // 75 frames make a second and 4500 a minute. Block 16 becomes 166, which is minute 0,
        // second 2, frame 16.
        uint32_t n = block + 150;
        out[0] = 0;
        out[1] = uint8_t(n / 4500);
        out[2] = uint8_t((n / 75) % 60);
        out[3] = uint8_t(n % 75);
    } else {
        scsireply::PutNum32(out, block, order);
    }
}

void ReadToc(const uint8_t* cdb, const IsoImage& image, uint8_t* data, unsigned long* dataLength) {
    int order = int(image.byteOrder);
    uint8_t track = cdb[6];
    uint16_t alloc = scsireply::GetNum16(cdb + 7, order);
    bool msf = (cdb[1] & 0x02) != 0;
    uint8_t toc[20] = {};
    size_t full;
    uint8_t* leadOut;
    // The full table is a 4-byte header, 8 bytes for track 1 and 8 for the lead-out. Asking for
    // 0xAA leaves out track 1, hence 12 bytes. Any other track returns with no data, and Execute
    // still reports success.
    if (track == 0 || track == 1) {
        full = 20;
        toc[5] = 0x14;
        toc[6] = 1;
        if (msf) toc[10] = 2;   // 00:02:00, the first block
        leadOut = toc + 12;
    } else if (track == 0xAA) {
        full = 12;
        leadOut = toc + 4;
    } else {
        return;
    }
    toc[2] = toc[3] = 1;
    leadOut[1] = 0x16;
    leadOut[2] = 0xAA;
    PutAddress(leadOut + 4, image.blockCount, msf, order);
    // The reply is cut to the allocation length, and the length field counts what follows it in
    // the cut reply: 18 for all 20 bytes, 2 for an allocation of 4. Below 2 it is set to 0 so that
    // the subtraction cannot wrap.
    size_t d = alloc < full ? alloc : full;
    scsireply::PutNum16(toc, uint16_t(d >= 2 ? d - 2 : 0), order);
    std::memcpy(data, toc, d);
    *dataLength = d;
}

int Execute(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength, IsoImage& image, int fd) {
    const uint8_t* cdb = scsireply::Cdb(request);
    uint8_t* data = iusb::Data(reply);
    int order = int(image.byteOrder);
    switch (cdb[0]) {
        case 0x00:
            // The medium change is reported once and then cleared, so a repeated command gets
            // through to the geometry check.
            if (image.changed) { image.changed = 0; return -3; }
            return Geometry(fd, image);
        case 0x1B:
            return 0;
        case 0x25: {
            if (image.changed) { image.changed = 0; return -3; }
            int rc = Geometry(fd, image);
            if (rc != 0) return rc;
            // Keeps the subtraction below from wrapping; the reply carries the last block's
            // address, not the number of blocks.
            if (image.blockCount == 0) return -5;
            scsireply::PutNum32(data, image.blockCount - 1, order);
            scsireply::PutNum32(data + 4, kSector, order);
            *dataLength = 8;
            return 0;
        }
        case 0x28: {
            uint32_t lba = scsireply::GetNum32(cdb + 2, order), count = scsireply::GetNum16(cdb + 7, order);
            // Bounds the read into the reply to 128 * 2048 = 262144 bytes.
            if (count > kMaxCdCount) return -6;
            size_t need = size_t(count) * kSector;
            // A count of zero succeeds without data. It must be caught here, because pread would
            // return 0 and the next test would take that for a start beyond the end.
            if (need == 0) return 0;
            ssize_t n = pread(fd, data, need, off_t(uint64_t(lba) * kSector));
            if (n == 0) return -1;
            // A read that stops partway is an error, and *dataLength stays 0, so the partial data
            // is not announced.
            if (n < 0 || size_t(n) < need) return -4;
            *dataLength = need;
            return 0;
        }
        case 0x43:
            ReadToc(cdb, image, data, dataLength);
            return 0;
        default:
            return -9;
    }
}

}  // namespace

int OpenCDROMImage(const char* path, IsoImage& image) {
    int fd;
    bool writable;
    // On success the descriptor belongs to this function, which has to close it on each failure
    // below.
    if (int rc = OpenImageForReader(path, image.open, kModule, "CloseCDROMImage", false, fd, writable)) return rc;
    size_t len = std::strlen(path);
    uint8_t vd[kSector];
    ssize_t n = pread(fd, vd, sizeof vd, kVolumeDescriptor);
    // Read error, file too short and missing identifier get different codes; the identifier is
    // looked for only in a complete sector.
    int rc = n < 0 ? -4 : n < ssize_t(sizeof vd) ? -7 : HasIsoIdentifier(vd) ? 0 : -2;
    if (rc == 0 && (rc = Geometry(fd, image, true)) != 0) READER_DBG(LOG_CRIT, kModule, "Unable to read ISO image.\n");
    if (rc != 0) {
        close(fd);
        return rc;
    }
    std::memcpy(image.path, path, len + 1);
    // The descriptor and the open mark are set after all checks, so a failed open does not leave
    // the image marked open.
    image.fd = fd;
    image.byteOrder = 1;
    // Together with changed, this shapes the start of a session: the first command succeeds
    // without being run, and the next TEST UNIT READY or READ CAPACITY reports the new medium.
    image.firstCmd = 1;
    image.open = 1;
    image.changed = 1;
    return 0;
}

int CloseCDROMImage(IsoImage& image) {
    if (image.fd >= 0) close(image.fd);
    // With -1 stored, a second close, such as the destructor's after CloseDevice, does not touch a
    // descriptor number that may be in use elsewhere by then.
    image.fd = -1;
    image.open = 0;
    return 0;
}

void SetByteOrder(int order, IsoImage& image) { image.byteOrder = uint32_t(order); }

int ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength, IsoImage& image) {
    scsireply::Begin(request, reply);
    *dataLength = 0;
    int rc;
    if (!image.open) {
        READER_DBG(LOG_WARNING, kModule, "ExecuteSCSICmd called before using OpenCDROMImage\n");
        image.firstCmd = 1;
        rc = -5;
    } else if (image.firstCmd) {
        // Applies to whatever command comes first: even a READ(10) gets success with no data.
        image.firstCmd = 0;
        rc = 0;
    } else {
        rc = Execute(request, reply, dataLength, image, image.fd);
    }
    // Reached on all three paths, so a command sent before opening also gets sense data and a
    // length.
    scsireply::ApplySense(kCdImageSense, rc, reply);
    scsireply::SetDataLength(reply, *dataLength);
    return rc;
}

class CCDROMImgFileReader : public CCDROMReader {
public:
    ~CCDROMImgFileReader() override { CloseCDROMImage(image_); }
    int OpenDevice(const char* path, int byteOrder) override {
        int rc = OpenCDROMImage(path, image_);
        // Must follow the open, which sets the byte order to 1.
        if (rc == 0) SetByteOrder(byteOrder, image_);
        return rc;
    }
    int CloseDevice() override { return CloseCDROMImage(image_); }
    int ExecuteSCSICmd(IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* len) override {
        // The :: is needed, since the plain name would find this class's own three-argument
        // method.
        return ::ExecuteSCSICmd(rq, rp, len, image_);
    }
    int ListCDROMDrives(std::vector<std::string>&) override { return 0; }
    const char* GetVersion() override { return "1.8"; }

private:
    IsoImage image_;
};

std::unique_ptr<CCDROMReader> NewCDROMImgFileReader() { return std::make_unique<CCDROMImgFileReader>(); }
