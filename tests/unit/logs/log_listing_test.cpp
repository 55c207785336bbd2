// What a log listing shows of the Kiv's controller and trace logs, through
// a fake controller interface table: lines the parser cannot split are
// passed over and not counted, the rest are numbered without gaps, and a
// listing read in order reads each line once. Run in the sanitizer build,
// the line shapes below also show that no empty text reaches memcpy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kivext.h"
#include "logs.h"
#include "syscore.h"

namespace {

struct Fake {
    std::vector<std::string> lines;
    int reads = 0;
    int failRead = 0;   // the read that fails (0: none)
};
Fake g;

uint32_t Count(KivIpmi*, uint16_t* n)
{
    *n = static_cast<uint16_t>(g.lines.size());
    return 0;
}
uint32_t Record(KivIpmi*, uint16_t number, uint8_t* out)
{
    if (++g.reads == g.failRead) return KIVIPMI_COMMAND_FAILED;
    if (number == 0 || number > g.lines.size()) return KIVIPMI_INVALID_PARAMETER;
    const std::string& line = g.lines[number - 1];
    std::memcpy(out, line.c_str(), line.size() + 1);
    return 0;
}

// The lines the parser cannot split: no "source:", blanks only, a controller
// log message of no more than its year and blank, an empty line.
const char* const kUnsplit[] = {
    "Jan 15 10:20:31 kivhost kernel 2009 no colon in the source\n",
    "   \t  \n",
    "Jan 15 10:20:31 kivhost kernel: 2009 \n",
    "Jan 15 10:20:31 kivhost kernel: 2009\n",
    "Jan 15 10:20:31 kivhost kernel:",
    "",
};

class LogListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = Fake{};
        std::memset(&table, 0, sizeof table);
        table.slot[KIVIPMI_SLOT_getKivlogRecordCount].op = reinterpret_cast<KivIpmiSlotFn>(&Count);
        table.slot[KIVIPMI_SLOT_getKivlogRecord].op = reinterpret_cast<KivIpmiSlotFn>(&Record);
        table.slot[KIVIPMI_SLOT_getKivTracelogRecordCount].op = reinterpret_cast<KivIpmiSlotFn>(&Count);
        table.slot[KIVIPMI_SLOT_getKivTracelogRecord].op = reinterpret_cast<KivIpmiSlotFn>(&Record);
        g_pKivIpmi = &table;
    }
    void TearDown() override { g_pKivIpmi = nullptr; }

    static std::string Good(int n) { return "Jan 15 10:20:3" + std::to_string(n % 10) + " kivhost app: 2009 line " + std::to_string(n) + "\n"; }

    KivIpmi table{};
};

TEST_F(LogListing, EachUnsplitShapeParsesToNothingListable)
{
    for (uint8_t type : {SYSCORE_LOG_KIVLOG, SYSCORE_LOG_TRACELOG}) {
        for (const char* text : kUnsplit) {
            SyscoreLogRecord r;
            std::memset(&r, 0, sizeof r);   // as every reader hands it over
            LogParseLine(type, text, &r);
            const bool listable = r.timestamp[0] != '\0' && r.source[0] != '\0' && r.description[0] != '\0';
            // The trace log keeps "2009 " as its message: only the controller
            // log drops the year.
            if (type == SYSCORE_LOG_TRACELOG && std::strstr(text, "kernel: 2009") != nullptr) continue;
            EXPECT_FALSE(listable) << int(type) << " [" << text << "]";
        }
    }
}

