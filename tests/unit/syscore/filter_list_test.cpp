// The filter-list functions over operations lent to them (reading through a
// fake controller interface table), and the partition names the Kiv does
// not keep.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kivext.h"
#include "kivipmi.h"
#include "norbalsd.h"
#include "pef.h"

namespace {

// Exercises the filter-list calls and the partition-name calls against in-memory fakes. The
// fixture lends count, read and write functions to CPDCAttach; reads travel through the
// getPefTblEntry slot of a fake table into TableEntry, while the count and the writes go straight
// to the shared Fake g. Tests steer g to make one step fail, then check the status, the recorded
// writes and the number of table reads. g is reset before each FilterList test, and the operations
// must be attached before a list or set call can succeed.
struct Fake {
    std::map<uint8_t, std::vector<uint8_t>> entries;   // what the Kiv's table holds
    uint32_t filters = 0;
    uint32_t countStatus = 0;
    uint8_t failFilter = 0;                            // its read fails
    uint32_t writeStatus = 0;
    std::vector<std::string> writes;                   // "filter:byte2,byte3"
    int tableReads = 0;
};
Fake g;

uint32_t TableEntry(KivIpmi*, uint8_t filter, uint8_t* entry)
{
    ++g.tableReads;
    // A failFilter of 0 makes no read fail, because the tests number their filters from 1. The
    // presence check has to come before the operator[] below, which would insert an empty vector
    // for an unknown filter.
    if (filter == g.failFilter || !g.entries.count(filter)) return KIVIPMI_COMMAND_FAILED;
    std::memcpy(entry, g.entries[filter].data(), PEF_ENTRY_SIZE);
    return 0;
}

// The operations a caller lends: the count, the read through the interface
// table, the write into the fake.
uint32_t LentCount(uint32_t* count)
{
    *count = g.filters;
    return g.countStatus;
}
uint32_t LentRead(uint8_t filter, uint8_t* entry)
{
    // The slot holds a generic function pointer, so it is cast back to the exact signature of
    // TableEntry before the call; calling through any other type would be undefined.
    auto read = reinterpret_cast<uint32_t (*)(KivIpmi*, uint8_t, uint8_t*)>(
        g_pKivIpmi->slot[KIVIPMI_SLOT_getPefTblEntry].op);
    return read(g_pKivIpmi, filter, entry);
}
uint32_t LentWrite(uint8_t filter, const uint8_t* entry)
{
    // Recorded before the status is looked at, so a write that is made to fail still counts as
    // sent. The bytes are logged in decimal: 0x22 appears as 34.
    g.writes.push_back(std::to_string(filter) + ":" + std::to_string(entry[1]) + "," + std::to_string(entry[2]));
    // Only an accepted write changes the table, so later comparisons see what the controller would
    // hold.
    if (g.writeStatus == 0) g.entries[filter].assign(entry, entry + PEF_ENTRY_SIZE);
    return g.writeStatus;
}
uint32_t LentOther(uint8_t) { return 0; }

// An entry: severity (byte 4), sensor type (7), sensor number (8), trigger (9).
std::vector<uint8_t> Entry(uint8_t severity, uint8_t type, uint8_t trigger)
{
    std::vector<uint8_t> e(PEF_ENTRY_SIZE, 0);
    e[0] = 0x80;
    e[1] = 0x01;
    e[2] = 0x11;
    // Indexes here start at 0 while the byte numbers above start at 1: byte 4 is e[3], byte 7 is
    // e[6].
    e[3] = severity;
    e[6] = type;
    e[7] = 0xFF;
    e[8] = trigger;
    return e;
}

class FilterList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // g outlives each test, so leftover failures or recorded writes would leak into the next
        // one.
        g = Fake{};
        std::memset(&table, 0, sizeof table);
        table.slot[KIVIPMI_SLOT_getPefTblEntry].op = reinterpret_cast<KivIpmiSlotFn>(&TableEntry);
        g_pKivIpmi = &table;
        ASSERT_EQ(CPDCAttach(LentCount, LentRead, LentWrite, LentOther), 0u);
        // Shown, hidden (severity 0x04), shown (0x02 with trigger 0xF0 and
        // type 0x15), hidden (bit 7 of the trigger, type 2).
        g.entries[1] = Entry(0x10, 0x01, 0x01);
        g.entries[2] = Entry(0x04, 0x01, 0x01);
        g.entries[3] = Entry(0x02, 0x15, 0xF0);
        g.entries[4] = Entry(0x10, 0x02, 0xFF);
        g.filters = 4;
    }
    void TearDown() override
    {
        // Also runs after tests that have detached themselves, so a second detach must answer 0 as
        // well.
        EXPECT_EQ(CPDCDetach(), 0u);
        g_pKivIpmi = nullptr;
    }
    // The filter numbers of a list, checked against its count and entries.
    static std::vector<int> Filters(const std::vector<uint8_t>& list)
    {
        uint32_t count = 0;
        EXPECT_GE(list.size(), sizeof count);
        std::memcpy(&count, list.data(), sizeof count);
        // The list is a 32-bit count followed by exactly that many fixed-size rows, with nothing
        // after them.
        EXPECT_EQ(list.size(), sizeof count + count * PEF_LIST_ENTRY_SIZE);
        std::vector<int> out;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* row = list.data() + sizeof count + i * PEF_LIST_ENTRY_SIZE;
            // A row is the filter number in one byte and then the entry unchanged, so everything
            // after the first byte must equal the fake's entry.
            EXPECT_EQ(std::vector<uint8_t>(row + 1, row + PEF_LIST_ENTRY_SIZE), g.entries[row[0]]);
            out.push_back(row[0]);
        }
        return out;
    }

    KivIpmi table{};
};

