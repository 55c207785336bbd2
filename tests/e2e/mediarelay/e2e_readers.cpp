// The floppy and CD/DVD command sets of the readers, as the Kiv's peer sees
// them: sense data, capacities, the flexible disk page, READ TOC, the boot
// sector adjustment, and media that cannot be served.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.hpp"

using namespace mrtest;

namespace {

// Compares what mediarelay answers to SCSI commands from a scripted Kiv with exact strings, and
// checks what reaches the image files. A test makes its media in the rig's directory, sets the
// channel's script, starts the relay and reads the peer's log. Serve covers a plain session from
// menu to exit, after which Answers turns the log into comparable lines. Tests that must act
// during a session start the relay themselves, hold the peer at wait-go, make their change and
// then call Go. Refused media get no session: the run ends by itself, and its output and status
// are checked.
struct Rig : MediaRig {
    // "status sense len data" of each logged answer of a channel, in order.
    std::vector<std::string> Answers(const std::string& channel) const {
        std::vector<std::string> out;
        // Matches the scsi op alone. Script steps such as write and readall are logged under their
        // own op, so they take no index in this list.
        for (const auto& l : kiv.LogLines({"\"op\":\"scsi\"", "\"channel\":\"" + channel + "\""}))
            out.push_back(Field(l, "status") + " " + Field(l, "sense") + " " + Field(l, "len") + " " + Field(l, "data"));
        return out;
    }
    // Runs the scripts against the media, stops everything from the menu.
    void Serve(const std::vector<std::string>& media, const std::string& menu, int scripts, bool ssl = false) {
        auto p = Relay(Args(media, ssl));
        ASSERT_TRUE(p->WaitOut(menu)) << p->Out();
        // The scripts must be done before the stop is sent, or the stop would cut the session
        // short and leave answers missing from the log.
        ASSERT_TRUE(kiv.WaitLog({"\"op\":\"script-done\""}, 30s, size_t(scripts))) << kiv.Log();
        // Two stops serve one medium or two: the numbers move up after the first stop, so the
        // remaining medium is again 1. With a single medium the first line already ends the
        // program.
        p->Send("1\n1\n");
        EXPECT_EQ(p->Wait(), 0) << p->Out();
    }
};

// Two hex digits for each byte, as the log prints data.
std::string Zeros(size_t bytes) { return std::string(bytes * 2, '0'); }

}  // namespace

TEST(MediarelayFloppyReader, CommandSetOfAFatImage) {
    Rig r;
    std::string img = MakeFat(r.dir, "fd.img");
    std::string bootSector = testsupport::ReadFile(img).substr(0, 512);
    // Twelve commands, so a[0] to a[11]. The block count of READ(10) is in bytes 7 and 8: 0101 is
    // 257, one more than the 256 accepted. The last command reads block 0 alone, for the boot
    // sector check at the end.
    r.kiv.Script("fd",
                 "cmd 23\ncmd 00\ncmd 230000000000000000fc\ncmd 25\ncmd 5a00050000000000ff\ncmd 5a003f0000000000ff\n"
                 "cmd 280000000000000101\ncmd 04\ncmd 1e0000000100\ncmd 1b0000000100\ncmd 12000000ff00\n"
                 "cmd 280000000000000001\n");
    r.Serve({"-f", img}, "1.Floppy/USB  \n", 1);
    auto a = r.Answers("fd");
    ASSERT_EQ(a.size(), 12u);
    // MODE SENSE(10): an 8-byte header, then page 5 with 2 + 0x1e = 32 bytes, 40 in all. The
    // length field 0026 is 38 because it leaves out its own two bytes. 02, 12 and 0050 are 2
    // heads, 18 sectors and 80 cylinders: 2 * 18 * 80 = 2880 blocks.
    const std::string flexible = "0026940000000000051e01f402120200005000000000000000000005" "1e" + Zeros(7) + "012c0000";
    // The two capacity commands differ by one: 23 gives the number of blocks, 0xb40 = 2880, while
    // 25 gives the last block, 0xb3f = 2879.
    std::vector<std::string> expected = {
        "1 06/28/00 0 ",                       // the first command after opening
        "0 00/00/00 0 ",
        "0 00/00/00 12 0000000800000b4002000200",
        "0 00/00/00 8 00000b3f00000200",
        "0 00/00/00 40 " + flexible,           // 2 heads, 18 sectors, 80 cylinders
        "1 05/20/00 0 ",                       // only page 5
        "1 05/26/00 0 ",                       // 257 blocks
        "0 00/00/00 0 ", "0 00/00/00 0 ", "0 00/00/00 0 ",
        "1 05/20/00 0 ",                       // INQUIRY is not served
    };
    // Covers the first 11 answers; the twelfth holds the boot sector and is compared below.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(a[i], expected[i]) << i;
    // A small medium's boot sector is returned as stored.
    std::string hex;
    // The unsigned char matters: a signed byte of 0x80 or more would be widened to ffffff80 and
    // cut to "ff" by the three-character buffer.
    for (unsigned char c : bootSector) { char b[3]; std::snprintf(b, sizeof b, "%02x", c); hex += b; }
    EXPECT_EQ(a[11], "0 00/00/00 512 " + hex);
}

