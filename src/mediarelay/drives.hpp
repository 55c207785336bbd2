// The one way the drive readers reach a drive of this machine: device files,
// the floppy and CD-ROM driver queries, the /proc listings and the fixed
// drive-listing pipelines. Tests replace the table with a fake drive.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The drive listings: the SCSI types, the USB storage entries' attached
// flags and protocols (read by the grep helper), the USB disks of /sys.
enum class DriveListing { ScsiTypes, UsbAttached, UsbProtocols, UsbDisks };

struct CdTocEntry {
    uint8_t adr = 0, control = 0;
    uint8_t minute = 0, second = 0, frame = 0;   // MSF form
    uint32_t lba = 0;                            // block-address form
};

struct DriveOps {
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    ssize_t (*pread)(int fd, void* buf, size_t len, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buf, size_t len, off_t offset);
    off_t (*size)(int fd);                        // -1 when it cannot be measured
    bool (*exists)(const char* path);
    // Floppy driver: drive type name (FDGETDRVTYP), disk-change counter
    // (FDPOLLDRVSTAT), format parameters (FDGETPRM).
    int (*floppyDriveType)(int fd, char* name, size_t size);
    int (*floppyPoll)(int fd, unsigned* changeCounter);
    int (*floppyFormat)(int fd, unsigned* sectors, unsigned char* rate);
    // CD-ROM driver: disc status (CDROM_DISC_STATUS), table of contents.
    int (*cdDiscStatus)(int fd);
    int (*cdTocHeader)(int fd, uint8_t* first, uint8_t* last);
    int (*cdTocEntry)(int fd, uint8_t track, bool msf, CdTocEntry* entry);
    // A /proc file, and the output of a listing pipeline.
    bool (*readText)(const char* path, std::string& text);
    bool (*runListing)(DriveListing which, std::string& output);
    // Whether an open descriptor is a drive (a block device), not a FIFO or
    // a character device named in its place.
    bool (*isDrive)(int fd);
};

// The table in use: the system's unless a test has set another.
const DriveOps& Drives();
void SetDriveOps(const DriveOps* ops);   // nullptr restores the system's
const DriveOps& SystemDriveOps();

// Disc status values of the CD-ROM driver.
enum { kDiscAudio = 100, kDiscData1 = 101, kDiscData2 = 102, kDiscXa21 = 103, kDiscXa22 = 104 };

// Runs a helper program, argv[0] being its name inside dir (an absolute
// directory): no shell, no PATH search, standard input and error on
// /dev/null, its output kept (up to 1 MiB), stopped after 10 seconds. True
// when it ran and exited 0 or 1 (noMatch: 1, grep's "nothing found").
bool RunHelper(const std::string& dir, const std::vector<std::string>& argv, std::string& out, bool& noMatch);
// One drive listing with the helpers of helperDir (the system's table uses
// the directory fixed at build time); false, with a line saying so, when
// the helper failed.
bool RunDriveListing(const std::string& helperDir, DriveListing which, std::string& out);
