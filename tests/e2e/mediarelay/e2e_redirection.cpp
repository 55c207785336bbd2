// The redirection channels against kivsimd's peer: the authentication
// packet, the request loop, eject detection and the session endings.
#include <gtest/gtest.h>

#include "harness.hpp"

using namespace mrtest;

namespace {

// Runs complete redirection sessions between mediarelay and the simulated Kiv, and checks both
// sides: the relay's output and exit status, and the peer's log. Scripts are set before the relay
// starts; wait-go in a script keeps the peer quiet until the menu is up and the test calls Go. Op
// picks a logged line by channel and order, and Reply condenses it for comparison. Across the
// tests the status tells how a session ended: 0 when the user stops the last medium and none was
// lost or refused, 1 after a failure, an end of input or the eject of the last image.
struct Bench : MediaRig {
    std::string Op(const std::string& channel, const std::string& op, size_t index = 0) const {
        auto lines = kiv.LogLines({"\"op\":\"" + op + "\"", "\"channel\":\"" + channel + "\""});
        // A missing line gives an empty string, so a test with too few answers fails in its
        // comparison instead of reading past the vector.
        return index < lines.size() ? lines[index] : std::string();
    }
    // "status sense len" of the n-th logged answer of an op.
    std::string Reply(const std::string& channel, const std::string& op, size_t index = 0) const {
        std::string l = Op(channel, op, index);
        // The peer's verdict on the answer's header comes first, so one string such as "ok 0
        // 00/00/00 8" checks framing, status, sense and length together.
        return Field(l, "check") + " " + Field(l, "status") + " " + Field(l, "sense") + " " + Field(l, "len");
    }
};

// Counts bytes, not digits: Hex(4) is eight zeros.
std::string Hex(size_t zeros) { return std::string(zeros * 2, '0'); }

}  // namespace

