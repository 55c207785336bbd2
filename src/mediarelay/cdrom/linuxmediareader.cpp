/*
 * Serves SCSI requests from a physical CD/DVD drive through one descriptor held for the session.
 * OpenDevice must succeed first; ExecuteSCSICmd then decodes the command block, calls the matching
 * method and turns its negative return code into sense data in the reply. The block size and count
 * cached by TestUnitReady are shared state: reads use the size, and a differing count signals a
 * medium change.
 */
#include "cdrom/linuxmediareader.hpp"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "cdrom/cdromcommon.hpp"
#include "dbgout.hpp"
#include "drives.hpp"

namespace {
constexpr const char* kModule = "cdrom/linuxmediareader";
}  // namespace

void CCDROMMediaReader::SetErrorStatus(int code, IUSB_SCSI_PACKET* reply) {
    scsireply::ApplySense(kCdDriveSense, code, reply);
}

CLinuxMediaReader::~CLinuxMediaReader() { CloseDrive(); }

// Returns 0 or -5. A path that opens but is not a drive has its descriptor closed again, which
// sets m_fd to -1 and so falls into the same -5 as a failed open.
int CLinuxMediaReader::OpenDrive() {
    if (!Drives().exists(m_path)) {
        std::printf("Stat return value retrun no_media\n");
        std::fflush(stdout);
        return -5;
    }
    CloseDrive();
    // O_NONBLOCK lets the open succeed with no disc in the tray, so a medium can be inserted later
    // in the session.
    m_fd = Drives().open(m_path, O_RDONLY | O_NONBLOCK);
    if (m_fd >= 0 && !Drives().isDrive(m_fd)) CloseDrive();
    return m_fd < 0 ? -5 : 0;
}

void CLinuxMediaReader::CloseDrive() {
    if (m_fd >= 0) Drives().close(m_fd);
    m_fd = -1;
}

int CLinuxMediaReader::OpenDevice(const char* path, int byteOrder) {
    if (m_open) {
        READER_DBG(LOG_CRIT, kModule, "Device is already in open state\n");
        return -12;
    }
    size_t len = std::strlen(path);
    // 256 characters plus the terminator exactly fill m_path, and the copy below includes that
    // terminator.
    if (len > 256) {
        READER_DBG(LOG_WARNING, kModule, "Image file path is too long.\n");
        return -10;
    }
    std::memcpy(m_path, path, len + 1);
    m_byteOrder = byteOrder;
    // The drive is opened once and served through that descriptor until the
    // medium is closed: the path is not looked up again during the session.
    int rc = OpenDrive();
    if (rc != 0) {
        READER_DBG(LOG_CRIT, kModule, "Invalid CDROM Device\n");
        CloseDevice();
        return rc;
    }
    m_open = 1;
    return 0;
}

int CLinuxMediaReader::CloseDevice() {
    CloseDrive();
    m_open = 0;
    return 0;
}

int CLinuxMediaReader::ListCDROMDrives(std::vector<std::string>& list) {
    list.clear();
    std::string info;
    if (!Drives().readText("/proc/sys/dev/cdrom/info", info)) return 0;
    std::istringstream in(info);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("drive name:", 0) != 0) continue;
        // The label is 11 characters long; the rest of the line holds names split by blanks, so
        // "sr1 sr0" gives /dev/sr1 and /dev/sr0.
        std::istringstream names(line.substr(11));
        for (std::string n; names >> n;) list.push_back("/dev/" + n);
    }
    return int(list.size());
}

// The sector size follows from the kind of disc. On failure it is set to 0, which callers passing
// m_blockSize read as "not known yet", so the next command asks again.
int CLinuxMediaReader::DiscBlockSize(uint32_t* blockSize) {
    switch (Drives().cdDiscStatus(m_fd)) {
        case kDiscAudio: *blockSize = 2352; return 0;
        case kDiscData1:
        case kDiscXa21: *blockSize = 2048; return 0;
        case kDiscData2: *blockSize = 2336; return 0;
        case kDiscXa22: *blockSize = 2328; return 0;
        default: *blockSize = 0; return -5;
    }
}

// Both outputs stay untouched on failure. The division drops a partial last block: 734003200 bytes
// at 2048 give 358400 blocks.
int CLinuxMediaReader::ReadActualCapacity(unsigned long* blockSize, unsigned long* blockCount) {
    uint32_t bs = 0;
    if (DiscBlockSize(&bs) != 0) return -5;
    off_t size = m_fd >= 0 ? Drives().size(m_fd) : -1;
    if (size < 0) return -5;
    *blockSize = bs;
    *blockCount = uint64_t(size) / bs;
    return 0;
}

int CLinuxMediaReader::TestUnitReady() {
    unsigned long bs = 0, count = 0;
    int rc = ReadActualCapacity(&bs, &count);
    if (rc != 0) return rc;
    // The count starts at 0, so the first call on a disc with data returns -3. The new count is
    // stored before returning, so the next call on the same disc returns 0.
    bool changed = count != m_blockCount;
    m_blockCount = uint32_t(count);
    m_blockSize = uint32_t(bs);
    return changed ? -3 : 0;
}