TEST(MediarelayFloppyReader, PlainImageIsServedInBlocksOf512) {
    Rig r;
    std::string img = MakeFile(r.dir.file("raw.img"), 1 << 20);
    // The first command takes up the medium change report, so the two capacity commands after it
    // get real data.
    r.kiv.Script("fd", "cmd 00\ncmd 25\ncmd 23\n");
    r.Serve({"-f", img}, "1.Floppy/USB  \n", 1);
    auto a = r.Answers("fd");
    ASSERT_EQ(a.size(), 3u);
    // 1 MiB / 512 = 2048 blocks: the last one is 0x7ff here, and the count below is 0x800.
    EXPECT_EQ(a[1], "0 00/00/00 8 000007ff00000200");
    EXPECT_EQ(a[2], "0 00/00/00 12 000000080000080002000200");
}

TEST(MediarelayFloppyReader, LargeFat32BootSectorIsAdjustedAndKept) {
    Rig r;
    // The geometry is chosen to differ from what the server is to see: 16 heads, 32 sectors, 2048
    // hidden sectors and drive 0x80. An unadjusted sector could not pass for an adjusted one.
    std::string img = MakeFat(r.dir, "usb.img", 40960, {"-F", "32", "-h", "2048", "-D", "0x80", "-g", "16/32", "-S", "512", "-s", "1"});
    std::string back = r.dir.file("block0");
    // The script names a file that does not exist yet. wait-go holds the peer until the test has
    // built it from the sector just read.
    r.kiv.Script("fd", "cmd 00\ncmd 280000000000000001\nwait-go\nwrite 0 1 512 " + back + "\n");
    auto p = Relay(r.Args({"-f", img}));
    ASSERT_TRUE(p->WaitOut("1.Floppy/USB  \n")) << p->Out();
    // Waits for two answers, since the read is the second scsi line and is indexed with [1] below.
    ASSERT_TRUE(r.kiv.WaitLog({"\"op\":\"scsi\""}, 15s, 2));
    std::string data = Field(r.kiv.LogLines({"\"op\":\"scsi\""})[1], "data");
    ASSERT_EQ(data.size(), 1024u);
    // What the server sees: 63 sectors, 255 heads, no hidden sectors, drive 0.
    EXPECT_EQ(data.substr(48, 16), "3f00ff0000000000");
    EXPECT_EQ(data.substr(128, 2), "00");
    // Written back as seen, the stored values stay.
    std::string bytes;
    for (size_t i = 0; i < data.size(); i += 2) bytes.push_back(char(std::stoi(data.substr(i, 2), nullptr, 16)));
    testsupport::WriteFile(back, bytes);
    r.kiv.Go("fd");
    ASSERT_TRUE(r.kiv.WaitLog({"\"op\":\"script-done\""}));
    EXPECT_EQ(Field(r.kiv.LogLines({"\"op\":\"write\""})[0], "status"), "0");
    std::string stored = testsupport::ReadFile(img).substr(0, 512);
    // The length 8 is needed because the literal holds zero bytes, at which a plain C string would
    // end. The values are 32 sectors, 16 heads and 0x800 = 2048 hidden sectors, as formatted.
    EXPECT_EQ(stored.substr(24, 8), std::string("\x20\x00\x10\x00\x00\x08\x00\x00", 8));
    EXPECT_EQ(stored[64], char(0x80));
    p->Send("1\n");
    EXPECT_EQ(p->Wait(), 0);
}