TEST(MediarelayRedirection, AuthenticationAndRequestLoopOnBothChannels) {
    Bench b;
    std::string iso = MakeIso(b.dir, "cd.iso");
    std::string img = MakeFat(b.dir, "fd.img");
    std::string data = MakeFile(b.dir.file("data"), 1024, 0xAB);
    uint32_t blocks = uint32_t(testsupport::ReadFile(iso).size() / 2048);
    // The first read asks for 2 blocks of 2048, hence 4096 bytes below. The second asks for block
    // 0xffff = 65535, which lies past the end of this small image. header-only has its own op in
    // the log and takes no scsi index.
    b.kiv.Script("cd", "wait-go\ncmd 00\ncmd 25\ncmd 00\ncmd 25\ncmd 28000000000000000200\nheader-only\n"
                       "cmd 28000000ffff00000100\nreadall 64 " + iso + "\n");
    // The first raw write names 2 blocks from block 3 but brings 512 bytes, half of what it needs.
    // The second brings enough data but names block 0xb40 = 2880, one past the last.
    b.kiv.Script("fd", "wait-go\ncmd 00\ncmd 25\nwrite 1 2 512 " + data + "\ncmd 2a00000000030000020000 fill=512:cd\n"
                       "cmd 2a0000000b400000010000 fill=512:cd\nreadall 128 " + img + "\n");
    auto p = Relay(b.Args({"-f", img, "-c", iso}));
    ASSERT_TRUE(p->WaitOut("1.Floppy/USB  \n2.Cdrom/DVD  \n")) << p->Out();
    // Both peers start only after the menu lists both media, so the two channels are served side
    // by side.
    b.kiv.Go("cd");
    b.kiv.Go("fd");
    ASSERT_TRUE(b.kiv.WaitLog({"\"op\":\"script-done\""}, 15s, 2)) << b.kiv.Log();

    // The authentication packet, byte for byte (the peer masks the token it checked).
    for (const char* ch : {"cd", "fd"}) {
        std::string auth = b.Op(ch, "auth");
        // Adds up to 161 bytes: 8 + 4 + 4 + 25 + 1 + 21 + 16 + 82. The field 81000000 is
        // little-endian 129, the bytes that follow a 32-byte header. The 32 letters e are the 16
        // masked token bytes.
        EXPECT_EQ(Field(auth, "packet"), "4955534220202020" + Hex(4) + "81000000" + Hex(25) + "f2" + Hex(21) +
                                             std::string(32, 'e') + Hex(82)) << ch;
        // The token is masked in the packet above, so its value is judged through the peer's own
        // result.
        EXPECT_EQ(Field(auth, "token"), "ok");
    }
    // Every answer carries the request's bytes, direction 0x80 and a zero-sum
    // header. An image answers its first command "good" and reports the
    // medium change once.
    EXPECT_EQ(b.Reply("cd", "scsi", 0), "ok 0 00/00/00 0");
    EXPECT_EQ(b.Reply("cd", "scsi", 1), "ok 1 06/28/00 0");
    EXPECT_EQ(b.Reply("cd", "scsi", 2), "ok 0 00/00/00 0");
    EXPECT_EQ(b.Reply("cd", "scsi", 3), "ok 0 00/00/00 8");
    char capacity[17];
    // Last block, then the block size 0x800 = 2048. The buffer holds 16 digits and the closing
    // zero.
    std::snprintf(capacity, sizeof capacity, "%08x00000800", blocks - 1);
    EXPECT_EQ(Field(b.Op("cd", "scsi", 3), "data"), capacity);
    EXPECT_EQ(b.Reply("cd", "scsi", 4), "ok 0 00/00/00 4096");
    // A header alone runs no earlier command again.
    EXPECT_EQ(b.Reply("cd", "header-only"), "ok 0 00/00/00 0");
    EXPECT_EQ(b.Reply("cd", "scsi", 5), "ok 1 05/21/00 0");
    EXPECT_EQ(Field(b.Op("cd", "readall"), "result"), "match");
    // Guards against a match over a part of the image: the byte count must be that of the whole
    // file.
    EXPECT_EQ(Field(b.Op("cd", "readall"), "bytes"), std::to_string(uint64_t(blocks) * 2048));

    // Unlike the CD image, the floppy image reports the medium change on its very first command.
    EXPECT_EQ(b.Reply("fd", "scsi", 0), "ok 1 06/28/00 0");
    EXPECT_EQ(Field(b.Op("fd", "scsi", 1), "data"), "00000b3f00000200");
    EXPECT_EQ(b.Reply("fd", "write"), "ok 0 00/00/00 0");
    // WRITE data shorter than the blocks named, or blocks past the medium: refused.
    EXPECT_EQ(b.Reply("fd", "scsi", 2), "ok 1 05/26/00 0");
    EXPECT_EQ(b.Reply("fd", "scsi", 3), "ok 1 05/21/00 0");
    std::string disk = testsupport::ReadFile(img);
    EXPECT_EQ(disk.size(), 2880u * 512);
    EXPECT_EQ(disk.substr(512, 1024), std::string(1024, char(0xAB)));
    // Offset 1536 is block 3, where the short write was aimed. Not even the 512 bytes that did
    // arrive may be stored.
    EXPECT_NE(disk.substr(1536, 512), std::string(512, char(0xCD)));
    // Runs after the writes in the script, so it also shows that the Kiv reads back what the file
    // now holds.
    EXPECT_EQ(Field(b.Op("fd", "readall"), "result"), "match");

    p->Send("1\n");
    ASSERT_TRUE(p->WaitOut("Floppy/USB is not redirected at this time ..\n1.Cdrom/DVD  \n"));
    // The same number means another medium now: with the floppy gone, the CD/DVD has moved up to
    // 1.
    p->Send("1\n");
    EXPECT_EQ(p->Wait(), 0);
    EXPECT_TRUE(b.kiv.WaitLog({"\"op\":\"closed\""}, 5s, 2));
}

