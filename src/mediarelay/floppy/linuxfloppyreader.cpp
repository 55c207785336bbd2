/*
 * Answers removable-disk SCSI commands from a physical floppy drive and copies whole media to and
 * from image files. ExecuteSCSICmd first settles the session state, then Execute decodes the
 * command and fills the reply, and the result code is turned into sense data. ReadCapacity is
 * where a changed disk is noticed, by comparing the drive's counter with a process-wide copy.
 * TestUnitReady caches the geometry from which reads and writes work out their offsets. Commands
 * need a successful OpenDevice, while copies borrow the session's descriptor or open the drive for
 * themselves.
 */
#include "floppy/linuxfloppyreader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "dbgout.hpp"
#include "drives.hpp"
#include "floppy/floppycommon.hpp"

namespace {

constexpr const char* kModule = "floppy/linuxfloppyreader";
std::atomic<unsigned> g_lastChange{0};
std::atomic<int> g_noMedium{0};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

void ResetFloppyDriveState() {
    g_lastChange = 0;
    g_noMedium = 0;
}

void CFloppyMediaReader::SetErrorStatus(int code, IUSB_SCSI_PACKET* reply) {
    scsireply::ApplySense(kFloppySense, code, reply);
}

int CFloppyMediaReader::CreateFloppyImage(const char* path) {
    if (!OpenForCopy(false)) return -5;
    unsigned long bs = 0, count = 0;
    int rc = ReadCapacity(&bs, &count);
    // ReadCapacity stores the new counter before it returns -3, so a second call gets past a disk
    // change and reads the format.
    if (rc == -3) rc = ReadCapacity(&bs, &count);
    int out = rc == 0 ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    if (rc == 0 && out < 0) rc = -14;
    uint8_t block[512];
    // The copy counts in 512-byte units whatever the disk uses: 1000 blocks of 1024 bytes give
    // 2000 steps.
    uint64_t blocks = rc == 0 ? uint64_t(count) * bs / 512 : 0;
    // ReadFloppy multiplies by m_blockSize, so it has to match the 512-byte buffer; a nonzero
    // value also keeps it from querying the geometry first.
    m_blockSize = 512;
    for (uint64_t i = 0; rc == 0 && i < blocks; ++i) {
        if (m_cancel) { rc = -18; break; }
        unsigned long got = 0;
        // ReadFloppy reports a short read as success, so the length is checked too.
        if (ReadFloppy(i, 1, &got, block) < 0 || got != 512) rc = -4;
        else if (write(out, block, 512) != 512) rc = -15;
        // The last of 2880 blocks gives 2879 * 100 / 2880 = 99; 100 is set only once the copy has
        // succeeded.
        m_progress = int(i * 100 / blocks);
    }
    if (out >= 0) close(out);
    CloseAfterCopy();
    if (rc == 0) m_progress = 100;
    return rc;
}

int CFloppyMediaReader::LoadFromImage(const char* path) {
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -14;
    int rc = OpenForCopy(true) ? 0 : -5;
    unsigned long bs = 0, count = 0;
    if (rc == 0 && (rc = ReadCapacity(&bs, &count)) == -3) rc = ReadCapacity(&bs, &count);
    off_t size = lseek(in, 0, SEEK_END);
    if (rc == 0 && size < 0) rc = -16;
    // The sizes must be equal to the byte: a disk of 2880 blocks of 512 takes a file of 1474560
    // bytes and no other.
    if (rc == 0 && uint64_t(size) != uint64_t(count) * bs) rc = -17;
    uint8_t block[512];
    uint64_t blocks = rc == 0 ? uint64_t(size) / 512 : 0;
    m_blockSize = 512;
    for (uint64_t i = 0; rc == 0 && i < blocks; ++i) {
        if (m_cancel) { rc = -18; break; }
        if (pread(in, block, 512, off_t(i * 512)) != 512) rc = -14;
        else if (WriteFloppy(i, 1, block) != 0) rc = -15;
        m_progress = int(i * 100 / blocks);
    }
    close(in);
    CloseAfterCopy();
    if (rc == 0) m_progress = 100;
    return rc;
}

CLinuxFloppyReader::~CLinuxFloppyReader() { CloseDevice(); }

int CLinuxFloppyReader::OpenDevice(const char* path, int byteOrder) {
    if (m_open) {
        READER_DBG(LOG_CRIT, kModule, "Device is already in open state\n");
        return -12;
    }
    size_t len = std::strlen(path);
    if (len > 256) return -10;
    std::memcpy(m_path, path, len + 1);
    m_byteOrder = byteOrder;
    std::vector<std::string> drives;
    bool listed = false;
    // A failed listing may leave entries behind; they are dropped, so the path is then refused.
    if (ListFloppyDrives(drives) < 0) drives.clear();
    for (const auto& d : drives) listed = listed || d == m_path;
    if (!listed) {
        READER_DBG(LOG_CRIT, kModule, "Invalid Floppy Device\n");
        CloseDevice();
        return -5;
    }
    // Opened once, for writing when the drive allows it, and served through
    // that descriptor until the medium is closed: the path is not looked up
    // again during the session.
    m_fd = Drives().open(m_path, O_RDWR | O_NONBLOCK);
    m_readOnly = m_fd < 0;
    if (m_fd < 0) m_fd = Drives().open(m_path, O_RDONLY | O_NONBLOCK);
    if (m_fd >= 0 && !Drives().isDrive(m_fd)) {
        Drives().close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0) {
        READER_DBG(LOG_CRIT, kModule, "Invalid Floppy Device\n");
        return -5;
    }
    m_open = 1;
    // Makes the first command answer -3, a unit attention, so the host learns of the new medium.
    m_firstCmd = 1;
    return 0;
}

int CLinuxFloppyReader::CloseDevice() {
    if (m_fd >= 0) Drives().close(m_fd);
    m_fd = -1;
    m_open = 0;
    m_firstCmd = 0;
    return 0;
}

// Joins the /dev/fd nodes, USB floppies whose drive letter is worked out by counting, and a direct
// list of USB disks. On -1 the list may be partly filled.
int CLinuxFloppyReader::ListFloppyDrives(std::vector<std::string>& list) {
    list.clear();
    const DriveOps& d = Drives();
    for (int n = 0; n < 8; ++n) {
        char path[16], type[32] = {};
        std::snprintf(path, sizeof path, "/dev/fd%d", n);
        int fd = d.open(path, O_RDWR | O_NONBLOCK);
        if (fd < 0) continue;
        if (d.floppyDriveType(fd, type, sizeof type) == 0 && std::strcmp(type, "H1440") == 0) list.push_back(path);
        d.close(fd);
    }
    // USB floppies on older kernels: the SCSI types, the attached flags and
    // the protocol lines of the USB storage devices, in the same order.
    std::string types, attached, protocols;
    bool listed = d.runListing(DriveListing::ScsiTypes, types) && d.runListing(DriveListing::UsbAttached, attached) &&
                  d.runListing(DriveListing::UsbProtocols, protocols);
    if (listed) {
        // One entry per disk or CD-ROM line, so index i can be matched with line i of the other
        // two listings; a CD-ROM holds a place but uses no letter.
        std::vector<bool> disks;
        for (const auto& t : Lines(types)) {
            if (t.find("Direct-Access") != std::string::npos) disks.push_back(true);
            else if (t.find("CD-ROM") != std::string::npos) disks.push_back(false);
        }
        std::vector<std::string> att = Lines(attached);
        std::vector<std::string> prot = Lines(protocols);
        char letter = 'a';
        for (size_t i = 0; i < prot.size() && letter <= 'z'; ++i) {
            bool isAttached = i < att.size() && att[i].find("Yes") != std::string::npos;
            if (isAttached && prot[i].find("Uniform Floppy Interface") != std::string::npos) {
                list.push_back(std::string("/dev/sd") + letter);
                ++letter;
            } else if (i < disks.size() && disks[i]) {
                ++letter;
            }
        }
    }
    std::string usb;
    if (listed && (listed = d.runListing(DriveListing::UsbDisks, usb))) {
        for (const auto& line : Lines(usb)) {
            if ((line.size() == 3 || line.size() == 4) && line.rfind("sd", 0) == 0) list.push_back("/dev/" + line);
        }
    }
    // A listing helper that failed: no drive is taken on a part of the list.
    return listed ? int(list.size()) : -1;
}

// -5 means no usable drive or disk, -3 a disk changed since the last call. The outputs are left
// untouched on -3 and when the poll fails.
int CLinuxFloppyReader::ReadCapacity(unsigned long* blockSize, unsigned long* blockCount) {
    const DriveOps& d = Drives();
    unsigned counter = 0;
    if (m_fd < 0 || d.floppyPoll(m_fd, &counter) != 0) return -5;
    // The exchange stores the new value at once, so one change is reported a single time.
    if (counter != g_lastChange.exchange(counter)) return -3;
    unsigned sectors = 0;
    unsigned char rate = 0;
    // With bit 2 of rate clear, the size comes from the bits above it: 0x00 gives 128 << 2 = 512,
    // 0x08 gives 128 << 3 = 1024, and 0x30 wraps to 128 << 0 = 128.
    if (d.floppyFormat(m_fd, &sectors, &rate) != 0) {
        *blockSize = *blockCount = 0;
        return -5;
    }
    *blockCount = sectors;
    *blockSize = (rate & 0x04) ? 512 : 128u << (((rate >> 3) + 2) % 8);
    return 0;
}

int CLinuxFloppyReader::TestUnitReady() {
    unsigned long bs = 0, count = 0;
    int rc = ReadCapacity(&bs, &count);
    // On -5 both values are 0, which makes the next read or write ask for the geometry again.
    if (rc == 0 || rc == -5) {
        m_blockSize = uint32_t(bs);
        m_blockCount = uint32_t(count);
    }
    return rc;
}

// Success may cover fewer bytes than asked for, so callers look at bytesRead. -1 means that lba
// lies at or past the end.
int CLinuxFloppyReader::ReadFloppy(unsigned long lba, unsigned long count, unsigned long* bytesRead, uint8_t* data) {
    *bytesRead = 0;
    if (m_blockSize == 0) {
        int rc = TestUnitReady();
        if (rc != 0) return rc;
    }
    if (count == 0) return 0;
    ssize_t n = Drives().pread(m_fd, data, count * m_blockSize, off_t(uint64_t(lba) * m_blockSize));
    if (n < 0) return -4;
    if (n == 0) return -1;
    *bytesRead = unsigned(n);
    return 0;
}

int CLinuxFloppyReader::WriteFloppy(unsigned long lba, unsigned long count, const uint8_t* data) {
    if (m_blockSize == 0) {
        int rc = TestUnitReady();
        if (rc != 0) return rc;
    }
    // Left early because a transfer of zero bytes would be taken for the end of the medium below.
    if (count == 0) return 0;
    size_t need = count * m_blockSize;
    ssize_t n = Drives().pwrite(m_fd, data, need, off_t(uint64_t(lba) * m_blockSize));
    // A disk whose write protection is on refuses the write itself (the
    // drive was opened without waiting for a disk).
    if (n < 0) return (errno == EROFS || errno == EACCES || errno == EPERM) ? -13 : -4;
    if (n == 0) return -1;
    return size_t(n) < need ? -4 : 0;   // a part of the data is no success
}

bool CLinuxFloppyReader::OpenForCopy(bool write) {
    // During a session the copy goes through the session's descriptor.
    if (m_open) return m_fd >= 0 && (!write || !m_readOnly);
    CloseAfterCopy();
    m_fd = Drives().open(m_path, (write ? O_RDWR : O_RDONLY) | O_NONBLOCK);
    return m_fd >= 0;
}

void CLinuxFloppyReader::CloseAfterCopy() {
    if (m_open) return;
    if (m_fd >= 0) Drives().close(m_fd);
    m_fd = -1;
}

int CLinuxFloppyReader::Execute(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) {
    const uint8_t* cdb = scsireply::Cdb(request);
    uint8_t* data = iusb::Data(reply);
    unsigned long bs = 0, count = 0;
    switch (cdb[0]) {
        case 0x00:
            return TestUnitReady();
        case 0x23: {
            int rc = ReadCapacity(&bs, &count);
            if (rc != 0) {
                // No medium: the empty descriptor with good status, and the
                // next command reports the change.
                FormatCapacities(data, 2880, 512, 3, m_byteOrder);
                *dataLength = 12;
                // Also reached on -3: ReadCapacity has already stored the new counter, so without
                // this mark the change would never be reported.
                g_noMedium = 1;
                return 0;
            }
            FormatCapacities(data, uint32_t(count), uint32_t(bs), 2, m_byteOrder);
            *dataLength = 12;
            return 0;
        }
        case 0x25: {
            int rc = ReadCapacity(&bs, &count);
            if (rc != 0) return rc;
            // With no blocks, count - 1 would wrap to the largest value.
            if (count == 0) return -5;
            scsireply::PutNum32(data, uint32_t(count - 1), m_byteOrder);
            scsireply::PutNum32(data + 4, uint32_t(bs), m_byteOrder);
            *dataLength = 8;
            return 0;
        }
        case 0x28: {
            uint32_t lba = scsireply::GetNum32(cdb + 2, m_byteOrder), n = scsireply::GetNum16(cdb + 7, m_byteOrder);
            if (n > kMaxFloppyCount) return -6;
            // The size must be known before FitsReply, since with 0 every count would fit.
            if (m_blockSize == 0) {
                int rc = TestUnitReady();
                if (rc != 0) return rc;
            }
            if (!FitsReply(n, m_blockSize)) return -6;
            int rc = ReadFloppy(lba, n, dataLength, data);
            if (rc == 0 && lba == 0 && *dataLength >= 512) AdjustBootSector(data, m_blockCount);
            return rc;
        }
        case 0x2A: {
            if (m_readOnly) return -13;
            uint32_t lba = scsireply::GetNum32(cdb + 2, m_byteOrder), n = scsireply::GetNum16(cdb + 7, m_byteOrder);
            if (n > kMaxFloppyCount) return -6;
            if (m_blockSize == 0) {
                int rc = TestUnitReady();
                if (rc != 0) return rc;
            }
            size_t need = size_t(n) * m_blockSize;
            // Data the request does not carry must not reach the disk, so a short request is
            // refused whole.
            if (!FitsReply(n, m_blockSize) || need > scsireply::CarriedData(request)) return -6;
            // The sum is made in 64 bits: block 0xFFFFFFFF plus 1 would wrap to 0 in 32 and pass.
            if (uint64_t(lba) + n > m_blockCount) return -1;
            uint8_t* in = iusb::Data(request);
            // READ hands out an adjusted block 0, so writing it back as received would put the
            // adjusted values on the disk; the stored ones are first merged into the request's own
            // buffer.
            if (lba == 0 && need >= 512) {
                uint8_t stored[512];
                if (Drives().pread(m_fd, stored, sizeof stored, 0) == ssize_t(sizeof stored))
                    RestoreBootSector(in, stored, m_blockCount);
            }
            return WriteFloppy(lba, n, in);
        }
        case 0x5A: {
            if ((cdb[2] & 0x3F) != 5) return -9;
            int rc = ReadCapacity(&bs, &count);
            if (rc != 0) return rc;
            uint8_t block0[512];
            if (Drives().pread(m_fd, block0, sizeof block0, 0) != ssize_t(sizeof block0)) return -4;
            FlexibleDiskPage(data, uint32_t(count), uint32_t(bs), block0, m_byteOrder);
            *dataLength = 40;
            return 0;
        }
        // FORMAT UNIT, START STOP UNIT and PREVENT ALLOW MEDIUM REMOVAL succeed without touching
        // the drive.
        case 0x04:
        case 0x1B:
        case 0x1E:
            return 0;
        default:
            return -9;
    }
}

// The order of the tests matters: a session's first command answers -3 before the no-medium mark
// is looked at, so a mark left set makes the second command answer -3 as well.
int CLinuxFloppyReader::ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) {
    scsireply::Begin(request, reply);
    *dataLength = 0;
    int rc;
    if (!m_open) {
        READER_DBG(LOG_WARNING, kModule, "ExecuteSCSICmd called before using OpenDevice\n");
        rc = -5;
    } else if (m_firstCmd) {
        m_firstCmd = 0;
        rc = -3;
    } else if (g_noMedium.exchange(0)) {
        rc = -3;
    } else if (m_fd < 0) {
        rc = -5;
    } else {
        rc = Execute(request, reply, dataLength);
    }
    SetErrorStatus(rc, reply);
    scsireply::SetDataLength(reply, *dataLength);
    return rc;
}

std::unique_ptr<CFloppyReader> NewLinuxFloppyReader() { return std::make_unique<CLinuxFloppyReader>(); }
