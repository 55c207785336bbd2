// The controller interface table against the host library stand-in, through
// the small driver program: start-up and its refusals, channel discovery,
// the LAN parameters with the bytes they send, the time-out retry rule.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "driver_fixture.hpp"

namespace {

using KivIpmiE2E = DriverTest;

// Compared character for character, so the leading blank lines, the line breaks and the spelling
// all count.
constexpr const char* kNote =
    "\n\nIMPORTANT NOTE!\nThe KIV is unable to communicate with the BMC. This condition may\n"
    "occur because of (1) no BMC is present, (2) missing or disfunctional\n"
    "IPMI-related software components. Many KIV features depend on BMC\n"
    "connectivity in order to work properly, and you may see failures\nas a result.\n";

// ---- Start-up --------------------------------------------------------------------

TEST_F(KivIpmiE2E, WithoutTheLibraryInitRefusesPrintsTheNoteOnceAndLeavesTheTableEmpty) {
    // Pointing the loader at a directory that does not exist hides the library, whichever steps
    // follow.
    RunResult r = Driver({"slots"}, dir.file("no-such-dir"));
    // Comparing the complete output proves several things at once: the note comes once and before
    // the result, the table is empty, and the slots step did not run.
    EXPECT_EQ(r.out, std::string(kNote) + "init rc=3\nnonnull=0\n");
}

TEST_F(KivIpmiE2E, AMissingEntryPointIsNamedInTheTrace) {
    struct Case {
        const char* variant;
        const char* named;
        const char* notNamed;
    } cases[] = {
        {"no-CommandRetry", "HBRIDGECommandRetry", nullptr},
        {"no-SetChannelSecurityKeys-GetSDR", "HBRIDGESetChannelSecurityKeys", "HBRIDGEGetSDR"},
    };
    // The second variant lacks two entry points, yet one message is expected, for
    // HBRIDGESetChannelSecurityKeys. So loading must stop at the first missing symbol, and the
    // order in which symbols are looked up is part of what is tested.
    for (const Case& c : cases) {
        RunResult r = Driver({"-d"}, testsupport::LibDir() + "/variants/" + c.variant);
        EXPECT_NE(r.out.find("init rc=3\n"), std::string::npos) << c.variant;
        EXPECT_EQ(Count(r.out, "loadTulo: Failed to load symbol: "), 1u) << r.out;
        EXPECT_NE(r.out.find(std::string("loadTulo: Failed to load symbol: ") + c.named + "\n"), std::string::npos);
        if (c.notNamed) {
            EXPECT_EQ(r.out.find(std::string("Failed to load symbol: ") + c.notNamed), std::string::npos);
        }
        // With tracing on, the note must still appear exactly once.
        EXPECT_EQ(Count(r.out, "IMPORTANT NOTE!"), 1u);
        EXPECT_NE(r.out.find("nonnull=0"), std::string::npos);
    }
}

TEST_F(KivIpmiE2E, SlotLayoutAfterInitAndEmptyTableAfterUninit) {
    RunResult r = Driver({"slots"});
    EXPECT_NE(r.out.find("init rc=0\n"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("slots empty:([ 0-9]*)\n")));
    // The added space lets the last number match like the others. The spaces around a number
    // matter: a search for a bare 50 would find it inside 250, which is expected to be empty, and
    // the check of slots 49 to 69 would fail.
    std::string empty = m[1].str() + " ";
    for (const char* s : {" 151 ", " 250 ", " 256 ", " 266 ", " 267 "}) EXPECT_NE(empty.find(s), std::string::npos) << s;
    // The LAN family and the readiness check are filled.
    for (int slot = 49; slot <= 69; ++slot)
        EXPECT_EQ(empty.find(std::string(1, ' ').append(std::to_string(slot)).append(1, ' ')), std::string::npos) << slot;
    EXPECT_EQ(empty.find(" 150 "), std::string::npos);
    EXPECT_NE(r.out.find("slot 289 private\n"), std::string::npos);
    EXPECT_NE(r.out.find("slot 150 getKivStatus\n"), std::string::npos);
    EXPECT_NE(r.out.find("uninit rc=0 nonnull=0\n"), std::string::npos);
    // Start-up asked the Kiv once whether it is ready.
    auto reads = Log("HBRIDGEGetSensorReading");
    // The slots step sends no request, so this single reading can come from start-up alone.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(Arg(reads[0], "sensor"), "70");
    EXPECT_EQ(Arg(reads[0], "channel"), "00");
    EXPECT_EQ(Arg(reads[0], "slave"), "20");
}

TEST_F(KivIpmiE2E, AKivThatDoesNotAnswerTheReadinessCheckStillGivesAFilledTable) {
    // Added without a count, the fault hits one request. That is the reading made during start-up,
    // before any step.
    Kivctl({"fault", "add", "HBRIDGEGetSensorReading", "cc=cb"});
    // The slots step shows that the slot is filled despite the failed reading, and getKivStatus
    // makes the second reading.
    RunResult r = Driver({"slots", "getKivStatus"});
    EXPECT_NE(r.out.find("init rc=0\n"), std::string::npos);
    EXPECT_NE(r.out.find("slot 150 getKivStatus\n"), std::string::npos);
    // The fault was used up by start-up; the next check succeeds.
    EXPECT_NE(r.out.find("getKivStatus rc=0 state=0x0F type=1 specific=1 rssa=0x20"), std::string::npos) << r.out;
}

// One row for each pair of values expected: 0x81 sets type, 0x8f gives type 0 with specific 2, and
// 0x05 leaves both at 0.
TEST_F(KivIpmiE2E, ReadinessCheckKeepsTheControllerType) {
    struct Case {
        const char* type;
        const char* expect;
    } cases[] = {{"0x81", "type=1 specific=1"}, {"0x8f", "type=0 specific=2"}, {"0x05", "type=0 specific=0"}};
    for (const Case& c : cases) {
        Kivctl({"type", c.type});
        // A new process for each row, so a type remembered from the row before cannot satisfy the
        // check.
        RunResult r = Driver({"getKivStatus"});
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.type << r.out;
    }
}

// ---- Channel discovery ---------------------------------------------------------------

TEST_F(KivIpmiE2E, ChannelDiscoveryRunsOnceAndTheHighestChannelOfAMediumWins) {
    // Two steps with two lookups each, four in all, have to be served by one discovery.
    RunResult r = Driver({"chan", "chan"});
    EXPECT_NE(r.out.find("chan rc=0,0 lan=1 serial=2 loaded=1\n"), std::string::npos) << r.out;
    auto calls = Log("HBRIDGEGetChannelInfo");
    // Seven requests in total; a discovery per lookup would log 28.
    ASSERT_EQ(calls.size(), 7u);  // channels 1 to 7, once
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(Arg(calls[i], "channel"), std::string(1, '0').append(std::to_string(i + 1)));

    // Channel 3 now also reports LAN, and channel 2, which gave the serial number above, no longer
    // has an entry. The later of the two LAN channels, 1 and 3, is kept, while the missing serial
    // channel gives 0 with rc 0 and is not an error.
    Kivctl({"state", "set", "chan.3.info", "030401820000000000"});
    Kivctl({"state", "del", "chan.2.info"});
    r = Driver({"chan"});
    EXPECT_NE(r.out.find("chan rc=0,0 lan=3 serial=0 loaded=1\n"), std::string::npos) << r.out;
}

TEST_F(KivIpmiE2E, AChannelThatKeepsTimingOutFailsDiscoveryWhichStartsAgainNextTime) {
    // Four time-outs are exactly one full set of attempts on channel 4. They are used up by the
    // LAN lookup, so the serial lookup finds the channel working.
    Kivctl({"fault", "add", "HBRIDGEGetChannelInfo", "timeout", "4", "channel=04"});
    auto start = std::chrono::steady_clock::now();
    RunResult r = Driver({"-d", "chan"});
    auto took = std::chrono::steady_clock::now() - start;
    // The LAN lookup fails after four attempts on channel 4; the serial lookup
    // runs the whole discovery again and succeeds (238: the LAN number untouched).
    EXPECT_NE(r.out.find("chan rc=11,0 lan=238 serial=2 loaded=1\n"), std::string::npos) << r.out;
    // Four attempts taking at least four seconds means that the wait of about a second also
    // follows the last failed one.
    EXPECT_GE(took, std::chrono::seconds(4));
    // The count in the message is what remains after the failed attempt, so four attempts give 3,
    // 2, 1 and 0.
    for (int left = 3; left >= 0; --left)
        EXPECT_NE(r.out.find("IPMI Timeout occured. Retry count: " + std::to_string(left) + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nHBRIDGEGetChannelInfo IPMI Completion Code: 0x03 -- "
                         "Device specific (OEM) completion code\n\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\nKivIpmi::loadChanNumbers Return Code: 11 -- Command failed\n\n"), std::string::npos);
    std::vector<std::string> channels;
    for (const auto& l : Log("HBRIDGEGetChannelInfo")) channels.push_back(Arg(l, "channel"));
    // Channel 4 appears four times, and then the list begins again at 01, not at 04: a failed
    // discovery keeps no partial result. Channels 5 to 7 are not asked in the first round.
    std::vector<std::string> expect = {"01", "02", "03", "04", "04", "04", "04",
                                       "01", "02", "03", "04", "05", "06", "07"};
    EXPECT_EQ(channels, expect);
}

// ---- LAN parameters ------------------------------------------------------------------

TEST_F(KivIpmiE2E, AddressesRoundTripWithTheirParameterBytes) {
    RunResult r = Driver({"setNicIpAddr", "0a000105", "getNicIpAddr", "setNicSubnetMask", "ffff0000",
                          "getNicSubnetMask", "setNicGateway", "0a000001", "getNicGateway", "getNicMacAddr",
                          "setNicVlanPriority", "5", "getNicVlanPriority"});
    EXPECT_NE(r.out.find("getNicIpAddr rc=0 0a000105\n"), std::string::npos);
    EXPECT_NE(r.out.find("getNicSubnetMask rc=0 ffff0000\n"), std::string::npos);
    EXPECT_NE(r.out.find("getNicGateway rc=0 0a000001\n"), std::string::npos);
    EXPECT_NE(r.out.find("getNicMacAddr rc=0 024b49560001\n"), std::string::npos);
    EXPECT_NE(r.out.find("getNicVlanPriority rc=0 05\n"), std::string::npos);
    // The get steps in between use another entry point, so this list holds just the four writes,
    // in step order.
    auto sets = Log("HBRIDGESetLANConfigurationParameter");
    ASSERT_EQ(sets.size(), 4u);
    // Parameter numbers are logged in hex: 0c is 12 for the gateway and 15 is 21 for the VLAN
    // priority.
    std::vector<std::pair<std::string, std::string>> expect = {
        {"03", "0a000105"}, {"06", "ffff0000"}, {"0c", "0a000001"}, {"15", "05"}};
    for (size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(Arg(sets[i], "param"), expect[i].first);
        EXPECT_EQ(Arg(sets[i], "data"), expect[i].second);
        EXPECT_EQ(Arg(sets[i], "channel"), "01");
    }
    // A read asks for the data length plus the revision byte.
    for (const auto& g : Log("HBRIDGEGetLANConfigurationParameter")) {
        // The hardware address has six bytes, so 6 + 1 = 7; the IP address below has four, so 4 +
        // 1 = 5.
        if (Arg(g, "param") == "05") {
            EXPECT_EQ(Arg(g, "length"), "07");
        }
        if (Arg(g, "param") == "03") {
            EXPECT_EQ(Arg(g, "length"), "05");
        }
    }
}

TEST_F(KivIpmiE2E, VlanIdAndEnableAreReadModifyWriteOfParameter20) {
    // The two stored bytes are the ID, low byte first, with the enable flag as the top bit of the
    // second. Writing ID 100 (0x64) over 0580 gives 6480, with the flag kept; switching off gives
    // 0500, with the ID kept. State 2 leaves the flag off, so it does not count as on. In the last
    // row the whole upper half of the second byte, f, survives a new ID: 05f0 becomes 07f0.
    struct Case {
        const char* stored;
        std::vector<std::string> steps;
        std::string expectOut;
        // Null for the row that just reads, where there is no write to compare.
        const char* written;
    } cases[] = {
        {"0580", {"getNicVlanID", "getNicVlanState"}, "getNicVlanID rc=0 5\ngetNicVlanState rc=0 1\n", nullptr},
        {"0580", {"setNicVlanID", "100"}, "setNicVlanID rc=0\n", "6480"},
        {"0580", {"setNicVlanState", "0"}, "setNicVlanState rc=0\n", "0500"},
        {"0500", {"setNicVlanState", "1"}, "setNicVlanState rc=0\n", "0580"},
        {"0500", {"setNicVlanState", "2"}, "setNicVlanState rc=0\n", "0500"},
        {"05f0", {"setNicVlanID", "7"}, "setNicVlanID rc=0\n", "07f0"},
    };
    for (const Case& c : cases) {
        Kivctl({"state", "set", "lan.1.20.0", c.stored});
        // Data returns the first logged write, so without clearing, a later row would be compared
        // with the write of an earlier one.
        Kivctl({"log", "--clear"});
        RunResult r = Driver(c.steps);
        EXPECT_NE(r.out.find(c.expectOut), std::string::npos) << c.stored << "\n" << r.out;
        if (c.written) {
            EXPECT_EQ(Data("HBRIDGESetLANConfigurationParameter"), c.written) << c.stored;
        }
    }
}

TEST_F(KivIpmiE2E, AFailedReadOfAReadModifyWriteSendsNothing) {
    // The filter takes the parameter in hex, so 14 is parameter 20, the one that the state keys
    // above write in decimal. The fault hits the read that comes before the write.
    Kivctl({"fault", "add", "HBRIDGEGetLANConfigurationParameter", "cc=cc", "param=14"});
    RunResult r = Driver({"setNicVlanID", "100"});
    EXPECT_NE(r.out.find("setNicVlanID rc=11\n"), std::string::npos) << r.out;
    // Going on after the failed read would write a flag and upper bits that were not read from the
    // controller.
    EXPECT_TRUE(Log("HBRIDGESetLANConfigurationParameter").empty());
}

TEST_F(KivIpmiE2E, AddressSourceMapsToTheDhcpState) {
    RunResult r = Driver({"setNicUseDhcpState", "1", "setNicUseDhcpState", "0", "setNicUseDhcpState", "5"});
    // Writing maps 1 to source 02 and 0 to source 01. The 5 of the third step also gives 01, so
    // values other than 1 are not passed through to the controller.
    EXPECT_EQ(Data("HBRIDGESetLANConfigurationParameter", 0), "02");
    EXPECT_EQ(Data("HBRIDGESetLANConfigurationParameter", 1), "01");
    EXPECT_EQ(Data("HBRIDGESetLANConfigurationParameter", 2), "01");
    // Reading is stricter than writing: 02 is on, 01 is off, and sources 00 and 03 give rc 12. The
    // line feed right after the 12 checks that no value is printed with it.
    struct Case {
        const char* source;
        const char* out;
    } cases[] = {{"02", "getNicUseDhcpState rc=0 1\n"}, {"01", "getNicUseDhcpState rc=0 0\n"},
                 {"00", "getNicUseDhcpState rc=12\n"}, {"03", "getNicUseDhcpState rc=12\n"}};
    for (const Case& c : cases) {
        Kivctl({"state", "set", "lan.1.4.0", c.source});
        r = Driver({"getNicUseDhcpState"});
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.source << r.out;
    }
}

TEST_F(KivIpmiE2E, AlertDestinationKeepsTheOtherFieldsAndChecksTheDestination) {
    // Destination number 02, two bytes 0000, the IP address 0a000001, then the hardware address
    // 001122334455. The set step may replace just bytes 3 to 6, so the expected write differs from
    // this record in c0a80005 alone.
    Kivctl({"state", "set", "lan.1.19.2", "0200000a000001001122334455"});
    RunResult r = Driver({"setPetAlertDest", "2", "c0a80005", "getPetAlertDest", "2", "getPetAlertDest", "0",
                          "getPetAlertDest", "5", "setPetAlertDest", "0", "01020304", "setPetAlertDest", "5",
                          "01020304", "getPetAlertDest", "4"});
    EXPECT_EQ(Data("HBRIDGESetLANConfigurationParameter"), "020000c0a80005001122334455");
    EXPECT_NE(r.out.find("getPetAlertDest rc=0 c0a80005\n"), std::string::npos) << r.out;
    // Two refusals each for reading and writing, for destinations 0 and 5, which lie on either
    // side of the valid 1 to 4.
    EXPECT_EQ(Count(r.out, "getPetAlertDest rc=4\n"), 2u);
    EXPECT_EQ(Count(r.out, "setPetAlertDest rc=4\n"), 2u);
    EXPECT_NE(r.out.find("getPetAlertDest rc=0 00000000\n"), std::string::npos);
    // Destinations 0 and 5 send nothing: one set, reads of 2 (twice) and 4.
    EXPECT_EQ(Log("HBRIDGESetLANConfigurationParameter").size(), 1u);
    std::vector<std::string> sets;
    for (const auto& l : Log("HBRIDGEGetLANConfigurationParameter")) sets.push_back(Arg(l, "set"));
    // The first 02 is the read that setPetAlertDest makes to keep the other fields, the second is
    // the get step itself.
    EXPECT_EQ(sets, (std::vector<std::string>{"02", "02", "04"}));
}

TEST_F(KivIpmiE2E, CommunityIsAnEighteenByteZeroPaddedField) {
    // Three lengths around the limit: 6 characters need padding, 18 fill the field exactly, and 19
    // are one too many.
    RunResult r = Driver({"setLanPetCommunityName", "public", "getLanPetCommunityName", "setLanPetCommunityName",
                          "abcdefghijklmnopqr", "getLanPetCommunityName", "setLanPetCommunityName",
                          "abcdefghijklmnopqrs"});
    // Six bytes of text and twelve zeros make the 18 bytes sent.
    EXPECT_EQ(Data("HBRIDGESetLANConfigurationParameter", 0), "7075626c6963000000000000000000000000");
    EXPECT_NE(r.out.find("getLanPetCommunityName rc=0 7075626c696300000000000000000000000000\n"), std::string::npos);
    // The full 18 characters leave no room for a zero in the field itself; the 00 at the end is
    // the 19th byte, added as terminator in the caller's buffer.
    EXPECT_NE(r.out.find("getLanPetCommunityName rc=0 6162636465666768696a6b6c6d6e6f70717200\n"),
              std::string::npos);
    // Nineteen characters do not fit: refused, nothing sent.
    EXPECT_NE(r.out.find("setLanPetCommunityName rc=4\n"), std::string::npos);
    EXPECT_EQ(Log("HBRIDGESetLANConfigurationParameter").size(), 2u);
}

TEST_F(KivIpmiE2E, ChannelKeysTravelWithoutAppearingInTraceOrLog) {
    // The bytes are all different, so a fragment found in the output can come from this key alone.
    const std::string key = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4";
    RunResult r = Driver({"-d", "setChanSecurityKey", "1", key, "getChanSecurityKey", "1", "getChanSecurityKey", "0"});
    EXPECT_NE(r.out.find("setChanSecurityKey rc=0\n"), std::string::npos);
    EXPECT_NE(r.out.find("getChanSecurityKey rc=0 " + key + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("getChanSecurityKey rc=0 0000000000000000000000000000000000000000\n"), std::string::npos);
    // Only the driver's own result line shows the key; no trace line or dump.
    EXPECT_EQ(Count(r.out, key), 1u);
    // The start and a middle part of the key in the spacings a hex dump might use, since the
    // search for the unbroken string would miss those.
    for (const char* dumped : {"A1 A2 A3", "a1 a2 a3", "A1-A2", "B0 B1"}) EXPECT_EQ(r.out.find(dumped), std::string::npos);
    std::string log = testsupport::ReadFile(dir.file("requests.log"));
    EXPECT_EQ(log.find("a1a2a3"), std::string::npos);
    auto calls = Log("HBRIDGESetChannelSecurityKeys");
    // One write and two reads, all through the same entry point and told apart by the operation
    // byte: 01 for the write, 00 for a read.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(Arg(calls[0], "operation"), "01");
    // Lengths are in hex: 14 is the 20 bytes of the key, and the read further down asks for 15,
    // which is 21, one byte more than the key.
    EXPECT_EQ(Arg(calls[0], "length"), "14");
    EXPECT_EQ(Arg(calls[0], "key"), "***");
    EXPECT_EQ(Arg(calls[1], "operation"), "00");
    EXPECT_EQ(Arg(calls[1], "length"), "15");
    EXPECT_EQ(Arg(calls[1], "keyid"), "01");
}

TEST_F(KivIpmiE2E, AFailedKeyRequestGivesCommandFailed) {
    Kivctl({"fault", "add", "HBRIDGESetChannelSecurityKeys", "cc=80"});
    RunResult r = Driver({"getChanSecurityKey", "1"});
    EXPECT_NE(r.out.find("getChanSecurityKey rc=11\n"), std::string::npos) << r.out;
}

// ---- Time-out retry rule -------------------------------------------------------------

TEST_F(KivIpmiE2E, TimeOutsAreRetriedASecondApartUpToFourAttempts) {
    // Two kinds of failure in a row, the time-out fault and the status 10c3, each used once. Both
    // have to count as a time-out for the third attempt to be reached.
    Kivctl({"fault", "add", "HBRIDGEGetLANConfigurationParameter", "timeout", "1", "param=03"});
    Kivctl({"fault", "add", "HBRIDGEGetLANConfigurationParameter", "status=10c3", "1", "param=03"});
    auto start = std::chrono::steady_clock::now();
    RunResult r = Driver({"-d", "getNicIpAddr"});
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(r.out.find("getNicIpAddr rc=0 c0a80078\n"), std::string::npos) << r.out;
    // Two failed attempts and the good one. The retry message therefore appears twice, with 3 and
    // then 2 attempts left, and two waits make up the two seconds checked at the end.
    EXPECT_EQ(Log("HBRIDGEGetLANConfigurationParameter").size(), 3u);
    EXPECT_EQ(Count(r.out, "IPMI Timeout occured. Retry count: "), 2u);
    EXPECT_NE(r.out.find(": \nIPMI Timeout occured. Retry count: 3\n\n"), std::string::npos);
    EXPECT_NE(r.out.find(": \nIPMI Timeout occured. Retry count: 2\n\n"), std::string::npos);
    EXPECT_EQ(Count(r.out, "\nHBRIDGEGetLANConfigurationParameter:\n"), 3u);  // traced before each attempt
    EXPECT_GE(took, std::chrono::seconds(2));
}

TEST_F(KivIpmiE2E, AnyOtherStatusEndsTheAttemptsAtOnce) {
    Kivctl({"fault", "add", "HBRIDGESetLANConfigurationParameter", "cc=cc"});
    auto start = std::chrono::steady_clock::now();
    RunResult r = Driver({"-d", "setNicIpAddr", "0a000105"});
    // Shorter than a single retry wait of one second, so a pause before giving up would be
    // noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_NE(r.out.find("setNicIpAddr rc=11\n"), std::string::npos);
    // The trace keeps the detailed status, with the completion code cc in its low byte, while the
    // caller sees just the general rc 11.
    EXPECT_NE(r.out.find("\nHBRIDGESetLANConfigurationParameter Return Status: 0x10CC\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nKivIpmi::setNicIpAddr Return Code: 11 -- Command failed\n\n"), std::string::npos);
    // One logged request shows that there was no second attempt.
    EXPECT_EQ(Log("HBRIDGESetLANConfigurationParameter").size(), 1u);
}

}  // namespace