TEST_F(LogListing, AnUnsplitLineBetweenTwoGoodOnesIsPassedOver)
{
    for (uint8_t type : {SYSCORE_LOG_KIVLOG, SYSCORE_LOG_TRACELOG}) {
        for (const char* bad : kUnsplit) {
            if (type == SYSCORE_LOG_TRACELOG && std::strstr(bad, "kernel: 2009") != nullptr) continue;
            g.lines = {Good(1), bad, bad, Good(2)};
            uint32_t count = 0xFFFF0000u;
            ASSERT_EQ(LogGetNumListed(type, &count), SYSCORE_OK);
            EXPECT_EQ(count, 2u) << bad;
            SyscoreLogRecord r{};
            ASSERT_EQ(LogGetListedRecord(type, 1, &r), SYSCORE_OK);
            EXPECT_STREQ(r.source, "app");
            ASSERT_EQ(LogGetListedRecord(type, 2, &r), SYSCORE_OK) << bad;
            EXPECT_STREQ(r.timestamp, "Jan 15 10:20:32");
            EXPECT_EQ(std::string(r.description), type == SYSCORE_LOG_KIVLOG ? "line 2" : "2009 line 2");
            EXPECT_EQ(LogGetListedRecord(type, 3, &r), SYSCORE_NOT_SUPPORTED) << "beyond what is listed";
        }
    }
    // The batch reader skips the same lines.
    g.lines = {Good(1), kUnsplit[2], Good(2)};
    SyscoreLogRecord batch[3] = {};
    uint16_t n = 3;
    ASSERT_EQ(KivlogGetRecords(1, &n, batch), SYSCORE_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_STREQ(batch[1].description, "line 2");
}

TEST_F(LogListing, ReadInOrderEachLineIsReadOnce)
{
    for (int i = 1; i <= 200; ++i) g.lines.push_back(i % 3 == 0 ? std::string(kUnsplit[0]) : Good(i));
    uint32_t count = 0;
    ASSERT_EQ(LogGetNumListed(SYSCORE_LOG_KIVLOG, &count), SYSCORE_OK);
    ASSERT_EQ(count, 134u);
    g.reads = 0;
    SyscoreLogRecord r{};
    for (uint32_t n = 1; n <= count; ++n) {
        ASSERT_EQ(LogGetListedRecord(SYSCORE_LOG_KIVLOG, n, &r), SYSCORE_OK) << n;
    }
    EXPECT_STREQ(r.description, "line 200");
    // One read per line, and one more per record to see that the line under
    // the cursor is still the same.
    EXPECT_LE(g.reads, 200 + 134);
    // Going back starts from the top.
    ASSERT_EQ(LogGetListedRecord(SYSCORE_LOG_KIVLOG, 2, &r), SYSCORE_OK);
    EXPECT_STREQ(r.description, "line 2");
}

TEST_F(LogListing, ALogThatChangedUnderTheCursorIsReadAgain)
{
    g.lines = {Good(1), Good(2), Good(3), Good(4)};
    SyscoreLogRecord r{};
    ASSERT_EQ(LogGetListedRecord(SYSCORE_LOG_TRACELOG, 2, &r), SYSCORE_OK);
    g.lines = {kUnsplit[0], "Feb  1 00:00:00 h other: text\n", Good(3), Good(4)};
    ASSERT_EQ(LogGetListedRecord(SYSCORE_LOG_TRACELOG, 2, &r), SYSCORE_OK);
    EXPECT_STREQ(r.description, "2009 line 3");
    ASSERT_EQ(LogGetListedRecord(SYSCORE_LOG_TRACELOG, 1, &r), SYSCORE_OK);
    EXPECT_STREQ(r.source, "other");
}

TEST_F(LogListing, FailuresAndArguments)
{
    g.lines = {Good(1), Good(2)};
    g.failRead = 2;
    SyscoreLogRecord r{};
    uint32_t count = 0;
    EXPECT_EQ(LogGetNumListed(SYSCORE_LOG_KIVLOG, &count), SYSCORE_FAILED);
    g.reads = 0;
    EXPECT_EQ(LogGetListedRecord(SYSCORE_LOG_KIVLOG, 2, &r), SYSCORE_FAILED);
    EXPECT_EQ(LogGetListedRecord(SYSCORE_LOG_KIVLOG, 0, &r), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(LogGetListedRecord(SYSCORE_LOG_KIVLOG, 1, nullptr), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(LogGetListedRecord(7, 1, &r), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(LogGetNumListed(SYSCORE_LOG_KIVLOG, nullptr), SYSCORE_BAD_ARGUMENT);
}

}  // namespace