TEST(MediarelayCdReader, CommandSetOfAnIsoImage) {
    Rig r;
    std::string iso = MakeIso(r.dir, "cd.iso");
    uint32_t blocks = uint32_t(testsupport::ReadFile(iso).size() / 2048);
    // In READ TOC (43), 02 in byte 1 asks for minute, second and frame addresses, byte 6 is the
    // starting track (aa is the lead-out) and bytes 7 and 8 are the room for the answer. The first
    // TOC command has room for 12 bytes, which is one track descriptor; the third has 20, enough
    // for track 1 and the lead-out.
    r.kiv.Script("cd",
                 "cmd 12000000ff00\ncmd 00\ncmd 00\ncmd 25\ncmd 43020000000000000c\ncmd 430200000000aa0020\n"
                 "cmd 430000000000010014\ncmd 430000000000050014\ncmd 280000000000000081\ncmd 12000000ff00\n");
    r.Serve({"-c", iso}, "1.Cdrom/DVD  \n", 1);
    auto a = r.Answers("cd");
    ASSERT_EQ(a.size(), 10u);
    char capacity[32], leadOutMsf[32], leadOutLba[32];
    std::snprintf(capacity, sizeof capacity, "%08x00000800", blocks - 1);
    // Disc time starts 150 frames before block 0, at 75 frames a second and 4500 a minute. With
    // 300 blocks, n is 450 and the lead-out is 0 min, 6 s, 0 frames: 00000600. The fields are
    // plain binary, so 10 seconds would print as 0a.
    uint32_t n = blocks + 150;
    std::snprintf(leadOutMsf, sizeof leadOutMsf, "00%02x%02x%02x", n / 4500, (n / 75) % 60, n % 75);
    std::snprintf(leadOutLba, sizeof leadOutLba, "%08x", blocks);
    // INQUIRY is sent first and last: as the first command it is answered good, as the last one it
    // is refused as an unknown command. The TOC length field follows the room given: 000a for one
    // descriptor, 0012 for two.
    std::vector<std::string> expected = {
        "0 00/00/00 0 ",                       // the first command: good, whatever it is
        "1 06/28/00 0 ",                       // then the medium change, once
        "0 00/00/00 0 ",
        std::string("0 00/00/00 8 ") + capacity,
        "0 00/00/00 12 000a01010014010000000200",
        std::string("0 00/00/00 12 000a01010016aa00") + leadOutMsf,
        std::string("0 00/00/00 20 0012010100140100000000000016aa00") + leadOutLba,
        "0 00/00/00 0 ",                       // no such track
        "1 05/26/00 0 ",                       // 129 blocks
        "1 05/20/00 0 ",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(a[i], expected[i]) << i;
}

TEST(MediarelayReaders, MediaThatCannotBeServed) {
    // Upper-case words in media stand for paths that exist only once the case has its own
    // directory; the loop replaces them.
    struct Case {
        std::vector<std::string> media;
        std::string text;
    } cases[] = {
        {{"-c", "NOTISO"}, "CDROM Redirection Error Unable to open CDROM device \n"},
        {{"-c", "/dev/no-such-cd"}, "Redirecting CD/DVD Drive.. /dev/no-such-cd \nStat return value retrun no_media\n"
                                    "CDROM Redirection Error Unable to open CDROM device \n"},
        {{"-f", "A:\\"}, "Redirecting Floppy/USB drive.. A \nFloppy Redirection Error Unable to open Floppy device \n"},
        {{"-f", "MISSING"}, "Floppy Redirection Error Unable to open Floppy device \n"},
        // Not regular files: refused at once, nothing waits on them or reads them.
        {{"-f", "FIFO"}, "Floppy Redirection Error Unable to open Floppy device \n"},
        {{"-c", "FIFO"}, "CDROM Redirection Error Unable to open CDROM device \n"},
        {{"-f", "/dev/zero"}, "Floppy Redirection Error Unable to open Floppy device \n"},
        {{"-c", "/dev/zero"}, "CDROM Redirection Error Unable to open CDROM device \n"},
        {{"-f", "DIR"}, "Floppy Redirection Error Unable to open Floppy device \n"},
    };
    // A copy, since media[1] is overwritten with the real path.
    for (auto c : cases) {
        Rig r;
        if (c.media[1] == "NOTISO") c.media[1] = MakeFile(r.dir.file("zero.iso"), 1 << 20);
        if (c.media[1] == "MISSING") c.media[1] = r.dir.file("missing.img");
        if (c.media[1] == "FIFO") {
            // The name gets the extension that fits the option, so the refusal comes from the
            // file's type and not from its name.
            c.media[1] = r.dir.file(c.media[0] == "-f" ? "fifo.img" : "fifo.iso");
            ASSERT_EQ(mkfifo(c.media[1].c_str(), 0600), 0);
        }
        if (c.media[1] == "DIR") {
            c.media[1] = r.dir.file("dir.img");
            ASSERT_EQ(mkdir(c.media[1].c_str(), 0700), 0);
        }
        auto started = std::chrono::steady_clock::now();
        auto res = RunRelay(r.Args(c.media));
        // Opening a FIFO without a writer can block, and /dev/zero has no end. The limit shows
        // that the relay does neither.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.media[1];
        EXPECT_EQ(res.status, 1) << c.media[1];
        // Both texts are searched as one string, so nothing may be printed between the error and
        // the closing line.
        EXPECT_NE(res.out.find(c.text + "No media is redirected...Quiting... \n"), std::string::npos) << res.out;
    }
}

TEST(MediarelayReaders, WholeImagesOverTheSslChannels) {
    Rig r;
    std::string iso = MakeIso(r.dir, "cd.iso", 3 << 20);
    std::string img = MakeFat(r.dir, "fd.img");
    std::string data = MakeFile(r.dir.file("data"), 4096, 0x5C);
    // A CD image reports its medium change on the second command, a floppy image on the first.
    // Hence two commands here and one below, before the transfers begin.
    r.kiv.Script("cd", "cmd 00\ncmd 00\nreadall 128 " + iso + "\n");
    r.kiv.Script("fd", "cmd 00\nwrite 100 8 512 " + data + "\nreadall 256 " + img + "\n");
    // The floppy is numbered first although -c comes first in the arguments, so the CD/DVD line is
    // the last one to wait for.
    r.Serve({"-c", iso, "-f", img}, "2.Cdrom/DVD  \n", 2, true);
    EXPECT_EQ(r.kiv.LogLines({"\"op\":\"auth\"", "\"tls\":\"1\""}).size(), 2u);
    EXPECT_EQ(Field(r.kiv.LogLines({"\"op\":\"readall\"", "\"channel\":\"cd\""})[0], "result"), "match");
    EXPECT_EQ(Field(r.kiv.LogLines({"\"op\":\"readall\"", "\"channel\":\"fd\""})[0], "result"), "match");
    // Block 100 starts at 100 * 512 = 51200, and 8 blocks of 512 are the 4096 bytes written.
    EXPECT_EQ(testsupport::ReadFile(img).substr(100 * 512, 4096), std::string(4096, char(0x5C)));
}

TEST(MediarelayFloppyReader, WritesOnlyWhereTheFileAllows) {
    // An image its owner may not write is write-protected, even for root:
    // from the start (mode 0444), or once its mode changes while served.
    for (bool fromStart : {true, false}) {
        Rig r;
        std::string img = MakeFat(r.dir, "fd.img");
        std::string before = testsupport::ReadFile(img);
        std::string data = MakeFile(r.dir.file("data"), 1024, 0xAB);
        if (fromStart) chmod(img.c_str(), 0444);
        // The read after the refused write takes two blocks from block 0x100 = 256, hence the 1024
        // bytes expected below.
        r.kiv.Script("fd", "cmd 00\nwait-go\nwrite 1 2 512 " + data + "\ncmd 280000000100000002\n");
        auto p = Relay(r.Args({"-f", img}));
        ASSERT_TRUE(p->WaitOut("1.Floppy/USB  \n")) << p->Out();
        // The menu has come up and the peer still waits, so the mode changes on an image already
        // being served. A check made at opening time alone would let the write through.
        if (!fromStart) chmod(img.c_str(), 0444);
        r.kiv.Go("fd");
        ASSERT_TRUE(r.kiv.WaitLog({"\"op\":\"script-done\""})) << r.kiv.Log();
        // 07/27/00 is the SCSI sense for a write-protected medium.
        EXPECT_EQ(Field(r.kiv.LogLines({"\"op\":\"write\""})[0], "sense"), "07/27/00") << fromStart;
        // Still readable, and unchanged.
        EXPECT_EQ(r.Answers("fd").back().substr(0, 16), "0 00/00/00 1024 ") << fromStart;
        EXPECT_EQ(testsupport::ReadFile(img), before);
        p->Send("1\n");
        EXPECT_EQ(p->Wait(), 0);
    }
}

TEST(MediarelayFloppyReader, WritesNeverGrowTheImage) {
    // The server writes a boot sector claiming 2^32-1 sectors; the file's end
    // still bounds every write.
    Rig r;
    std::string img = MakeFat(r.dir, "fd.img");
    std::string boot = testsupport::ReadFile(img).substr(0, 512);
    // Bytes 19 and 20 are the 16-bit sector count of a FAT boot sector. Zero there means that the
    // 32-bit count in bytes 32 to 35 applies, which is set to its largest value next.
    boot[19] = boot[20] = 0;
    for (int i = 32; i < 36; ++i) boot[size_t(i)] = char(0xFF);
    testsupport::WriteFile(r.dir.file("boot"), boot);
    std::string data = MakeFile(r.dir.file("data"), 512, 0x77);
    // Block 2880 is the first one past the file's end and 2879 the last inside it; 100000 lies far
    // beyond the file but within the claimed size.
    r.kiv.Script("fd", "cmd 00\nwrite 0 1 512 " + r.dir.file("boot") + "\ncmd 25\nwrite 2880 1 512 " + data +
                           "\nwrite 100000 1 512 " + data + "\nwrite 2879 1 512 " + data + "\n");
    r.Serve({"-f", img}, "1.Floppy/USB  \n", 1);
    auto writes = r.kiv.LogLines({"\"op\":\"write\""});
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(Field(writes[0], "sense"), "00/00/00");
    // Index 1 is the capacity command, as writes are logged apart. The answer follows the new boot
    // sector: 2^32 - 1 sectors give fffffffe as the last block.
    EXPECT_EQ(Field(r.kiv.LogLines({"\"op\":\"scsi\""})[1], "data"), "fffffffe00000200");
    EXPECT_EQ(Field(writes[1], "sense"), "05/21/00");
    EXPECT_EQ(Field(writes[2], "sense"), "05/21/00");
    EXPECT_EQ(Field(writes[3], "sense"), "00/00/00");   // the last block of the file
    std::string disk = testsupport::ReadFile(img);
    EXPECT_EQ(disk.size(), 2880u * 512);
    EXPECT_EQ(disk.substr(2879 * 512), std::string(512, char(0x77)));
}

TEST(MediarelayReaders, ImagesTooLargeForTheCapacityFields) {
    // Sparse files: 8 TiB for an ISO image, 2 TiB for a floppy image are
    // refused; a block less is served with its true last block.
    const uint64_t kTiB = uint64_t(1) << 40;
    // Both limits are 2^32 blocks: 2^43 / 2048 and 2^41 / 512. One block less leaves 2^32 - 1
    // blocks, numbered up to fffffffe.
    struct Case {
        bool cd;
        uint64_t size;
        std::string text;   // empty: served
    } cases[] = {
        {true, 8 * kTiB, "CDROM Redirection Error Image file too large: an ISO image must be smaller than 8 TiB \n"},
        {true, 8 * kTiB - 2048, ""},
        {false, 2 * kTiB, "Floppy Redirection Error Image file too large: a floppy/USB image must be smaller than 2 TiB \n"},
        {false, 2 * kTiB - 512, ""},
    };
    for (const auto& c : cases) {
        Rig r;
        std::string path = c.cd ? MakeIso(r.dir, "big.iso") : MakeFile(r.dir.file("big.img"), 0);
        // Lengthens the file without writing data, so the ISO content at its start stays. The file
        // system must allow a file of 8 TiB, or the test stops here.
        ASSERT_EQ(truncate(path.c_str(), off_t(c.size)), 0);
        std::string ch = c.cd ? "cd" : "fd";
        // Two commands use up the medium change report on either channel, and the capacity is the
        // last answer in both cases.
        r.kiv.Script(ch, "cmd 00\ncmd 00\ncmd 25\n");
        if (!c.text.empty()) {
            auto res = RunRelay(r.Args({c.cd ? "-c" : "-f", path}));
            EXPECT_EQ(res.status, 1) << c.size;
            EXPECT_NE(res.out.find(c.text + "No media is redirected...Quiting... \n"), std::string::npos) << res.out;
            continue;
        }
        r.Serve({c.cd ? "-c" : "-f", path}, c.cd ? "1.Cdrom/DVD  \n" : "1.Floppy/USB  \n", 1);
        EXPECT_EQ(r.Answers(ch).back(), std::string("0 00/00/00 8 fffffffe0000") + (c.cd ? "0800" : "0200")) << c.size;
    }
}

TEST(MediarelayFloppyReader, ImageSwappedDuringTheSessionIsNeverWritten) {
    // The image is opened once: a symlink renamed over its name while it is
    // served (to another file root may write) changes nothing of what the
    // Kiv's WRITE(10) and READ(10) reach.
    Rig r;
    std::string dir = r.dir.file("sw");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string img = MakeFat(r.dir, "sw/fd.img");
    // Just as large as the floppy image, 1440 * 1024 = 2880 * 512, so that blocks 1 and 2 would be
    // valid here too if the relay followed the new name.
    std::string victim = MakeFile(r.dir.file("victim.img"), 1440 * 1024, 0x11);
    std::string before = testsupport::ReadFile(victim);
    std::string data = MakeFile(r.dir.file("data"), 1024, 0xAB);
    r.kiv.Script("fd", "cmd 00\nwait-go\nwrite 1 2 512 " + data + "\ncmd 280000000001000002\n");
    auto p = Relay(r.Args({"-f", img}));
    ASSERT_TRUE(p->WaitOut("1.Floppy/USB  \n")) << p->Out();
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/new").c_str()), 0);
    // The order matters: the menu shows that the image is being served, the rename then swaps the
    // name in one step, and only after that may the peer write.
    ASSERT_EQ(rename((dir + "/new").c_str(), img.c_str()), 0);
    r.kiv.Go("fd");
    ASSERT_TRUE(r.kiv.WaitLog({"\"op\":\"script-done\""})) << r.kiv.Log();
    EXPECT_EQ(Field(r.kiv.LogLines({"\"op\":\"write\""})[0], "sense"), "00/00/00");
    // The read answers the data just written to the image served, not the victim's.
    std::string written;
    for (int i = 0; i < 1024; ++i) written += "ab";
    EXPECT_EQ(r.Answers("fd").back(), "0 00/00/00 1024 " + written);
    // The sense and the data read back would look the same if both had gone to the victim; this
    // comparison tells the two apart.
    EXPECT_EQ(testsupport::ReadFile(victim), before);
    p->Send("1\n");
    EXPECT_EQ(p->Wait(), 0);
}