TEST_F(FilterList, DisplayedFiltersOrEveryFilter)
{
    std::vector<uint8_t> list;
    ASSERT_EQ(CPDCGetPEFListTobeDisplayed(&list), SYSCORE_OK);
    EXPECT_EQ(Filters(list), (std::vector<int>{1, 3}));
    ASSERT_EQ(CPDCGetPEFListTobeDisplayedOption(1, &list), SYSCORE_OK);
    EXPECT_EQ(Filters(list), (std::vector<int>{1, 2, 3, 4}));
    // Four reads per listing: the displayed list also has to read the hidden filters before it can
    // leave them out.
    EXPECT_EQ(g.tableReads, 8);
    g.filters = 0;
    ASSERT_EQ(CPDCGetPEFListTobeDisplayedOption(1, &list), SYSCORE_OK);
    EXPECT_TRUE(Filters(list).empty());
}

TEST_F(FilterList, ListFailuresLeaveTheCallersListAlone)
{
    // Two bytes that no valid list could consist of; they must survive all the failures below.
    std::vector<uint8_t> list{7, 7};
    EXPECT_EQ(CPDCGetPEFListTobeDisplayedOption(2, &list), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(CPDCGetPEFListTobeDisplayedOption(0, nullptr), SYSCORE_BAD_ARGUMENT);
    // Filters 1 and 2 are read before this one fails, so a list filled in place would show up in
    // the final comparison.
    g.failFilter = 3;
    EXPECT_EQ(CPDCGetPEFListTobeDisplayed(&list), SYSCORE_PEF_UNREADABLE);
    g.failFilter = 0;
    g.countStatus = 1;
    EXPECT_EQ(CPDCGetPEFListTobeDisplayed(&list), SYSCORE_FAILED);
    g.countStatus = 0;
    // A count no byte can number is refused before anything is read.
    g.filters = 256;
    // Drops the reads of the earlier steps, so that zero below speaks for the refused count alone.
    g.tableReads = 0;
    EXPECT_EQ(CPDCGetPEFListTobeDisplayedOption(1, &list), SYSCORE_UNEXPECTED);
    EXPECT_EQ(g.tableReads, 0);
    EXPECT_EQ(list, (std::vector<uint8_t>{7, 7}));
    CPDCDetach();
    EXPECT_EQ(CPDCGetPEFListTobeDisplayed(&list), SYSCORE_BAD_ARGUMENT);
}

TEST_F(FilterList, SetConfigReplacesTheTwoActionBytes)
{
    const std::vector<uint8_t> before = g.entries[4];
    ASSERT_EQ(CPDCSetPEFConfig(4, 0x03, 0x22), SYSCORE_OK);
    EXPECT_EQ(g.writes, (std::vector<std::string>{"4:3,34"}));
    std::vector<uint8_t> expected = before;
    expected[1] = 0x03;
    expected[2] = 0x22;
    EXPECT_EQ(g.entries[4], expected);

    g.writes.clear();
    g.failFilter = 2;
    EXPECT_EQ(CPDCSetPEFConfig(2, 1, 1), SYSCORE_PEF_UNREADABLE);
    EXPECT_TRUE(g.writes.empty()) << "nothing written from an entry not read";
    // Filter 1 can still be read, since failFilter is 2, so the failure comes from the write
    // alone.
    g.writeStatus = 1;
    EXPECT_EQ(CPDCSetPEFConfig(1, 1, 1), SYSCORE_FAILED);
    EXPECT_EQ(g.writes.size(), 1u) << "a write that failed is not sent again";
    CPDCDetach();
    EXPECT_EQ(CPDCSetPEFConfig(1, 1, 1), SYSCORE_BAD_ARGUMENT);
}

TEST(PartitionNames, NoneIsKept)
{
    // Preloaded so that a cleared buffer can be told from one left untouched.
    char name[8] = "keep";
    EXPECT_EQ(NorbalPartitionGetName(1, name, sizeof name), SYSCORE_OK);
    EXPECT_STREQ(name, "");
    std::strcpy(name, "keep");
    // The values just outside the accepted range, whose ends 1 and 16 are used in the other calls.
    for (uint8_t index : {0, 17}) {
        EXPECT_EQ(NorbalPartitionGetName(index, name, sizeof name), SYSCORE_BAD_ARGUMENT);
        EXPECT_STREQ(name, "keep");
        EXPECT_EQ(NorbalPartitionSetName(index, "x"), SYSCORE_BAD_ARGUMENT);
    }
    EXPECT_EQ(NorbalPartitionGetName(16, nullptr, 8), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(NorbalPartitionGetName(16, name, 0), SYSCORE_BAD_ARGUMENT);
    const char value[] = "label";
    EXPECT_EQ(NorbalPartitionSetName(16, value), SYSCORE_OK);
    EXPECT_STREQ(value, "label");
    EXPECT_EQ(NorbalPartitionSetName(16, nullptr), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(setNorbalPartitionName(), SYSCORE_OK);
    EXPECT_EQ(NorbalPartitionGetName(16, name, sizeof name), SYSCORE_OK);
    EXPECT_STREQ(name, "") << "a name set is not read back";
}

}  // namespace
