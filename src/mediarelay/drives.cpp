#include "drives.hpp"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The pipelines that list drives; nothing from outside enters them.
constexpr const char* kListings[] = {
    "grep \"Type: \" /proc/scsi/scsi | awk '{ print $2 }'",
    "grep -r \"Attached: \" /proc/scsi/usb-storage* 2> /dev/null | sort | awk '{print $3}'",
    "grep -r \"Protocol: \" /proc/scsi/usb-storage* 2> /dev/null | sort ",
    "for d in /sys/block/sd*; do [ -e \"$d\" ] || continue; n=${d##*/}; "
    "if readlink -f \"$d\" | grep -q usb || readlink -f \"$d/device\" | grep -q usb; then "
    "if ls -d \"$d\"/\"$n\"* >/dev/null 2>&1; then echo \"$n$(cat \"$d/removable\")\"; else echo \"$n\"; fi; fi; done",
};

int SysOpen(const char* path, int flags) { return open(path, flags | O_CLOEXEC); }
int SysClose(int fd) { return close(fd); }
ssize_t SysPread(int fd, void* buf, size_t len, off_t off) { return pread(fd, buf, len, off); }
ssize_t SysPwrite(int fd, const void* buf, size_t len, off_t off) { return pwrite(fd, buf, len, off); }
off_t SysSize(int fd) { return lseek(fd, 0, SEEK_END); }
bool SysExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

int SysFloppyType(int fd, char* name, size_t size) {
    floppy_drive_name n{};
    if (ioctl(fd, FDGETDRVTYP, n) != 0) return -1;
    std::snprintf(name, size, "%.*s", int(sizeof n), n);
    return 0;
}

int SysFloppyPoll(int fd, unsigned* counter) {
    floppy_drive_struct s{};
    if (ioctl(fd, FDPOLLDRVSTAT, &s) != 0) return -1;
    *counter = unsigned(s.generation);
    return 0;
}

int SysFloppyFormat(int fd, unsigned* sectors, unsigned char* rate) {
    floppy_struct f{};
    if (ioctl(fd, FDGETPRM, &f) != 0) return -1;
    *sectors = f.size;
    *rate = f.rate;
    return 0;
}

int SysDiscStatus(int fd) { return ioctl(fd, CDROM_DISC_STATUS, 0); }

int SysTocHeader(int fd, uint8_t* first, uint8_t* last) {
    cdrom_tochdr h{};
    if (ioctl(fd, CDROMREADTOCHDR, &h) != 0) return -1;
    *first = h.cdth_trk0;
    *last = h.cdth_trk1;
    return 0;
}

int SysTocEntry(int fd, uint8_t track, bool msf, CdTocEntry* e) {
    cdrom_tocentry t{};
    t.cdte_track = track;
    t.cdte_format = msf ? CDROM_MSF : CDROM_LBA;
    if (ioctl(fd, CDROMREADTOCENTRY, &t) != 0) return -1;
    e->adr = t.cdte_adr;
    e->control = t.cdte_ctrl;
    if (msf) {
        e->minute = t.cdte_addr.msf.minute;
        e->second = t.cdte_addr.msf.second;
        e->frame = t.cdte_addr.msf.frame;
    } else {
        e->lba = uint32_t(t.cdte_addr.lba);
    }
    return 0;
}

bool SysReadText(const char* path, std::string& text) {
    text.clear();
    FILE* f = std::fopen(path, "re");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
    std::fclose(f);
    return true;
}

bool SysRunListing(DriveListing which, std::string& out) {
    out.clear();
    FILE* p = popen(kListings[static_cast<int>(which)], "re");
    if (!p) {
        std::printf("Error popen\n");
        return false;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0 && out.size() < (1u << 20)) out.append(buf, n);
    pclose(p);
    return true;
}

const DriveOps kSystem{SysOpen,        SysClose,      SysPread,      SysPwrite,    SysSize,
                       SysExists,      SysFloppyType, SysFloppyPoll, SysFloppyFormat,
                       SysDiscStatus,  SysTocHeader,  SysTocEntry,   SysReadText,  SysRunListing};
const DriveOps* g_ops = &kSystem;

static_assert(CDS_AUDIO == kDiscAudio && CDS_DATA_1 == kDiscData1 && CDS_DATA_2 == kDiscData2 &&
              CDS_XA_2_1 == kDiscXa21 && CDS_XA_2_2 == kDiscXa22);

}  // namespace

const DriveOps& Drives() { return *g_ops; }
void SetDriveOps(const DriveOps* ops) { g_ops = ops ? ops : &kSystem; }
const DriveOps& SystemDriveOps() { return kSystem; }
