// PEF event filters, alert policies and Alert Immediate through slots 23 to
// 29 and 48.
#include <string>
#include <vector>

#include "family_fixture.h"

namespace families {
namespace {

// Checks the table entry operations, which read an entry, change one field and write the whole
// entry back, and the request that sends an alert at once. Entries are seeded with distinct bytes,
// so a byte that was lost or moved shows in the logged write. The operations depend on finding the
// LAN channel first: when that fails, or the read does, nothing is written.
class PefTest : public FamilyTest {
protected:
    std::vector<std::string> Written(const char* param) const
    {
        // The qualified name is required: the one-argument Written of this class hides the
        // inherited one, so a plain call with two arguments would not compile.
        return FamilyTest::Written("HBRIDGESetPEFConfiguration", param);
    }
};

#define OP(name) KIVIPMI_OP(T(), name)

// Filter 5: enabled, alert action, policy 1, then distinct bytes.
const std::string kFilter5Tail = "01a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1";
// Gives 21 bytes in hex: number 05, 80 for enabled, the action, and the 18 bytes of the tail. The
// action must be two hex digits, or the bytes after it shift.
std::string Filter5(const char* action) { return std::string("0580") + action + kFilter5Tail; }

TEST_F(PefTest, FilterAlertBitIsReadModifyWriteOfTheEntry)
{
    // The setter compares the wanted state with bit 0 of the action and skips the write when they
    // are equal. State 2 equals neither 0 nor 1, so it is always written, with the bit clear. 46
    // with state 1 becomes 47, which shows that the other action bits survive.
    struct Case {
        const char* action;
        uint32_t state;
        std::vector<std::string> writes;
    } cases[] = {
        {"01", 1, {}},                 // already so: nothing sent
        {"01", 0, {Filter5("00")}},
        {"02", 2, {Filter5("02")}},    // only 1 sets; the entry is written unchanged
        {"46", 1, {Filter5("47")}},
        {"00", 0, {}},
    };
    for (const Case& c : cases) {
        Seed("pef.6.5", Filter5(c.action));
        ClearLog();
        EXPECT_EQ(OP(setPefTblEntryState)(T(), 5, c.state), 0u) << c.action;
        EXPECT_EQ(Written("06"), c.writes) << c.action << " " << c.state;
        auto reads = Calls("HBRIDGEGetPEFConfiguration");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0]["param"], "06");
        EXPECT_EQ(reads[0]["set"], "05");
        EXPECT_EQ(reads[0]["block"], "00");
        // The reply is one byte longer than the entry: 16 (22 bytes) is read and 15 (21 bytes) is
        // written.
        EXPECT_EQ(reads[0]["length"], "16");
        for (const Call& w : Calls("HBRIDGESetPEFConfiguration")) EXPECT_EQ(w["length"], "15");
    }
}

TEST_F(PefTest, FilterActionIsReplacedWhole)
{
    Seed("pef.6.5", Filter5("01"));
    // Unlike the state setter, this one writes even if nothing changes: 86 without bit 7 is 06
    // again, and both writes are expected.
    EXPECT_EQ(OP(setPefTblEntryAction)(T(), 5, 0x06), 0u);
    EXPECT_EQ(OP(setPefTblEntryAction)(T(), 5, 0x86), 0u);   // bit 7 is reserved
    EXPECT_EQ(Written("06"), (std::vector<std::string>{Filter5("06"), Filter5("06")}));

    // With 81 stored, the action getter drops the reserved bit and returns 01, and the state
    // getter returns bit 0.
    Seed("pef.6.5", Filter5("81"));
    uint32_t action = 0, state = 0;
    EXPECT_EQ(OP(getPefTblEntryAction)(T(), 5, &action), 0u);
    EXPECT_EQ(OP(getPefTblEntryState)(T(), 5, &state), 0u);
    EXPECT_EQ(action, 0x01u);
    EXPECT_EQ(state, 1u);
}

TEST_F(PefTest, WholeFilterWithoutItsNumber)
{
    Seed("pef.6.5", Filter5("01"));
    // The caller's buffer needs 20 bytes, the entry less its number. Index 2 is therefore the
    // first byte of the tail and index 19 the last.
    uint8_t entry[20] = {};
    EXPECT_EQ(OP(getPefTblEntry)(T(), 5, entry), 0u);
    EXPECT_EQ(entry[0], 0x80);
    EXPECT_EQ(entry[1], 0x01);
    EXPECT_EQ(entry[2], 0x01);
    EXPECT_EQ(entry[3], 0xA1);
    EXPECT_EQ(entry[19], 0xB1);
}

TEST_F(PefTest, FilterNumberIsMaskedToTheSetSelector)
{
    Seed("pef.6.5", Filter5("00"));
    // 85 without bit 7 is 05, so the request reaches the entry seeded above.
    EXPECT_EQ(OP(setPefTblEntryAction)(T(), 0x85, 0x01), 0u);
    EXPECT_EQ(Calls("HBRIDGEGetPEFConfiguration")[0]["set"], "05");
    EXPECT_EQ(Written("06"), (std::vector<std::string>{Filter5("01")}));
}

