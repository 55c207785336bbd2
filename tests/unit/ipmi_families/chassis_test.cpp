// Watchdog, chassis and device identity through slots 4, 5, 15 and 16.
#include <chrono>
#include <cstring>
#include <string>

#include "family_fixture.h"

namespace families {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ChassisTest : public FamilyTest {};

// Picks the named operation from the test's table. The table is then passed again as the first
// argument of the call, as in OP(getBmcInfo)(T(), id).
#define OP(name) KIVIPMI_OP(T(), name)

TEST_F(ChassisTest, RepliesAreCopiedWhole)
{
    Seed("bmc.watchdog", "0401000058022c01");
    Seed("chassis.status", "21104008");
    uint8_t id[15], dog[8], chassis[4];
    EXPECT_EQ(OP(getBmcInfo)(T(), id), 0u);
    EXPECT_EQ(OP(getWatchdogTimer)(T(), dog), 0u);
    EXPECT_EQ(OP(getChassisStatus)(T(), chassis), 0u);
    EXPECT_EQ(HexOf(id, sizeof id), "20010115029f112200000100000000");   // firmware 1.15, IPMI 2.0
    EXPECT_EQ(HexOf(dog, sizeof dog), "0401000058022c01");
    // The counts are sent low byte first: 58 02 is 0x0258, or 600, which is 60 seconds, and 2c 01
    // is 0x012c, or 300. The shift binds tighter than the OR, so no brackets are needed.
    EXPECT_EQ(dog[4] | dog[5] << 8, 600);   // initial countdown, 100 ms units
    EXPECT_EQ(dog[6] | dog[7] << 8, 300);
    EXPECT_EQ(HexOf(chassis, sizeof chassis), "21104008");
    auto ids = Calls("HBRIDGEGetDeviceID");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0]["slave"], "20");
    EXPECT_EQ(ids[0]["channel"], "00");
}

TEST_F(ChassisTest, DeviceIdAsksTheSlaveAddressBeforeEveryAttempt)
{
    Seed("bmc.slave", "24");
    // The first device ID request times out and the second succeeds, so the log must show the
    // address lookup twice, once ahead of each attempt. Other requests are filtered out before the
    // order is compared.
    Fault("HBRIDGEGetDeviceID", "timeout");
    uint8_t id[15];
    EXPECT_EQ(OP(getBmcInfo)(T(), id), 0u);
    auto calls = Calls();
    std::vector<std::string> ops;
    for (const Call& c : calls) {
        if (c.op == "HBRIDGEGetBMCSlaveAddress" || c.op == "HBRIDGEGetDeviceID") ops.push_back(c.op);
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"HBRIDGEGetBMCSlaveAddress", "HBRIDGEGetDeviceID",
                                             "HBRIDGEGetBMCSlaveAddress", "HBRIDGEGetDeviceID"}));
    EXPECT_EQ(Calls("HBRIDGEGetDeviceID")[1]["slave"], "24");
}

TEST_F(ChassisTest, ChassisControlSendsTheControlField)
{
    // 0x102 goes out as 02, so the bit above the low byte is not sent.
    EXPECT_EQ(OP(executeChassisCtrl)(T(), 0x102), 0u);
    EXPECT_EQ(Calls("HBRIDGEChassisControl")[0]["control"], "02");
    EXPECT_EQ(Stored("chassis.control"), "02");

    // A control value of 6 is sent but refused. The library's status appears in the trace, while
    // the caller gets only the general code 11.
    std::string trace = Trace([&] { EXPECT_EQ(OP(executeChassisCtrl)(T(), 6), 11u); });
    EXPECT_NE(trace.find("\nHBRIDGEChassisControl Return Status: 0x10CC\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::executeChassisCtrl Return Code: 11 -- Command failed\n\n"), std::string::npos);
}

TEST_F(ChassisTest, AStatusThatKeepsTimingOutFailsAfterFourAttempts)
{
    // Exactly four faults are queued, so a fifth attempt would succeed and the call would return 0
    // instead of 11.
    Fault("HBRIDGEGetChassisStatus", "timeout", 4);
    uint8_t chassis[4];
    std::memset(chassis, 0xEE, sizeof chassis);
    auto start = std::chrono::steady_clock::now();
    std::string trace = Trace([&] { EXPECT_EQ(OP(getChassisStatus)(T(), chassis), 11u); });
    // Four timed-out attempts must take at least four seconds, so the retries are paced and this
    // test is slow by design. The steady clock keeps changes of the system time out of the
    // measurement.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(Calls("HBRIDGEGetChassisStatus").size(), 4u);
    // The count is traced after every timeout, the last one included, so it runs 3, 2, 1, 0.
    for (int left = 3; left >= 0; --left) {
        EXPECT_NE(trace.find("]: IPMI Timeout occured. Retry count: " + std::to_string(left) + "\n\n"),
                  std::string::npos);
    }
    EXPECT_EQ(Count(trace, "\nHBRIDGEGetChassisStatus:\n"), 4u);
    EXPECT_NE(trace.find("\nHBRIDGEGetChassisStatus IPMI Completion Code: 0x03 -- "
                         "Device specific (OEM) completion code\n\n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::getChassisStatus Return Code: 11 -- Command failed\n\n"), std::string::npos);
    EXPECT_EQ(HexOf(chassis, sizeof chassis), "eeeeeeee");   // untouched
}

TEST_F(ChassisTest, NullOutputsSendNothing)
{
    EXPECT_EQ(OP(getBmcInfo)(T(), nullptr), 4u);
    EXPECT_EQ(OP(getWatchdogTimer)(T(), nullptr), 4u);
    EXPECT_EQ(OP(getChassisStatus)(T(), nullptr), 4u);
    // A null table gives the same code 4 as a null output. SetUp empties the log, so a single
    // request from any of these calls would show up below.
    EXPECT_EQ(OP(executeChassisCtrl)(nullptr, 1), 4u);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace families
