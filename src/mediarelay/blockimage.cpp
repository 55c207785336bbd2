/*
 * Answers a small set of SCSI commands from a plain file seen as a row of equal blocks. Open
 * merely tries the file and remembers its path; Execute opens it again for each command, works out
 * the size anew and closes it. Inside Execute a result code is collected first and turned into
 * sense data at the end, so every command leaves a complete reply.
 */
#include "blockimage.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "scsireply.hpp"

int BlockImage::Open(const char* path) {
    if (open_) return -12;
    if (std::strlen(path) > 256) return -10;
    // A trial open: a file that disappears later is noticed by Execute, which then answers -5.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -5;
    close(fd);
    path_ = path;
    open_ = true;
    return 0;
}

int BlockImage::Execute(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) {
    scsireply::Begin(request, reply);
    *dataLength = 0;
    const uint8_t* cdb = scsireply::Cdb(request);
    int code = 0;
    // Write access is requested for WRITE(10) alone, so reading works on a file that may not be
    // written.
    bool write = cdb[0] == 0x2A && writable_;
    int fd = open_ ? open(path_.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC) : -1;
    if (fd < 0) {
        code = -5;
    } else {
        off_t size = lseek(fd, 0, SEEK_END);
        // A tail shorter than a block is not counted: 1000 bytes with 512-byte blocks make one
        // block. A failed lseek gives zero blocks.
        uint64_t blocks = size > 0 ? uint64_t(size) / blockSize_ : 0;
        switch (cdb[0]) {
            case 0x00:
                break;
            case 0x25:
                // Without this test, blocks - 1 would wrap and announce 0xFFFFFFFF as the last
                // block.
                if (blocks == 0) { code = -5; break; }
                iusb::PutBE32(iusb::Data(reply), uint32_t(blocks - 1));
                iusb::PutBE32(iusb::Data(reply) + 4, blockSize_);
                *dataLength = 8;
                break;
            case 0x28: {
                uint64_t lba = iusb::GetBE32(cdb + 2), count = iusb::GetBE16(cdb + 7);
                if (count * blockSize_ > iusb::kMaxData) { code = -6; break; }
                // Both values are 64 bits wide, so a start of 0xFFFFFFFF plus a count cannot wrap
                // past the check.
                if (lba + count > blocks) { code = -1; break; }
                ssize_t n = pread(fd, iusb::Data(reply), size_t(count * blockSize_), off_t(lba * blockSize_));
                if (n != ssize_t(count * blockSize_)) { code = -4; break; }
                *dataLength = count * blockSize_;
                break;
            }
            case 0x2A: {
                if (!write) { code = -9; break; }
                uint64_t lba = iusb::GetBE32(cdb + 2), count = iusb::GetBE16(cdb + 7);
                size_t need = size_t(count * blockSize_);
                // The data must be in the packet, and the blocks on the medium.
                if (need > iusb::kMaxData || need > scsireply::CarriedData(request)) { code = -6; break; }
                if (lba + count > blocks) { code = -1; break; }
                if (pwrite(fd, iusb::Data(request), need, off_t(lba * blockSize_)) != ssize_t(need)) code = -4;
                break;
            }
            default:
                code = -9;
        }
        close(fd);
    }
    switch (code) {
        case 0: scsireply::SetSense(reply, 0, 0, 0, 0); break;
        case -1: scsireply::SetSense(reply, 1, 5, 0x21, 0); break;
        case -4: scsireply::SetSense(reply, 1, 3, 0x11, 0); break;
        case -5: scsireply::SetSense(reply, 1, 2, 0x3A, 0); break;
        case -6: scsireply::SetSense(reply, 1, 5, 0x26, 0); break;
        default: scsireply::SetSense(reply, 1, 5, 0x20, 0); break;
    }
    scsireply::SetDataLength(reply, *dataLength);
    return code;
}