TEST(MediarelayRedirection, EjectOfTheLastImageEndsTheProgram) {
    Bench b;
    std::string iso = MakeIso(b.dir, "cd.iso");
    // Three forms of command 1b: the first has 01 in byte 4, the second has 02 there but also a 1
    // in byte 2, and the third has 02 alone. The first two must leave the session running, or the
    // later commands would go unanswered.
    b.kiv.Script("cd", "wait-go\ncmd 00\ncmd 1b0000000100\ncmd 1b0001000200\ncmd 1b0000000200\nexpect-close 5000\n");
    auto p = Relay(b.Args({"-c", iso}));
    ASSERT_TRUE(p->WaitOut("1.Cdrom/DVD  \n")) << p->Out();
    b.kiv.Go("cd");
    // The eject watcher stops the medium, and with it the program.
    EXPECT_EQ(p->Wait(), 1);
    EXPECT_NE(p->Out().find("CD Eject command issued. Closing the CDROM Image Redirection \n"
                            "Stop CD/DVD Redirection received... \n"), std::string::npos) << p->Out();
    // The program may end before the peer has logged the close, so the line is awaited before its
    // result is read.
    ASSERT_TRUE(b.kiv.WaitLog({"\"op\":\"expect-close\""})) << b.kiv.Log();
    EXPECT_EQ(Field(b.Op("cd", "expect-close"), "result"), "closed");
    // Only the exact load/eject form ends the session, and it is still answered.
    EXPECT_EQ(b.kiv.LogLines({"\"op\":\"scsi\"", "\"check\":\"ok\""}).size(), 4u);
}

TEST(MediarelayRedirection, BothMediaWithMenuAndEject) {
    Bench b;
    std::string iso = MakeIso(b.dir, "cd.iso");
    std::string img = MakeFat(b.dir, "fd.img");
    b.kiv.Script("fd", "wait-go\ncmd 1b0000000200\nexpect-close 5000\n");
    b.kiv.Script("cd", "cmd 00\n");
    auto p = Relay(b.Args({"-f", img, "-c", iso}));
    const std::string both = "\nEnter the Media to be stopped from redirecting... \n1.Floppy/USB  \n2.Cdrom/DVD  \n";
    ASSERT_TRUE(p->WaitOut(both)) << p->Out();
    // Two kinds of bad input get two messages: a single digit that names no medium, and an entry
    // of two characters. After the first one the menu is shown again.
    p->Send("5\n");
    ASSERT_TRUE(p->WaitOut("Invalid choice\n" + both)) << p->Out();
    p->Send("12\n");
    ASSERT_TRUE(p->WaitOut("Invalid Choice. Please select a valid one.\n")) << p->Out();
    // The eject is held back until the menu checks are done, so its messages cannot mix with the
    // text awaited above.
    b.kiv.Go("fd");
    // The watcher shows the menu again, and the numbers move.
    ASSERT_TRUE(p->WaitOut("Floppy Eject command issued. Closing the Floppy Image Redirection \n"
                           "Stop Floppy/USB Redirection received \n"
                           "\nEnter the Media to be stopped from redirecting... \n"
                           "Floppy/USB is not redirected at this time ..\n1.Cdrom/DVD  \n")) << p->Out();
    p->Send("1\n");
    // The ejected floppy does not spoil the status: the user stopped the last medium, so the
    // program ends with 0.
    EXPECT_EQ(p->Wait(), 0);
    EXPECT_NE(p->Out().find("Stop CD/DVD Redirection received... \nNo media is redirected...Quiting... \n"), std::string::npos);
    EXPECT_TRUE(b.kiv.WaitLog({"\"op\":\"closed\"", "\"channel\":\"cd\""}, 5s));
}