TEST_F(PefTest, AlertPolicyEnableBit)
{
    // The enable flag is bit 3 of the second byte: 18 becomes 10 when cleared, and the policy
    // number in the upper half stays. State 2 clears it as 0 does, since only 1 sets it.
    Seed("pef.9.3", "03181200");
    uint32_t state = 7;
    EXPECT_EQ(OP(getPefAlertPolicyTblEntryState)(T(), 3, &state), 0u);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(OP(setPefAlertPolicyTblEntryState)(T(), 3, 0), 0u);
    EXPECT_EQ(OP(setPefAlertPolicyTblEntryState)(T(), 3, 2), 0u);
    EXPECT_EQ(OP(setPefAlertPolicyTblEntryState)(T(), 3, 1), 0u);
    EXPECT_EQ(Written("09"), (std::vector<std::string>{"03101200", "03101200", "03181200"}));
    for (const Call& c : Calls("HBRIDGEGetPEFConfiguration")) {
        EXPECT_EQ(c["param"], "09");
        // One byte more than the 4 of the entry, as with the filters.
        EXPECT_EQ(c["length"], "05");
    }
    EXPECT_EQ(OP(getPefAlertPolicyTblEntryState)(T(), 3, &state), 0u);
    EXPECT_EQ(state, 1u);
}

TEST_F(PefTest, FailuresSendNoWrite)
{
    Fault("HBRIDGEGetPEFConfiguration", "cc=cc");
    EXPECT_EQ(OP(setPefTblEntryAction)(T(), 5, 1), 11u);
    EXPECT_TRUE(Written("06").empty());

    // Here the read succeeds and the write is refused, so the trace must hold the status of the
    // write, and the stored entry must keep its enable bit.
    Fault("HBRIDGESetPEFConfiguration", "cc=d5");
    std::string trace = Trace([&] { EXPECT_EQ(OP(setPefAlertPolicyTblEntryState)(T(), 2, 0), 11u); });
    EXPECT_NE(trace.find("\nHBRIDGESetPEFConfiguration Return Status: 0x10D5\n\n"), std::string::npos);
    EXPECT_NE(trace.find("IPMI_PEF_ALERT_POLICY_TABLE:\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::setPefAlertPolicyTblEntryState Return Code: 11 -- Command failed\n\n"),
              std::string::npos);
    EXPECT_EQ(Stored("pef.9.2"), "02181100");   // as the Kiv had it

    EXPECT_EQ(OP(getPefTblEntry)(T(), 5, nullptr), 4u);
    EXPECT_EQ(OP(getPefTblEntryAction)(T(), 5, nullptr), 4u);
    EXPECT_EQ(OP(getPefTblEntryState)(T(), 5, nullptr), 4u);
    EXPECT_EQ(OP(getPefAlertPolicyTblEntryState)(T(), 5, nullptr), 4u);
}

TEST_F(PefTest, AChannelDiscoveryFailureSendsNoPefRequest)
{
    // A count of 8 keeps the rule alive over the four operations below, each of which has to fail
    // with 11 before it sends its own request.
    Fault("HBRIDGEGetChannelInfo", "cc=c0", 8);
    uint32_t state = 0;
    uint8_t entry[20];
    EXPECT_EQ(OP(getPefTblEntryState)(T(), 5, &state), 11u);
    EXPECT_EQ(OP(getPefTblEntry)(T(), 5, entry), 11u);
    EXPECT_EQ(OP(setPefAlertPolicyTblEntryState)(T(), 1, 1), 11u);
    EXPECT_EQ(OP(initiatePetAlertImmed)(T(), 1, 0), 11u);
    EXPECT_TRUE(Calls("HBRIDGEGetPEFConfiguration").empty());
    EXPECT_TRUE(Calls("HBRIDGESetPEFConfiguration").empty());
    EXPECT_TRUE(Calls("HBRIDGEAlertImmediate").empty());
}

TEST_F(PefTest, AlertImmediate)
{
    EXPECT_EQ(OP(initiatePetAlertImmed)(T(), 2, 0), 0u);
    // The destination keeps 4 bits (13 becomes 3) and the string selector 7 bits (85 becomes 05).
    EXPECT_EQ(OP(initiatePetAlertImmed)(T(), 0x13, 0x85), 0u);   // masked to their fields
    auto calls = Calls("HBRIDGEAlertImmediate");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["channel"], "01");
    EXPECT_EQ(calls[0]["destination"], "02");
    EXPECT_EQ(calls[0]["string"], "00");
    EXPECT_EQ(calls[1]["destination"], "03");
    EXPECT_EQ(calls[1]["string"], "05");
    // The stored counter has its low byte first, so this is 2: both requests reached the model.
    EXPECT_EQ(Stored("alert.count"), "02000000");

    Fault("HBRIDGEAlertImmediate", "cc=cc");
    std::string trace = Trace([&] { EXPECT_EQ(OP(initiatePetAlertImmed)(T(), 2, 0), 11u); });
    EXPECT_NE(trace.find("]: TULO Return Status: 0x10CC\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::initiatePetAlertImmed Return Code: 11 -- Command failed\n\n"),
              std::string::npos);
}

}  // namespace
}  // namespace families
