/*
 * Gives the drive readers a table of plain functions over device files, driver queries and drive
 * listings. Callers go through Drives(), which returns the system table unless SetDriveOps has put
 * another in its place. The query wrappers turn a failed ioctl into -1 and fill their outputs only
 * on success. Most listings run grep through RunHelper and cut fields out of its output, while the
 * USB disk listing walks /sys directly.
 */
#include "drives.hpp"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#ifndef MEDIARELAY_HELPER_DIR
#error "MEDIARELAY_HELPER_DIR names the directory of the drive-listing helpers"
#endif

constexpr int kHelperSeconds = 10;         // a helper that takes longer is stopped
constexpr size_t kMaxListing = 1u << 20;   // what is kept of a listing

// The paths a pattern names (none when nothing matches), in byte order.
std::vector<std::string> Glob(const char* pattern) {
    std::vector<std::string> out;
    // Zeroed so that globfree has a valid structure to release even when glob fails.
    glob_t g{};
    if (glob(pattern, 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
    globfree(&g);
    return out;
}

// Field n (from 1) of a line split at blanks, as awk numbers them.
std::string Field(const std::string& line, int n) {
    size_t pos = 0;
    for (int i = 1;; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return {};
        size_t end = line.find_first_of(" \t", pos);
        if (i == n) return line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (end == std::string::npos) return {};
        pos = end;
    }
}

// A final newline adds no empty last line: "a\nb\n" gives two entries.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        out.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The /sys/block disks on USB: the name, followed by the removable flag
// when the disk has partitions.
std::string UsbDisks() {
    std::string out;
    for (const std::string& d : Glob("/sys/block/sd*")) {
        std::string name = d.substr(d.rfind('/') + 1);
        bool usb = false;
        // The entries under /sys/block are links into the device tree, so the resolved path shows
        // the bus the disk hangs on; either path containing "usb" is enough.
        for (const std::string& p : {d, d + "/device"}) {
            char real[PATH_MAX];
            if (realpath(p.c_str(), real) && std::strstr(real, "usb")) usb = true;
        }
        if (!usb) continue;
        // Partitions appear as subdirectories that repeat the disk's name, such as sdb/sdb1.
        if (Glob((d + "/" + name + "*").c_str()).empty()) {
            out += name + "\n";
            continue;
        }
        std::string removable;
        SystemDriveOps().readText((d + "/removable").c_str(), removable);
        // The flag is glued to the name without a separator: a partitioned sdb whose removable
        // file holds 1 is listed as "sdb1", an unpartitioned one as "sdb".
        out += name + removable.substr(0, removable.find('\n')) + "\n";
    }
    return out;
}

// Close-on-exec keeps drive descriptors from leaking into the helpers started by RunHelper.
int SysOpen(const char* path, int flags) { return open(path, flags | O_CLOEXEC); }
int SysClose(int fd) { return close(fd); }
ssize_t SysPread(int fd, void* buf, size_t len, off_t off) { return pread(fd, buf, len, off); }
ssize_t SysPwrite(int fd, const void* buf, size_t len, off_t off) { return pwrite(fd, buf, len, off); }
// This moves the file offset, which does not matter to the reads and writes here because they
// carry their own.
off_t SysSize(int fd) { return lseek(fd, 0, SEEK_END); }
bool SysExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

int SysFloppyType(int fd, char* name, size_t size) {
    floppy_drive_name n{};
    if (ioctl(fd, FDGETDRVTYP, n) != 0) return -1;
    // The precision bounds the copy to the size of the driver's array, so it does not rely on a
    // terminator there.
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
    // The format chosen here decides which member of the address union is valid afterwards; the
    // fields of the other form in *e are left untouched.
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

// Reads to the end rather than asking for a size, since /proc files usually report zero. What is
// kept stops at 1 MiB.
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

bool SysRunListing(DriveListing which, std::string& out) { return RunDriveListing(MEDIARELAY_HELPER_DIR, which, out); }

bool SysIsDrive(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISBLK(st.st_mode);
}

// The initialisers are positional, so their order must follow the members of DriveOps.
const DriveOps kSystem{SysOpen,        SysClose,      SysPread,      SysPwrite,    SysSize,
                       SysExists,      SysFloppyType, SysFloppyPoll, SysFloppyFormat,
                       SysDiscStatus,  SysTocHeader,  SysTocEntry,   SysReadText,  SysRunListing,
                       SysIsDrive};
// Never null, because SetDriveOps turns nullptr back into the system table; Drives() dereferences
// it unchecked. The switch is not locked.
const DriveOps* g_ops = &kSystem;

// Stops the build if the disc status values of drives.hpp ever differ from the kernel header's.
static_assert(CDS_AUDIO == kDiscAudio && CDS_DATA_1 == kDiscData1 && CDS_DATA_2 == kDiscData2 &&
              CDS_XA_2_1 == kDiscXa21 && CDS_XA_2_2 == kDiscXa22);

}  // namespace

bool RunHelper(const std::string& dir, const std::vector<std::string>& argv, std::string& out, bool& noMatch) {
    out.clear();
    noMatch = false;
    // A slash in the name or a relative directory could lead outside the intended place, so both
    // are refused before anything is started.
    if (argv.empty() || argv[0].find('/') != std::string::npos || dir.empty() || dir[0] != '/') return false;
    const std::string path = dir + "/" + argv[0];
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which outlive the spawn call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // This is the helper's whole environment; the fixed locale keeps its matching independent of
    // the user's settings.
    char locale[] = "LC_ALL=C";
    char* env[] = {locale, nullptr};
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Descriptor 1 made by dup2 survives the exec, while both original pipe ends close themselves
    // there.
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the helper's own path, never a PATH search.
    int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, args.data(), env);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its copy of the write end, or the read below would never see the end of
    // the output and would wait out the deadline.
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHelperSeconds);
    bool timedOut = false;
    char buf[4096];
    for (;;) {
        // Recomputed each round, so neither interruptions nor output arriving in small pieces
        // extend the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) { timedOut = true; break; }
        pollfd p{pipeFd[0], POLLIN, 0};
        int n = poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { timedOut = n == 0; break; }
        ssize_t got = read(pipeFd[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Output past the limit is still read and dropped, so the helper does not stall on a full
        // pipe.
        if (out.size() < kMaxListing) out.append(buf, std::min(size_t(got), kMaxListing - out.size()));
    }
    close(pipeFd[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // Waits after a kill as well, so the child is reaped and no zombie remains.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (timedOut || !WIFEXITED(status)) return false;
    // grep's way of saying that nothing matched.
    noMatch = WEXITSTATUS(status) == 1;
    return WEXITSTATUS(status) == 0 || noMatch;
}

bool RunDriveListing(const std::string& helperDir, DriveListing which, std::string& out) {
    out.clear();
    if (which == DriveListing::UsbDisks) {
        out = UsbDisks();
        return true;
    }
    const char* pattern = which == DriveListing::ScsiTypes ? "Type: " : which == DriveListing::UsbAttached ? "Attached: " : "Protocol: ";
    std::vector<std::string> argv = {"grep"};
    if (which == DriveListing::ScsiTypes) {
        // No SCSI listing on this system: no SCSI drives.
        if (access("/proc/scsi/scsi", R_OK) != 0) return true;
        argv.insert(argv.end(), {"-e", pattern, "--", "/proc/scsi/scsi"});
    } else {
        // The USB storage entries; none at all is an empty listing.
        std::vector<std::string> paths = Glob("/proc/scsi/usb-storage*");
        if (paths.empty()) return true;
        // The matches come from directories, hence -r, and grep then puts the file's path in front
        // of each line. The "--" keeps a path from being read as an option.
        argv.insert(argv.end(), {"-r", "-e", pattern, "--"});
        argv.insert(argv.end(), paths.begin(), paths.end());
    }
    std::string found;
    bool noMatch = false;
    // No match is a success here and leads to an empty listing.
    if (!RunHelper(helperDir, argv, found, noMatch)) {
        std::printf("Unable to list the drives: %s/grep failed\n", helperDir.c_str());
        std::fflush(stdout);
        return false;
    }
    std::vector<std::string> lines = SplitLines(found);
    if (which == DriveListing::ScsiTypes) {
        // A single named file gets no path prefix, so "Type:" is field 1 and the type field 2.
        for (auto& l : lines) l = Field(l, 2);
    } else {
        // grep's directory order is not fixed. Sorting by the leading path puts the attached flags
        // and the protocols, taken from the same files, in the same order. The flag is field 3,
        // after the path and "Attached:"; protocol lines stay whole.
        std::sort(lines.begin(), lines.end());
        if (which == DriveListing::UsbAttached)
            for (auto& l : lines) l = Field(l, 3);
    }
    out = JoinLines(lines);
    return true;
}

const DriveOps& Drives() { return *g_ops; }
void SetDriveOps(const DriveOps* ops) { g_ops = ops ? ops : &kSystem; }
const DriveOps& SystemDriveOps() { return kSystem; }