TEST(MediarelayRedirection, SessionsThatEndByThemselvesAreDropped) {
    // A channel the Kiv closes, a bad packet, a login refused after the menu
    // came up: said, dropped from the menu, and with no medium left the
    // program ends with 1 (standard input stays open: no end of input).
    const std::string noMedia = "No media is redirected...Quiting... \n";
    // The raw packet is a 32-byte header whose signature ends in 21 bytes instead of 20. In the
    // last case the peer holds its refusal back for 4 seconds; the expected text starts with the
    // menu line, which proves that the menu came first.
    struct Case {
        std::string script, text;
    } cases[] = {
        {"wait-go\ncmd 00\nclose\n", "CD/DVD redirection ended: connection to the KIV lost\n" + noMedia},
        {"wait-go\ncmd 00\nraw 4955534221212121" + Hex(24) + "\nexpect-close 5000\n",
         "Wrong Signature received  \nCD/DVD redirection ended: connection to the KIV lost\n" + noMedia},
        {"auth-delay 4000\nauth 3\n", "1.Cdrom/DVD  \nAuthentication failed. CDROM Redirection \n" + noMedia},
    };
    for (const auto& c : cases) {
        Bench b;
        std::string iso = MakeIso(b.dir, "cd.iso");
        b.kiv.Script("cd", c.script);
        auto p = Relay(b.Args({"-c", iso}));
        ASSERT_TRUE(p->WaitOut("1.Cdrom/DVD  \n")) << p->Out();
        b.kiv.Go("cd");
        EXPECT_EQ(p->Wait(), 1) << c.script;
        std::string out = p->Out();
        EXPECT_NE(out.find(c.text), std::string::npos) << c.script << out;
        // The closing line must also be the very end of the output: no menu and no second message
        // may follow.
        EXPECT_EQ(out.substr(out.size() - noMedia.size()), noMedia) << out;
    }
    // Both media, the floppy channel lost: the CD/DVD stays, numbered 1.
    Bench b;
    std::string iso = MakeIso(b.dir, "cd.iso");
    std::string img = MakeFat(b.dir, "fd.img");
    b.kiv.Script("fd", "wait-go\ncmd 00\nclose\n");
    auto p = Relay(b.Args({"-f", img, "-c", iso}));
    ASSERT_TRUE(p->WaitOut("1.Floppy/USB  \n2.Cdrom/DVD  \n")) << p->Out();
    b.kiv.Go("fd");
    // The lost floppy makes the relay print the menu again without any input. Waiting for it
    // ensures that 1 now means the CD/DVD.
    ASSERT_TRUE(p->WaitOut("Floppy/USB redirection ended: connection to the KIV lost\n"
                           "\nEnter the Media to be stopped from redirecting... \n"
                           "Floppy/USB is not redirected at this time ..\n1.Cdrom/DVD  \n")) << p->Out();
    p->Send("1\n");
    // A medium was lost: no success.
    EXPECT_EQ(p->Wait(), 1);
    EXPECT_NE(p->Out().find("Stop CD/DVD Redirection received... \n" + noMedia), std::string::npos) << p->Out();
}

TEST(MediarelayRedirection, EarlyEjectOfTheLastImageEndsWithOne) {
    // The eject comes at once, before the start-up wait is over.
    for (int round = 0; round < 3; ++round) {
        // Repeated because the eject races with the start-up, and one round might meet just one
        // order of events.
        Bench b;
        std::string iso = MakeIso(b.dir, "cd.iso");
        // Without wait-go the eject is the first thing the peer sends once its script starts.
        b.kiv.Script("cd", "cmd 1b0000000200\nexpect-close 5000\n");
        auto p = Relay(b.Args({"-c", iso}));
        // The menu is not awaited here, since the program may end before showing it.
        EXPECT_EQ(p->Wait(), 1) << p->Out();
        EXPECT_NE(p->Out().find("CD Eject command issued. Closing the CDROM Image Redirection \n"
                                "Stop CD/DVD Redirection received... \n"), std::string::npos) << p->Out();
        // After an eject of the last image the closing line is left out, unlike after a stop from
        // the menu.
        EXPECT_EQ(p->Out().find("No media is redirected"), std::string::npos) << p->Out();
    }
}

