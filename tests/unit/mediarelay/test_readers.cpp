// The readers against files made here and against a fake drive behind the
// drive seam.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cdrom/isoimage.hpp"
#include "cdrom/linuxmediareader.hpp"
#include "drives.hpp"
#include "floppy/floppycommon.hpp"
#include "floppy/floppyimage.hpp"
#include "floppy/linuxfloppyreader.hpp"

namespace {

// A packet buffer with a CDB, and its reply.
struct Exchange {
    // Both buffers have the full packet size and start zeroed, so large replies fit behind the
    // casts in rq and rp, and CDB bytes that a test leaves out read as zero.
    std::vector<uint8_t> req = std::vector<uint8_t>(iusb::kBufferSize);
    std::vector<uint8_t> rep = std::vector<uint8_t>(iusb::kBufferSize);
    unsigned long len = 0;
    // Lays out the packet as the readers expect it: the CDB from offset 41 and data from 61. The
    // length at 12 counts the 29 fixed body bytes as well, the one at 57 the data alone. With 1024
    // data bytes they hold 1053 and 1024, both little-endian.
    explicit Exchange(std::vector<uint8_t> cdb, const std::vector<uint8_t>& data = {}) {
        std::memcpy(req.data(), "IUSB    ", 8);
        for (size_t i = 0; i < cdb.size(); ++i) req[41 + i] = cdb[i];
        iusb::PutLE32(&req[12], uint32_t(29 + data.size()));
        iusb::PutLE32(&req[57], uint32_t(data.size()));
        std::copy(data.begin(), data.end(), req.begin() + 61);
    }
    IUSB_SCSI_PACKET* rq() { return reinterpret_cast<IUSB_SCSI_PACKET*>(req.data()); }
    IUSB_SCSI_PACKET* rp() { return reinterpret_cast<IUSB_SCSI_PACKET*>(rep.data()); }
    // Renders reply bytes 53 to 56 as the status, then sense key, code and qualifier in hex. "1
    // 06/28/00" is a failed command with a unit attention: the medium may have changed.
    std::string Sense() {
        char b[32];
        std::snprintf(b, sizeof b, "%d %02x/%02x/%02x", rep[53], rep[54], rep[55], rep[56]);
        return b;
    }
};

// The block address goes big-endian into bytes 2 to 5 and the block count into bytes 7 and 8, so a
// count of 257 becomes 1, 1. The tenth CDB byte is left to the zeroed buffer of Exchange.
std::vector<uint8_t> Cdb10(uint8_t op, uint32_t lba, uint16_t count) {
    return {op, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, uint8_t(count >> 8), uint8_t(count)};
}

struct TempFile {
    std::string path;
    explicit TempFile(const std::string& content) {
        // mkstemp replaces the X characters in place, so the template must be a writable array,
        // and path is copied from it only afterwards.
        char tmpl[] = "/tmp/mediarelay-unit-XXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
};

// Fills in just a few FAT boot sector fields: bytes per sector at 11, total sectors at 19, the
// media byte at 21, sectors per track at 24, heads at 26 and the extended boot signature at 38.
// The 16-bit values are little-endian, so 2048 is stored as 0x00, 0x08. fileSize must be at least
// 39, since the writes are not bounded.
std::string BootSectorImage(uint16_t bytesPerSector, uint16_t total, size_t fileSize) {
    std::string img(fileSize, '\0');
    img[11] = char(bytesPerSector & 0xFF);
    img[12] = char(bytesPerSector >> 8);
    img[19] = char(total & 0xFF);
    img[20] = char(total >> 8);
    img[21] = char(0xF8);
    img[24] = 18;
    img[26] = 2;
    img[38] = 0x29;
    return img;
}

}  // namespace

TEST(MediarelayFloppyImage, ReadOnlyBlockSizesAndFirstCommand) {
    TempFile f(BootSectorImage(2048, 1000, 2048 * 1000));
    FloppyImage image;
    ASSERT_EQ(OpenFloppyImage(f.path.c_str(), image), 0);
    // The image is still open from the line above, and a second open on the same object is refused
    // with a code of its own.
    EXPECT_EQ(OpenFloppyImage(f.path.c_str(), image), -12);
    EXPECT_EQ(image.blockSize, 2048u);
    EXPECT_EQ(image.blockCount, 1000u);
    Exchange first(Cdb10(0x28, 0, 1));
    // The read itself is valid, but the first command after opening is spent on reporting the
    // medium change and returns no data. The reads that follow are judged on their own merits.
    EXPECT_EQ(ExecuteFloppyImageSCSICmd(first.rq(), first.rp(), &first.len, image), -3);
    EXPECT_EQ(first.Sense(), "1 06/28/00");
    EXPECT_EQ(first.len, 0u);
    // 256 blocks of 2048 bytes would not fit the reply: refused.
    Exchange big(Cdb10(0x28, 0, 256));
    EXPECT_EQ(ExecuteFloppyImageSCSICmd(big.rq(), big.rp(), &big.len, image), -6);
    // 128 blocks of 2048 bytes make 262,144 bytes, the largest read of this block size tried here
    // that is served.
    Exchange fits(Cdb10(0x28, 0, 128));
    EXPECT_EQ(ExecuteFloppyImageSCSICmd(fits.rq(), fits.rp(), &fits.len, image), 0);
    EXPECT_EQ(fits.len, 128u * 2048);
    // A write-protected image answers 7/27/00.
    SetImageReadOnly(0, image);
    // The write carries exactly one 2048-byte block and lies within the image, so neither length
    // nor range can be the cause of its refusal.
    Exchange w(Cdb10(0x2A, 1, 1), std::vector<uint8_t>(2048, 1));
    EXPECT_EQ(ExecuteFloppyImageSCSICmd(w.rq(), w.rp(), &w.len, image), -13);
    EXPECT_EQ(w.Sense(), "1 07/27/00");
    CloseFloppyImage(image);
    // Once the image is closed even TEST UNIT READY fails, with the sense for a missing medium.
    Exchange closed({0x00});
    EXPECT_EQ(ExecuteFloppyImageSCSICmd(closed.rq(), closed.rp(), &closed.len, image), -5);
    EXPECT_EQ(closed.Sense(), "1 02/3a/00");
    std::string longPath(257, 'x');
    EXPECT_EQ(OpenFloppyImage(longPath.c_str(), image), -10);
}

TEST(MediarelayFloppyImage, BootSectorAdjustmentAndRestoration) {
    uint8_t sector[512] = {};
    sector[66] = 0x29;                 // FAT32
    // These are the FAT32 places for the hidden sectors (28), sectors per track (24), heads (26)
    // and, below, the drive number (64). Each gets a value that the adjustment has to change.
    fd_write_unaligned_int32(sector + 28, 2048);
    fd_write_unaligned_int16(sector + 24, 32);
    fd_write_unaligned_int16(sector + 26, 16);
    sector[64] = 0x80;
    uint8_t seen[512];
    // The adjustment works on a copy, because sector is needed unchanged both for comparing and as
    // the source for the restoration.
    std::memcpy(seen, sector, 512);
    AdjustBootSector(seen, 16064);     // small: unchanged
    EXPECT_EQ(std::memcmp(seen, sector, 512), 0);
    // 16065 is 255 heads times 63 sectors, one full cylinder of that geometry, and the first count
    // that is adjusted. Hidden sectors and drive number become 0, and the geometry becomes 63 by
    // 255.
    AdjustBootSector(seen, 16065);
    EXPECT_EQ(fd_read_unaligned_int32(seen + 28), 0u);
    EXPECT_EQ(fd_read_unaligned_int16(seen + 24), 63);
    EXPECT_EQ(fd_read_unaligned_int16(seen + 26), 255);
    EXPECT_EQ(seen[64], 0);
    // The old field values come from the second argument. Comparing all 512 bytes also shows that
    // the round trip leaves no other byte changed.
    RestoreBootSector(seen, sector, 16065);
    EXPECT_EQ(std::memcmp(seen, sector, 512), 0);
    // FAT12/16: the drive number is byte 36.
    uint8_t fat16[512] = {};
    // 0x28 is the older of the two extended boot signatures, so both it and 0x29 must count as
    // FAT12/16. Byte 66 stays zero, which keeps the sector from passing as FAT32.
    fat16[38] = 0x28;
    fat16[36] = 0x80;
    AdjustBootSector(fat16, 20000);
    EXPECT_EQ(fat16[36], 0);
    EXPECT_TRUE(IsFSFAT16(fat16));
    EXPECT_FALSE(IsFSFAT32(fat16));
}

TEST(MediarelayFloppyImage, FlexibleDiskPageByGeometry) {
    uint8_t block0[512] = {};
    // 18 sectors per track on 2 heads give 36 blocks per cylinder. The page must therefore report
    // 2880 / 36 = 80 cylinders, and 40 for the 1440-block medium.
    block0[24] = 18;
    block0[26] = 2;
    // Medium type only for 2880 blocks of 512; rate and timings for any
    // 2880-block medium.
    struct Case {
        // b27 to b37 are named after the page byte each is compared with. rate0 and rate1 form one
        // big-endian number, 0x01F4 or 500 in the first two cases; b36 and b37 likewise give
        // 0x012C or 300.
        uint32_t count, size;
        uint8_t type, rate0, rate1, b27, b28, b36, b37;
    } cases[] = {
        {2880, 512, 0x94, 0x01, 0xF4, 5, 30, 0x01, 0x2C},
        {2880, 1024, 0x00, 0x01, 0xF4, 5, 30, 0x01, 0x2C},
        {1440, 512, 0x00, 0xF0, 0x00, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The page is not initialised, so the zeros expected for the 1440-block case depend on
        // FlexibleDiskPage writing those bytes itself.
        uint8_t page[40];
        FlexibleDiskPage(page, c.count, c.size, block0, 0);
        // Adds a label such as "2880x1024" to a failure, since the same checks run for each case.
        SCOPED_TRACE(std::to_string(c.count) + "x" + std::to_string(c.size));
        EXPECT_EQ(page[2], c.type);
        EXPECT_EQ(page[10], c.rate0);
        EXPECT_EQ(page[11], c.rate1);
        EXPECT_EQ(page[27], c.b27);
        EXPECT_EQ(page[28], c.b28);
        EXPECT_EQ(page[36], c.b36);
        EXPECT_EQ(page[37], c.b37);
        EXPECT_EQ(iusb::GetBE16(page + 14), c.size);
        EXPECT_EQ(iusb::GetBE16(page + 16), c.count / 36);
    }
}

TEST(MediarelayCdImage, TocCapacityAndLimits) {
    std::string iso(1000 * 2048, '\0');
    // The volume descriptor is in sector 16, and its mark follows a one-byte type field: 16 * 2048
    // + 1 = 32769.
    std::memcpy(&iso[32769], "CD001", 5);
    TempFile f(iso);
    IsoImage image;
    ASSERT_EQ(OpenCDROMImage(f.path.c_str(), image), 0);
    SetByteOrder(0, image);
    // INQUIRY is answered even before the medium change has been reported and does not use that
    // report up: the TEST UNIT READY after it still gets -3.
    Exchange first({0x12});
    EXPECT_EQ(ExecuteSCSICmd(first.rq(), first.rp(), &first.len, image), 0);
    Exchange tur({0x00});
    EXPECT_EQ(ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len, image), -3);
    Exchange cap({0x25});
    EXPECT_EQ(ExecuteSCSICmd(cap.rq(), cap.rp(), &cap.len, image), 0);
    // READ CAPACITY returns the address of the last block, not the number of blocks, hence 999 for
    // 1000 sectors.
    EXPECT_EQ(iusb::GetBE32(&cap.rep[61]), 999u);
    // Lead-out at 00:15:25 (1,150 frames).
    Exchange leadOut({0x43, 0x02, 0, 0, 0, 0, 0xAA, 0, 0x20});
    EXPECT_EQ(ExecuteSCSICmd(leadOut.rq(), leadOut.rp(), &leadOut.len, image), 0);
    ASSERT_EQ(leadOut.len, 12u);
    // The length field holds 10 because it leaves out its own two bytes. The time counts 150
    // frames of lead-in before block 0: 1000 + 150 = 1150 frames, at 75 a second 15 seconds and 25
    // frames.
    EXPECT_EQ(std::vector<uint8_t>(leadOut.rep.begin() + 61, leadOut.rep.begin() + 73),
              (std::vector<uint8_t>{0, 10, 1, 1, 0, 0x16, 0xAA, 0, 0, 0, 15, 25}));
    // An allocation length shorter than the answer cuts it.
    Exchange cut({0x43, 0x02, 0, 0, 0, 0, 0, 0, 6});
    EXPECT_EQ(ExecuteSCSICmd(cut.rq(), cut.rp(), &cut.len, image), 0);
    EXPECT_EQ(cut.len, 6u);
    // The length field follows the cut: 6 bytes returned less the 2 of the field itself, not the
    // size of the full table.
    EXPECT_EQ(cut.rep[62], 4);
    // 129 sectors are 264,192 bytes, one sector more than 256 KiB. The range lies inside the
    // image, so the size alone is refused.
    Exchange big(Cdb10(0x28, 0, 129));
    EXPECT_EQ(ExecuteSCSICmd(big.rq(), big.rp(), &big.len, image), -6);
    EXPECT_EQ(big.Sense(), "1 05/26/00");
    // Block 1000 is the first one past the end; 05/21/00 is the sense for an address out of range.
    Exchange past(Cdb10(0x28, 1000, 1));
    EXPECT_EQ(ExecuteSCSICmd(past.rq(), past.rp(), &past.len, image), -1);
    EXPECT_EQ(past.Sense(), "1 05/21/00");
    // MODE SENSE(10) is refused here as an unknown operation code, whereas the floppy drive reader
    // answers the same opcode.
    Exchange odd({0x5A});
    EXPECT_EQ(ExecuteSCSICmd(odd.rq(), odd.rp(), &odd.len, image), -9);
    EXPECT_EQ(odd.Sense(), "1 05/20/00");
    CloseCDROMImage(image);
    // Without "CD001" in its volume descriptor a file is no image.
    TempFile plain(std::string(40000, '\0'));
    // 40,000 bytes reach well past the mark at 32769, so it is the missing text and not a short
    // file that is refused.
    IsoImage other;
    EXPECT_EQ(OpenCDROMImage(plain.path.c_str(), other), -2);
}

namespace {

// A fake machine behind the drive seam: a floppy drive and a CD-ROM drive.
struct FakeMachine {
    std::map<std::string, std::string> disks;   // path -> contents
    // Maps each open fake descriptor to its path. FClose removes the entry.
    std::map<int, std::string> fds;
    bool writeProtected = false;
    bool noDisk = false;
    unsigned changeCounter = 7;
    int discStatus = kDiscData1;
    std::map<std::string, std::string> listings;
    bool listingFails = false;
    // Handed out by FOpen and counted upwards, so no two opens on one machine share a descriptor
    // number.
    int next = 100;
};
// The drive seam takes plain functions, which cannot carry state, so they reach the machine
// through this pointer. They use it without a null check, and it is set only while a FakeDrives
// object exists.
FakeMachine* g_fake = nullptr;

int FOpen(const char* path, int flags) {
    if (!g_fake->disks.count(path)) { errno = ENOENT; return -1; }
    // The mask drops flags such as O_NONBLOCK and leaves the access mode. On a write-protected
    // disk a read-only open still succeeds, and other modes fail with EROFS.
    if ((flags & O_ACCMODE) != O_RDONLY && g_fake->writeProtected) { errno = EROFS; return -1; }
    g_fake->fds[g_fake->next] = path;
    return g_fake->next++;
}
int FClose(int fd) { g_fake->fds.erase(fd); return 0; }
// operator[] adds what it does not find, so an unknown descriptor does not fail here but leads to
// an empty disk, on which FPread returns 0.
std::string& Disk(int fd) { return g_fake->disks[g_fake->fds[fd]]; }
// Returns 0 at or past the end and a short count when the range crosses it: two 2048-byte blocks
// from block 4999 of a 5000-block disc give 2048 bytes.
ssize_t FPread(int fd, void* buf, size_t len, off_t off) {
    std::string& d = Disk(fd);
    if (size_t(off) >= d.size()) return 0;
    size_t n = std::min(len, d.size() - size_t(off));
    std::memcpy(buf, d.data() + off, n);
    return ssize_t(n);
}
ssize_t FPwrite(int fd, const void* buf, size_t len, off_t off) {
    // As the floppy driver does for a drive opened without waiting for a
    // disk: the write itself is refused once the disk is write-protected.
    if (g_fake->writeProtected) { errno = EROFS; return -1; }
    std::string& d = Disk(fd);
    // A write that would cross the end fails as a whole, so the fake disk keeps its size and
    // contents.
    if (size_t(off) + len > d.size()) return -1;
    std::memcpy(&d[size_t(off)], buf, len);
    return ssize_t(len);
}
off_t FSize(int fd) { return off_t(Disk(fd).size()); }
bool FExists(const char* path) { return g_fake->disks.count(path) != 0; }
int FType(int fd, char* name, size_t size) {
    std::snprintf(name, size, "%s", g_fake->fds[fd] == "/dev/fd0" ? "H1440" : "E2880");
    return 0;
}
int FPoll(int, unsigned* c) { *c = g_fake->changeCounter; return 0; }
// Fails when there is no disk. Otherwise the sector count is taken from the size of the contents,
// 2880 for the floppy used in the tests.
int FFormat(int fd, unsigned* sectors, unsigned char* rate) {
    if (g_fake->noDisk) return -1;
    *sectors = unsigned(Disk(fd).size() / 512);
    *rate = 0x00;   // size code 2: 512-byte sectors
    return 0;
}
int FDisc(int) { return g_fake->discStatus; }
int FTocHeader(int, uint8_t* first, uint8_t* last) { *first = 1; *last = 2; return 0; }
// The values are derived from the track number so that a test can recognise them: track 2 is at
// 02:02:03 or block 2000. The lead-out, 0xAA, gets block 5000, the end of the fake disc. Control 4
// marks track 1 as data.
int FTocEntry(int, uint8_t track, bool msf, CdTocEntry* e) {
    e->adr = 1;
    e->control = track == 1 ? 4 : 0;
    if (msf) { e->minute = track; e->second = 2; e->frame = 3; }
    else e->lba = track == 0xAA ? 5000 : track * 1000u;
    return 0;
}
bool FText(const char*, std::string& t) { t = "CD-ROM information\n\ndrive name:\t\tsr1\tsr0\ndrive speed:\t\t24\t24\n"; return true; }
// The enum value is used as an index, so the order of names must match that of DriveListing. The
// text is handed over even when the call reports failure, which lets a test show that partial
// output is not used.
bool FListing(DriveListing which, std::string& out) {
    static const char* names[] = {"types", "attached", "protocols", "usb"};
    out = g_fake->listings[names[int(which)]];
    return !g_fake->listingFails;
}
bool FIsDrive(int fd) { return g_fake->fds[fd].rfind("/dev/", 0) == 0; }
// The members are filled by position. FClose and FDisc have the same type, so swapping those two
// would still compile.
const DriveOps kFakeOps{FOpen, FClose, FPread, FPwrite, FSize, FExists, FType, FPoll, FFormat,
                        FDisc, FTocHeader, FTocEntry, FText, FListing, FIsDrive};

// Puts the fake machine behind the seam for the life of one test. It has to be declared before the
// reader, so that the reader is destroyed first, while the fake functions still have a machine to
// work on.
struct FakeDrives {
    FakeMachine m;
    FakeDrives() {
        g_fake = &m;
        SetDriveOps(&kFakeOps);
        // The floppy state lives outside this object, so without the reset a test could start with
        // what an earlier one left behind.
        ResetFloppyDriveState();
    }
    ~FakeDrives() {
        // The seam is taken off the fakes first, before the pointer they depend on is cleared.
        SetDriveOps(nullptr);
        g_fake = nullptr;
    }
};

}  // namespace

TEST(MediarelayFloppyDrive, ListingFromTheDriverAndThePipelines) {
    FakeDrives f;
    f.m.disks["/dev/fd0"] = std::string(2880 * 512, 'a');
    f.m.disks["/dev/fd1"] = "";
    f.m.listings["types"] = "Direct-Access\nCD-ROM\nSequential\nDirect-Access\nDirect-Access\n";
    f.m.listings["attached"] = "Yes\nYes\nYes\nNo\n";
    f.m.listings["protocols"] = "a: Protocol: Transparent SCSI\nb: Protocol: Uniform Floppy Interface (UFI)\n"
                                "c: Protocol: Uniform Floppy Interface (UFI)\nd: Protocol: Uniform Floppy Interface (UFI)\n";
    f.m.listings["usb"] = "sdc\nsdd1\nsdabcd\nhda\n";
    CLinuxFloppyReader r;
    std::vector<std::string> list;
    EXPECT_EQ(r.ListFloppyDrives(list), 5);
    // Only the second and third lines of the attached and protocol listings have both Yes and UFI,
    // which matches sdb and sdc. The usb listing then adds sdc again and sdd1: duplicates are
    // kept. Its entries sdabcd and hda are left out, and so is the empty /dev/fd1.
    EXPECT_EQ(list, (std::vector<std::string>{"/dev/fd0", "/dev/sdb", "/dev/sdc", "/dev/sdc", "/dev/sdd1"}));
    // A helper that failed: no list, and no drive is opened on a part of it.
    f.m.listingFails = true;
    EXPECT_EQ(r.ListFloppyDrives(list), -1);
    EXPECT_EQ(r.OpenDevice("/dev/fd0", 0), -5);
}

TEST(MediarelayDriveListing, HelpersRunByPathInArgvForm) {
    // Stand-ins of our own in a private directory.
    char tmpl[] = "/tmp/mediarelay-helpers-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::vector<std::string> made;
    // Writes an executable shell script into the directory. The ASSERT inside leaves just this
    // lambda, not the test; a script that could not be created is then missing from made.
    auto helper = [&](const std::string& name, const std::string& body) {
        std::string path = dir + "/" + name, text = "#!/bin/sh\n" + body;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        // Closed before the helper is run, as Linux can refuse to execute a file that is still
        // open for writing.
        close(fd);
        made.push_back(path);
    };
    // Each argument is printed in its own brackets, so the output shows where words begin and end;
    // the last line shows the environment the helper was given.
    helper("grep", "for a in \"$@\"; do echo \"[$a]\"; done; echo \"HOME=${HOME-unset} LC_ALL=$LC_ALL\"\n");
    helper("nomatch", "exit 1\n");
    helper("broken", "echo partial; exit 2\n");
    std::string out;
    bool noMatch = false;
    // Each word arrives as it stands: nothing of a shell reads it.
    ASSERT_TRUE(RunHelper(dir, {"grep", "Type: ", "$(touch x); `y`", "--"}, out, noMatch));
    // The shell characters come back untouched. HOME is not passed on from the test's environment,
    // and LC_ALL is set to C.
    EXPECT_EQ(out, "[Type: ]\n[$(touch x); `y`]\n[--]\nHOME=unset LC_ALL=C\n");
    EXPECT_FALSE(noMatch);
    // Exit status 1 is what grep uses for "no line selected", so it counts as success with noMatch
    // set. Status 2 and a program that cannot be found are failures, even if some output was
    // printed first.
    EXPECT_TRUE(RunHelper(dir, {"nomatch"}, out, noMatch));
    EXPECT_TRUE(noMatch);
    EXPECT_FALSE(RunHelper(dir, {"broken"}, out, noMatch));
    EXPECT_FALSE(RunHelper(dir, {"missing"}, out, noMatch));
    // Only a name inside the directory, and only an absolute directory.
    EXPECT_FALSE(RunHelper(dir, {"../grep"}, out, noMatch));
    EXPECT_FALSE(RunHelper("relative", {"grep"}, out, noMatch));
    EXPECT_NE(access((dir + "/x").c_str(), F_OK), 0);
    // rmdir removes only an empty directory, so the scripts have to go first.
    for (const auto& f : made) unlink(f.c_str());
    rmdir(dir.c_str());
}

TEST(MediarelayFloppyDrive, CommandsMediaChangeAndWriteProtection) {
    FakeDrives f;
    f.m.disks["/dev/fd0"] = std::string(2880 * 512, '\0');
    CLinuxFloppyReader r;
    // Only a drive from the list can be opened, and "A" is not one of its names.
    EXPECT_EQ(r.OpenDevice("A", 0), -5);
    ASSERT_EQ(r.OpenDevice("/dev/fd0", 0), 0);
    Exchange first({0x00});
    EXPECT_EQ(r.ExecuteSCSICmd(first.rq(), first.rp(), &first.len), -3);
    // The first poll sees a new disk-change counter: one more change report.
    Exchange tur({0x00});
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), -3);
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), 0);
    Exchange cap({0x25});
    EXPECT_EQ(r.ExecuteSCSICmd(cap.rq(), cap.rp(), &cap.len), 0);
    EXPECT_EQ(iusb::GetBE32(&cap.rep[61]), 2879u);
    EXPECT_EQ(iusb::GetBE32(&cap.rep[65]), 512u);
    std::vector<uint8_t> data(1024, 0x42);
    Exchange w(Cdb10(0x2A, 10, 2), data);
    EXPECT_EQ(r.ExecuteSCSICmd(w.rq(), w.rp(), &w.len), 0);
    // Block 10 starts at byte 10 * 512 = 5120, and two blocks are 1024 bytes.
    EXPECT_EQ(f.m.disks["/dev/fd0"].substr(5120, 1024), std::string(1024, 0x42));
    // Three blocks need 1536 bytes but 1024 were sent. The command is refused, so whatever lies
    // behind the data in the buffer does not reach the disk.
    Exchange shortData(Cdb10(0x2A, 10, 3), data);
    EXPECT_EQ(r.ExecuteSCSICmd(shortData.rq(), shortData.rp(), &shortData.len), -6);
    // The data has the right length for two blocks, but the second would be block 2880 and the
    // last one is 2879.
    Exchange past(Cdb10(0x2A, 2879, 2), data);
    EXPECT_EQ(r.ExecuteSCSICmd(past.rq(), past.rp(), &past.len), -1);
    Exchange rd(Cdb10(0x28, 10, 2));
    EXPECT_EQ(r.ExecuteSCSICmd(rd.rq(), rd.rp(), &rd.len), 0);
    EXPECT_EQ(rd.len, 1024u);
    // 257 blocks are 131,584 bytes and lie within the disk, so it is the size of the transfer that
    // is refused.
    Exchange big(Cdb10(0x28, 0, 257));
    EXPECT_EQ(r.ExecuteSCSICmd(big.rq(), big.rp(), &big.len), -6);
    f.m.writeProtected = true;
    // The same write succeeded above. The EROFS from the fake now has to become the sense for a
    // write-protected medium.
    EXPECT_EQ(r.ExecuteSCSICmd(w.rq(), w.rp(), &w.len), -13);
    EXPECT_EQ(w.Sense(), "1 07/27/00");
    // A new disk: reported once as a medium change.
    f.m.changeCounter++;
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), -3);
    EXPECT_EQ(tur.Sense(), "1 06/28/00");
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), 0);
    // No disk: READ FORMAT CAPACITIES answers "no medium" with good status,
    // and the next command reports the change.
    f.m.writeProtected = false;
    f.m.noDisk = true;
    Exchange fmt({0x23});
    EXPECT_EQ(r.ExecuteSCSICmd(fmt.rq(), fmt.rp(), &fmt.len), 0);
    ASSERT_EQ(fmt.len, 12u);
    // Byte 8 follows the 4-byte list header and the 4-byte block count. The value 3 says that no
    // medium is present, so the 2880 blocks describe what the drive can take and not a disk in it.
    EXPECT_EQ(fmt.rep[61 + 8], 3);
    EXPECT_EQ(iusb::GetBE32(&fmt.rep[61 + 4]), 2880u);
    f.m.noDisk = false;
    // The change counter was not touched this time, so the report comes from the disk having been
    // absent.
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), -3);
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), 0);
    // Asks for page 5, the flexible disk page. The 0x94 checked below is the medium type of the
    // 2880 by 512 case in the FlexibleDiskPage test.
    Exchange page({0x5A, 0, 5});
    EXPECT_EQ(r.ExecuteSCSICmd(page.rq(), page.rp(), &page.len), 0);
    EXPECT_EQ(page.len, 40u);
    EXPECT_EQ(page.rep[61 + 2], 0x94);
}