// The caller must provide room for count blocks. A short read still returns 0 with the real byte
// count in bytesRead; -1 means nothing was read at that position and -4 a read error.
int CLinuxMediaReader::ReadCDROM(unsigned long lba, unsigned long count, unsigned long* bytesRead, uint8_t* data) {
    *bytesRead = 0;
    if (m_blockSize == 0 && DiscBlockSize(&m_blockSize) != 0) return -5;
    if (count == 0) return 0;
    // The offset is computed in 64 bits because block 2097152 at 2048 bytes already lies at 4 GiB.
    ssize_t n = Drives().pread(m_fd, data, count * m_blockSize, off_t(uint64_t(lba) * m_blockSize));
    if (n < 0) return -4;
    if (n == 0) return -1;
    *bytesRead = unsigned(n);
    return 0;
}

int CLinuxMediaReader::ReadTOC(const SCSI_COMMAND_PACKET* cmd, unsigned long* length, uint8_t* data) {
    const uint8_t* cdb = cmd->Cdb;
    uint8_t first = 0, last = 0;
    if (Drives().cdTocHeader(m_fd, &first, &last) != 0) return -7;
    uint16_t alloc = scsireply::GetNum16(cdb + 7, m_byteOrder);
    bool msf = (cdb[1] & 0x02) != 0;
    // Only whole 8-byte descriptors are returned after the 4-byte header: an allocation length of
    // 20 leaves room for (20 - 4) / 8 = 2.
    unsigned room = alloc < 4 ? 0 : (alloc - 4u) / 8;
    std::vector<uint8_t> tracks;
    uint8_t start = cdb[6] == 0 ? 1 : cdb[6];
    // Start track 0 means from track 1, and 0xAA asks for the lead-out alone. The counter is wider
    // than a byte, since a last track of 255 would otherwise never end the loop.
    if (start != 0xAA)
        for (unsigned t = start; t <= last; ++t) tracks.push_back(uint8_t(t));
    tracks.push_back(0xAA);
    if (tracks.size() > room) tracks.resize(room);
    uint8_t head[4] = {0, 0, first, last};
    size_t len = 4 + 8 * tracks.size();
    size_t out = len < alloc ? len : alloc;
    for (size_t i = 0; i < tracks.size(); ++i) {
        CdTocEntry e;
        if (Drives().cdTocEntry(m_fd, tracks[i], msf, &e) != 0) return -7;
        uint8_t* d = data + 4 + 8 * i;
        d[0] = 0;
        d[1] = uint8_t(e.adr << 4 | (e.control & 0x0F));
        d[2] = tracks[i];
        d[3] = 0;
        if (msf) {
            d[4] = 0;
            d[5] = e.minute;
            d[6] = e.second;
            d[7] = e.frame;
        } else {
            scsireply::PutNum32(d + 4, e.lba, m_byteOrder);
        }
    }
    // The length field does not count its own two bytes, so a 20-byte answer carries 18.
    scsireply::PutNum16(head, uint16_t(out >= 2 ? out - 2 : 0), m_byteOrder);
    std::memcpy(data, head, out < 4 ? out : 4);
    *length = out;
    return 0;
}

int CLinuxMediaReader::ExecuteSCSICmd(IUSB_SCSI_PACKET* request, IUSB_SCSI_PACKET* reply, unsigned long* dataLength) {
    scsireply::Begin(request, reply);
    *dataLength = 0;
    const uint8_t* cdb = scsireply::Cdb(request);
    uint8_t* data = iusb::Data(reply);
    int rc;
    if (!m_open) {
        READER_DBG(LOG_WARNING, kModule, "ExecuteSCSICmd called before using OpenDevice\n");
        rc = -5;
    } else if ((rc = m_fd >= 0 ? 0 : -5) == 0) {
        switch (cdb[0]) {
            case 0x00:
                rc = TestUnitReady();
                break;
            case 0x25: {
                unsigned long bs = 0, count = 0;
                rc = ReadActualCapacity(&bs, &count);
                // The reply holds the last block's address, count - 1, so a count of 0 would wrap
                // to the highest address.
                if (rc == 0 && count == 0) rc = -5;
                if (rc != 0) break;
                scsireply::PutNum32(data, uint32_t(count - 1), m_byteOrder);
                scsireply::PutNum32(data + 4, uint32_t(bs), m_byteOrder);
                *dataLength = 8;
                break;
            }
            case 0x28: {
                uint32_t lba = scsireply::GetNum32(cdb + 2, m_byteOrder), n = scsireply::GetNum16(cdb + 7, m_byteOrder);
                if (n > kMaxCdCount) { rc = -6; break; }
                // A read may arrive before any TestUnitReady, and the size check below needs a
                // real block size: with 0 every count would pass.
                if (m_blockSize == 0 && DiscBlockSize(&m_blockSize) != 0) { rc = -5; break; }
                // 128 raw sectors of 2328 to 2352 bytes would not fit the reply.
                if (uint64_t(n) * m_blockSize > iusb::kMaxData) { rc = -6; break; }
                rc = ReadCDROM(lba, n, dataLength, data);
                break;
            }
            case 0x43:
                rc = ReadTOC(&request->CommandPkt, dataLength, data);
                break;
            default:
                rc = -9;
        }
    }
    // Every path ends here, success included, so the reply carries the status and length of this
    // command.
    SetErrorStatus(rc, reply);
    scsireply::SetDataLength(reply, *dataLength);
    return rc;
}

std::unique_ptr<CCDROMReader> NewLinuxMediaReader() { return std::make_unique<CLinuxMediaReader>(); }
