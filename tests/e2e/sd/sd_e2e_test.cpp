/*
 * Drives korvex against the simulated Kiv to check the commands for the SD card, its partitions,
 * the boot device and a reset that has to wait for a partition. Kivctl prepares the simulated
 * state, Korvex runs one command, and the checks read its exit status, output and logged messages.
 * Steps within a test share that state, so their order matters. ClearLog has to come before a run
 * whose messages are counted or must be absent.
 */
#include <algorithm>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::Count;

namespace {

class SdTest : public testsupport::LocalKivTest {};

TEST_F(SdTest, NorbalsdWordsAndStatuses) {
    auto r = Korvex({"norbalsd", "Initialize"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "ERROR: Invalid subcommand specified.")) << r.err;
    r = Korvex({"norbalsd", "status", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "The syntax of the command specified is not correct.")) << r.err;

    Kivctl({"sd", "status", "01", "26"});
    ClearLog();
    r = Korvex({"norbalsd", "initialize"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Initialization of the Norbal SD Card is now in progress.")) << r.out;
    // The payload opens with 01, the value that the fault rule and the last check of this test
    // match as sub. Exactly one such message may go out.
    EXPECT_EQ(Count(Log(), "\"data\":\"01020000\""), 1u);

    Kivctl({"sd", "status", "01", "9"});
    r = Korvex({"norbalsd", "initialize"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "ERROR: Not enough space available on the SD card.")) << r.err;
    Kivctl({"sd", "status", "01", "36"});
    r = Korvex({"norbalsd", "initialize"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    // Status 0 replaces the 36 of the previous step, so the refusal here comes from the fault
    // rule, which answers cc=05 to one command with sub 01.
    Kivctl({"sd", "status", "01", "0"});
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=05", "1", "sub=01"});
    r = Korvex({"norbalsd", "initialize"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "ERROR: Norbal - disabled")) << r.err;

    Kivctl({"sd", "card", "present=0"});
    ClearLog();
    r = Korvex({"norbalsd", "initialize"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "ERROR: SD card not present.")) << r.err;
    EXPECT_FALSE(Has(Log(), "\"sub\":\"01\""));
}

TEST_F(SdTest, CreateDeleteListStatus) {
    auto r = Korvex({"norbalpartition", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "No Norbal partitions currently exist.")) << r.out;
    r = Korvex({"norbalpartition", "status", "-a"});
    EXPECT_TRUE(Has(r.out, "No Norbal activity currently in progress.")) << r.out;

    ClearLog();
    r = Korvex({"norbalpartition", "create", "-i", "1", "-o", "drive1", "-e", "HDD", "-t", "empty", "-f", "FAT16", "-s",
                "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Partition creation has been initiated.")) << r.out;
    // The label goes out in capitals: after 20 and the index 01, the bytes 44 52 49 56 45 31 spell
    // DRIVE1 for the given drive1. The size of 20 travels as 14, its hex form.
    EXPECT_EQ(Count(Log(), "\"data\":\"200144524956453119140000000000\""), 1u) << Log();

    Kivctl({"sd", "progress", "1", "26", "40", "20"});
    r = Korvex({"norbalpartition", "status", "-a"});
    EXPECT_TRUE(Has(r.out, "Create Partition") && Has(r.out, "40 %") && Has(r.out, "In Progress")) << r.out;

    struct Refused {
        std::vector<std::string> args;
        std::string text;
    };
    // Each case breaks one rule: drive12 has seven characters against a limit of six, IMAGE is a
    // type refused locally, the third lacks -s, and the last has a negative size.
    const std::vector<Refused> refused = {
        {{"-o", "drive12", "-s", "20"}, "ERROR: Partition label exceeds maximum limit of 6 alphanumeric characters."},
        {{"-o", "drive2", "-t", "IMAGE", "-s", "20"}, "ERROR: Partition of type \"image\" not supported on local korvex."},
        {{"-o", "drive2"}, "Some Necessary tag(s) are missing: "},
        {{"-o", "drive2", "-s", "-5"}, "The syntax of the command specified is not correct."},
    };
    for (const Refused& c : refused) {
        std::vector<std::string> a{"norbalpartition", "create", "-i", "2", "-e", "hdd", "-f", "fat16"};
        // The shared arguments leave out -t so that a case can bring its own, as the IMAGE one
        // does; the others get empty here.
        if (std::find(c.args.begin(), c.args.end(), "-t") == c.args.end()) a.insert(a.end(), {"-t", "empty"});
        a.insert(a.end(), c.args.begin(), c.args.end());
        r = Korvex(a);
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_TRUE(Has(r.out + r.err, c.text)) << r.out << r.err;
    }

    Kivctl({"sd", "part", "3", "label=DATA01", "size=1024", "emu=1", "fmt=4", "access=1", "attach=1"});
    ClearLog();
    r = Korvex({"norbalpartition", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Read Only ") && Has(r.out, "HDD   ") && Has(r.out, "Read/Write")) << r.out;
    // Pins the traffic of one listing at 15 messages with command a4, so an added or dropped read
    // shows up even if the printed table stays the same.
    EXPECT_EQ(Count(Log(), "\"cmd\":\"a4\""), 15u);

    // 257 is refused as out of range; cut to one byte it would become 1, the partition created
    // above. Index 5 is in range but has no partition, which is reported on the error stream with
    // exit status 0.
    r = Korvex({"norbalpartition", "status", "-i", "257"});
    EXPECT_EQ(r.status, 2);
    r = Korvex({"norbalpartition", "status", "-i", "5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.err, "Partition 5 does not exist.")) << r.err;

    ClearLog();
    Kivctl({"sd", "part", "16", "label=LAST"});
    r = Korvex({"norbalpartition", "delete", "-i", "16"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Partition 16 is not sent as the number 10 hex: after 23 comes 80, a byte with only its top
    // bit set.
    EXPECT_EQ(Count(Log(), "\"data\":\"2380000000\""), 1u);

    // A pending check runs no action and says so.
    Kivctl({"sd", "status", "00", "26"});
    ClearLog();
    r = Korvex({"norbalpartition", "delete", "-i", "3"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "Status pending. Requested operation in progress.")) << r.err;
    EXPECT_FALSE(Has(Log(), "\"sub\":\"23\""));
}

TEST_F(SdTest, BootDeviceAndCardSettings) {
    ClearLog();
    auto r = Korvex({"config", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice", "pxe"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = Log();
    EXPECT_TRUE(Has(log, "\"data\":\"050004000000\"")) << log;
    EXPECT_TRUE(Has(log, "\"data\":\"0308\"")) << log;
    EXPECT_TRUE(Has(log, "\"data\":\"1400000000000000000000\"")) << log;

    // The word sd and the number 16 must give the same bytes. Compared with pxe above, the third
    // byte changes from 04 to 7c and the last from 00 to 1f.
    for (const char* v : {"sd", "16"}) {
        ClearLog();
        r = Korvex({"config", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice", v});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Has(Log(), "\"data\":\"05007c00001f\"")) << Log();
        r = Korvex({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice"});
        EXPECT_TRUE(Has(r.out, "SD")) << r.out;
    }
    r = Korvex({"config", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice", "257"});
    EXPECT_NE(r.status, 0);
    // The boot partition is set in the simulator this time, so the label BOOT1 has to come from
    // reading the Kiv, not from a value written above.
    Kivctl({"sd", "boot", "BOOT1", "1"});
    r = Korvex({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice"});
    EXPECT_TRUE(Has(r.out, "BOOT1")) << r.out;

    Kivctl({"sd", "card", "present=0"});
    r = Korvex({"getconfig", "-g", "cfgNorbalSD", "-o", "cfgNorbalSDSize"});
    // The same missing card ends norbalsd initialize with 2, but reading a setting with 232. The
    // count guards against printing the message twice.
    EXPECT_EQ(r.status, 232);
    EXPECT_EQ(Count(r.err, "ERROR: SD card not present."), 1u) << r.err;
}

TEST_F(SdTest, EmulationTypeThroughMiddleware) {
    Kivctl({"mw", "on"});
    Kivctl({"sd", "part", "2", "label=P2", "size=10", "emu=0"});
    Kivctl({"mw", "config", "cfgNorbalPartition", "cfgNorbalPartitionEmulationType", "CD-DVD", "2"});
    ClearLog();
    auto r = Korvex({"config", "-g", "cfgNorbalPartition", "-i", "2", "-o", "cfgNorbalPartitionEmulationType", "HDD"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The firmware judges the value first (its check), then stores it.
    EXPECT_TRUE(Has(Log(), "korvex config -c -g cfgNorbalPartition -i 2 -o cfgNorbalPartitionEmulationType HDD")) << Log();
    // Only -c tells the check from the store, and neither text contains the other, so each search
    // matches its own command.
    EXPECT_TRUE(Has(Log(), "korvex config -g cfgNorbalPartition -i 2 -o cfgNorbalPartitionEmulationType HDD")) << Log();
    r = Korvex({"config", "-g", "cfgNorbalPartition", "-i", "2", "-o", "cfgNorbalPartitionEmulationType", "Hdd"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "ERROR: The specified object value is not valid.")) << r.err;
}

}  // namespace

// The resets read the partitions' progress through the partition provider:
// a create in progress holds them back unless forced.
TEST_F(SdTest, APartitionBeingCreatedHoldsTheResetBack) {
    Kivctl({"sd", "part", "1", "size=100", "label=DRIVE1"});
    Kivctl({"sd", "progress", "1", "26", "50", "20"});
    testsupport::RunResult r = Korvex({"kivreset", "hard"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: A Norbal SD card partition operation is in progress.  Resetting the Pelta may corrupt "
                     "the Norbal SD card. Use -f flag to force kivreset.\n");
    // The partition is still at 50 percent, so -f alone makes the difference.
    r = Korvex({"kivreset", "hard", "-f"});
    EXPECT_EQ(r.status, 0) << r.err;
}