TEST(MediarelayCdDrive, TocBlockSizesAndMissingDrive) {
    FakeDrives f;
    f.m.disks["/dev/sr0"] = std::string(5000 * 2048, '\0');
    CLinuxMediaReader r;
    std::vector<std::string> drives;
    EXPECT_EQ(r.ListCDROMDrives(drives), 2);
    // The order is that of the columns in the driver's text, sr1 before sr0, and is not sorted.
    EXPECT_EQ(drives, (std::vector<std::string>{"/dev/sr1", "/dev/sr0"}));
    // The printed line is part of what is checked, so it is captured and compared to the letter.
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.OpenDevice("/dev/sr9", 0), -5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stat return value retrun no_media\n");
    ASSERT_EQ(r.OpenDevice("/dev/sr0", 0), 0);
    Exchange tur({0x00});
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), -3);   // count learnt
    EXPECT_EQ(r.ExecuteSCSICmd(tur.rq(), tur.rp(), &tur.len), 0);
    Exchange toc({0x43, 0x02, 0, 0, 0, 0, 0, 0, 0xFF});
    EXPECT_EQ(r.ExecuteSCSICmd(toc.rq(), toc.rp(), &toc.len), 0);
    // A 4-byte header and three 8-byte descriptors: two tracks and the lead-out.
    ASSERT_EQ(toc.len, 28u);
    // The header gives 26 bytes to follow and tracks 1 to 2. The second byte of a descriptor joins
    // adr and control, so track 1 has 0x14 and the others 0x10. The minutes repeat the track
    // number because FTocEntry makes them so.
    EXPECT_EQ(std::vector<uint8_t>(toc.rep.begin() + 61, toc.rep.begin() + 89),
              (std::vector<uint8_t>{0, 26, 1, 2, 0, 0x14, 1, 0, 0, 1, 2, 3, 0, 0x10, 2, 0, 0, 2, 2, 3,
                                    0, 0x10, 0xAA, 0, 0, 0xAA, 2, 3}));
    // Room for one descriptor only, block addresses, from track 2.
    Exchange one({0x43, 0, 0, 0, 0, 0, 2, 0, 12});
    EXPECT_EQ(r.ExecuteSCSICmd(one.rq(), one.rp(), &one.len), 0);
    ASSERT_EQ(one.len, 12u);
    // Starting at track 2 skips the first descriptor, and with the time bit clear the address is a
    // plain block number, 2 * 1000.
    EXPECT_EQ(iusb::GetBE32(&one.rep[61 + 8]), 2000u);
    EXPECT_EQ(one.rep[62], 10);
    Exchange big(Cdb10(0x28, 0, 129));
    EXPECT_EQ(r.ExecuteSCSICmd(big.rq(), big.rp(), &big.len), -6);
    // Block 4999 is the last of 5000, so half of the 4096 bytes asked for exist.
    Exchange rd(Cdb10(0x28, 4999, 2));
    EXPECT_EQ(r.ExecuteSCSICmd(rd.rq(), rd.rp(), &rd.len), 0);
    EXPECT_EQ(rd.len, 2048u);   // a short read is served as far as it goes
    // Raw audio sectors: 128 of them would overrun the reply.
    CLinuxMediaReader audio;
    // Set before opening, so the new reader finds an audio disc. At 2352 bytes a sector, 128
    // sectors make 301,056 bytes and are refused, while 100 make 235,200 and are served.
    f.m.discStatus = kDiscAudio;
    ASSERT_EQ(audio.OpenDevice("/dev/sr0", 0), 0);
    Exchange raw(Cdb10(0x28, 0, 128));
    EXPECT_EQ(audio.ExecuteSCSICmd(raw.rq(), raw.rp(), &raw.len), -6);
    Exchange fits(Cdb10(0x28, 0, 100));
    EXPECT_EQ(audio.ExecuteSCSICmd(fits.rq(), fits.rp(), &fits.len), 0);
    EXPECT_EQ(fits.len, 100u * 2352);
    // The drive stays open and its contents are unchanged; a disc status of 0 alone turns the next
    // command into "no medium".
    f.m.discStatus = 0;
    Exchange none({0x25});
    EXPECT_EQ(audio.ExecuteSCSICmd(none.rq(), none.rp(), &none.len), -5);
    EXPECT_EQ(none.Sense(), "1 02/3a/00");
}
