// mediarelay's image side: the ISO 9660 and FAT image readers, handed
// images that lie about their sizes and offsets. Byte 0: bit 0 picks the
// reader; the other bits stretch or cut the image file. Bytes 1 to 12 are
// one command block of the input's own; the rest is the image (for an ISO
// image, laid at the volume descriptor). The image is opened and sent the
// commands a redirection session sends (test unit ready, capacities, reads
// at the first and last block the image claims, the table of contents, the
// flexible disk page, a write of block 0) and the input's own. Every reply
// stays within the packet's data area and never claims more data than the
// command asked for.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cdrom/isoimage.hpp"
#include "floppy/floppyimage.hpp"
#include "iusb.hpp"
#include "fuzz_support.h"

namespace {

char g_dir[] = "/tmp/fuzz_image.XXXXXX";
std::string g_path;

const std::string& ImagePath()
{
    static const bool ready = [] {
        if (mkdtemp(g_dir) == nullptr) {
            std::abort();
        }
        g_path = std::string(g_dir) + "/image";
        std::atexit([] {
            unlink(g_path.c_str());
            rmdir(g_dir);
        });
        return true;
    }();
    (void)ready;
    return g_path;
}

void WriteImage(const uint8_t* data, size_t size, off_t at, off_t length)
{
    const int fd = open(ImagePath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::abort();
    }
    if (size > 0 && pwrite(fd, data, size, at) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    if (length >= 0 && ftruncate(fd, length) != 0) {
        std::abort();
    }
    close(fd);
}

std::vector<uint8_t> g_request(iusb::kBufferSize), g_reply(iusb::kBufferSize);

// One command: the block, and for a write as much data as fits.
template <typename Run>
void Send(const uint8_t (&cdb)[12], Run run)
{
    std::fill(g_request.begin(), g_request.begin() + 62, 0);
    auto* rq = reinterpret_cast<IUSB_SCSI_PACKET*>(g_request.data());
    std::memcpy(rq->CommandPkt.Cdb, cdb, sizeof cdb);
    const uint32_t carried = 4096;
    iusb::PutLE32(&g_request[12], 62 - 32 + carried);
    iusb::PutLE32(rq->DataLen, carried);
    unsigned long length = 0;
    run(rq, reinterpret_cast<IUSB_SCSI_PACKET*>(g_reply.data()), &length);
    Require(length <= iusb::kMaxData);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13) {
        return 0;
    }
    const uint8_t control = data[0];
    uint8_t ownBlock[12];
    std::memcpy(ownBlock, data + 1, sizeof ownBlock);
    const uint8_t (&own)[12] = ownBlock;
    const uint8_t* image = data + 13;
    const size_t imageSize = size - 13;
    const bool iso = (control & 1) != 0;
    // The file: as long as the image, cut inside it, or stretched past it.
    const off_t at = iso ? 32768 : 0;
    const off_t natural = at + static_cast<off_t>(imageSize);
    off_t length = -1;
    switch ((control >> 1) & 3) {
    case 1: length = natural / 2; break;
    case 2: length = natural + (off_t(control >> 3) << 16); break;
    case 3: length = natural + 511; break;
    default: break;
    }
    WriteImage(image, imageSize, at, length);

    const uint8_t kTestUnitReady[12] = {0x00};
    const uint8_t kCapacity[12] = {0x25};
    const uint8_t kFormatCapacities[12] = {0x23, 0, 0, 0, 0, 0, 0, 0, 12};
    const uint8_t kReadFirst[12] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t kToc[12] = {0x43, 2, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    const uint8_t kDiskPage[12] = {0x5A, 0, 5, 0, 0, 0, 0, 0, 40};
    const uint8_t kWriteFirst[12] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 1};
    if (iso) {
        IsoImage cd;
        if (OpenCDROMImage(ImagePath().c_str(), cd) != 0) {
            return 0;
        }
        SetByteOrder(1, cd);   // the CD/DVD commands are big-endian
        auto run = [&](IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* n) { ExecuteSCSICmd(rq, rp, n, cd); };
        for (const auto* cdb : {&kTestUnitReady, &kTestUnitReady, &kCapacity, &kReadFirst, &kToc, &own}) {
            Send(*cdb, run);
        }
        uint8_t last[12] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1};
        // The last block the capacity reply named, in its own byte order.
        std::memcpy(last + 2, iusb::Data(reinterpret_cast<IUSB_SCSI_PACKET*>(g_reply.data())), 4);
        Send(last, run);
        CloseCDROMImage(cd);
    } else {
        FloppyImage fd;
        if (OpenFloppyImage(ImagePath().c_str(), fd) != 0) {
            return 0;
        }
        auto run = [&](IUSB_SCSI_PACKET* rq, IUSB_SCSI_PACKET* rp, unsigned long* n) {
            ExecuteFloppyImageSCSICmd(rq, rp, n, fd);
        };
        for (const auto* cdb : {&kTestUnitReady, &kTestUnitReady, &kFormatCapacities, &kCapacity, &kReadFirst,
                                &kDiskPage, &kWriteFirst, &own}) {
            Send(*cdb, run);
        }
        // The last block the image claims to have.
        const uint32_t blocks = fd.blockCount;
        uint8_t last[12] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1};
        iusb::PutLE32(last + 2, blocks > 0 ? blocks - 1 : 0);
        Send(last, run);
        CloseFloppyImage(fd);
    }
    return 0;
}