TEST(MediarelayRedirection, AuthenticationAnswers) {
    const std::string inUse =
        "CDROM Redirection is already in use. If the client that is doing CDROM redirection has lost connectivity to the "
        "card, it may take upto 3 minutes for the card to discard the old connection and accept a new connection.CDROM "
        "redirection is on from client with IP  :   192.0.2.7  \n";
    // The text is what stands between the "Redirecting Image" line and the closing line. An empty
    // text, as for answer 5, demands that nothing at all is printed there.
    struct Case {
        std::string script, text;
    } cases[] = {
        {"auth 2 192.0.2.7\n", inUse},
        {"auth 3\n", "Authentication failed. CDROM Redirection \n"},
        {"auth 4\n", "Virtual Media is already in use . Authentication failed \n"},
        {"auth 6\n", " Authentication failed Authentication failed \n"},
        {"auth 5\n", ""},
    };
    for (const auto& c : cases) {
        Bench b;
        std::string iso = MakeIso(b.dir, "cd.iso");
        b.kiv.Script("cd", c.script);
        // Needs no input: with its one medium refused, the relay has nothing to serve and ends by
        // itself.
        auto r = RunRelay(b.Args({"-c", iso}));
        EXPECT_EQ(r.status, 1) << c.script;
        EXPECT_NE(r.out.find("Redirecting Image... " + iso + " \n" + c.text + "No media is redirected...Quiting... \n"),
                  std::string::npos) << c.script << r.out;
    }
}

TEST(MediarelayRedirection, FailedCdLeavesFloppyServing) {
    Bench b;
    b.kiv.Script("fd", "cmd 00\n");
    std::string iso = MakeIso(b.dir, "cd.iso");
    std::string img = MakeFat(b.dir, "fd.img");
    b.kiv.Script("cd", "auth 3\n");
    auto p = Relay(b.Args({"-c", iso, "-f", img}));
    // The refused CD/DVD is listed without a number, so the floppy takes number 1.
    ASSERT_TRUE(p->WaitOut("\nEnter the Media to be stopped from redirecting... \nCD/DVD is not redirected at this time ..\n"
                           "1.Floppy/USB  \n")) << p->Out();
    EXPECT_NE(p->Out().find("Authentication failed. CDROM Redirection \n"), std::string::npos);
    EXPECT_TRUE(b.kiv.WaitLog({"\"op\":\"script-done\"", "\"channel\":\"fd\""}));
    // A served answer, not just a menu entry, shows that the floppy channel works after the other
    // login failed.
    EXPECT_EQ(b.Reply("fd", "scsi"), "ok 1 06/28/00 0");
    p->Send("1\n");
    // One medium failed: the program does not end with success.
    EXPECT_EQ(p->Wait(), 1);
}

TEST(MediarelayRedirection, ForgedTokenIsRefused) {
    Bench b;
    // Replaces the page from which the relay takes its session token, so the relay itself behaves
    // normally and presents a wrong value.
    b.kiv.Page("token", "{ 'SESSION_TOKEN' : 'forged' },");
    std::string iso = MakeIso(b.dir, "cd.iso");
    auto r = RunRelay(b.Args({"-c", iso}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Authentication failed. CDROM Redirection \n"), std::string::npos) << r.out;
    EXPECT_EQ(Field(b.Op("cd", "auth"), "token"), "bad");
    // The packet is well formed, so the refusal comes from the token and not from a broken layout.
    EXPECT_EQ(Field(b.Op("cd", "auth"), "layout"), "ok");
}

TEST(MediarelayRedirection, EndOfInputAtTheMenuStopsEverything) {
    Bench b;
    std::string iso = MakeIso(b.dir, "cd.iso");
    auto p = Relay(b.Args({"-c", iso}, true));
    ASSERT_TRUE(p->WaitOut("1.Cdrom/DVD  \n"));
    p->CloseInput();
    // Stops the medium as the menu would, yet gives 1: an end of input is not the user's choice to
    // stop.
    EXPECT_EQ(p->Wait(), 1);
    EXPECT_NE(p->Out().find("\nEnd of input. Exiting.\nStop CD/DVD Redirection received... \n"), std::string::npos) << p->Out();
    // The TLS session is shut down, not just dropped.
    EXPECT_TRUE(b.kiv.WaitLog({"\"op\":\"closed\"", "\"channel\":\"cd\"", "\"how\":\"close_notify\""}, 5s)) << b.kiv.Log();
}
