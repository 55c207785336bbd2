// The controller, firmware-update and log accessors through a fake
// controller interface table: the progress report's phases, the checks
// made before anything is sent, a record read failing part-way, and the
// log line parser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fwupdate.h"
#include "kiv.h"
#include "kivext.h"
#include "logs.h"
#include "syscore.h"

namespace {

// What the fake operations answer, and what they were asked. The tests set the former, and use the
// counts and text lists to prove what was sent or that nothing was.
struct Fake {
    uint32_t readyStatus = 0;
    uint32_t readyState = 0x0F;
    KivFwUpdateStatus progress{};
    uint32_t progressStatus = 0;
    int progressReads = 0;
    uint32_t rollbackStatus = 0;
    int rollbacks = 0;
    std::vector<std::string> zoneWrites;  // "mask/offset/daylight"
    std::vector<std::string> closes;    // "mask/id/name"
    uint32_t closeWord = 0;
    uint16_t logCount = 0;
    int failRecord = 0;                 // the record read that fails (0: none)
    int recordReads = 0;
    uint8_t crFlag = 0;
    std::vector<uint16_t> crMasks;
};
// The table holds plain function pointers, which carry no state of their own, so the fakes share
// this one object. SetUp resets it for each test.
Fake g;

uint32_t Ready(KivIpmi*, uint32_t* state)
{
    *state = g.readyState;
    return g.readyStatus;
}
uint32_t Progress(KivIpmi*, KivFwUpdateStatus* out)
{
    ++g.progressReads;
    *out = g.progress;
    return g.progressStatus;
}
// The request is checked here, so any test that rolls back also verifies the byte sent.
uint32_t Rollback(KivIpmi*, const uint8_t* request)
{
    ++g.rollbacks;
    EXPECT_EQ(*request, 0x01);
    return g.rollbackStatus;
}
uint32_t SetZone(KivIpmi*, uint16_t mask, const KivTimeZoneGroup* r)
{
    // Copied out by bytes, so the read does not depend on how the field is aligned in the group.
    int32_t offset;
    std::memcpy(&offset, &r->offset, sizeof offset);
    g.zoneWrites.push_back(std::to_string(mask) + "/" + std::to_string(offset) + "/" +
                           std::to_string(r->daylightOffset));
    return 0;
}
#pragma pack(push, 1)
// Must match the bytes setKivSessionClose is handed: the id at 0, the length at 2 and the name
// from 3.
struct Close {
    uint16_t id;
    uint8_t len;
    char name[257];
};
#pragma pack(pop)
uint32_t SessionClose(KivIpmi*, uint16_t mask, const Close* r, uint32_t* word)
{
    // The name is taken by its length, not up to a terminator, so a wrong length shows in the
    // recorded text.
    g.closes.push_back(std::to_string(mask) + "/" + std::to_string(r->id) + "/" + std::string(r->name, r->len));
    *word = g.closeWord;
    return 0;
}
uint32_t LogCount(KivIpmi*, uint16_t* n)
{
    *n = g.logCount;
    return 0;
}
uint32_t LogRecord(KivIpmi*, uint16_t number, uint8_t* out)
{
    // failRecord counts calls from 1 and not record numbers. The counter is raised first, so 0
    // never matches and no read fails.
    if (++g.recordReads == g.failRecord) return KIVIPMI_COMMAND_FAILED;
    std::string line = "Mar  3 10:00:00 kiv app: 2009 record " + std::to_string(number) + "\n";
    std::memcpy(out, line.c_str(), line.size() + 1);
    return 0;
}
uint32_t GetCr(KivIpmi*, uint8_t* record12)
{
    std::memset(record12, 0, 12);
    record12[6] = g.crFlag;  // the last-crash screen flag of token 0x0D
    return 0;
}
// The flag is stored, so a later GetCr returns what was set.
uint32_t SetCr(KivIpmi*, uint16_t mask, const uint8_t* record12)
{
    g.crMasks.push_back(mask);
    g.crFlag = record12[6];
    return 0;
}

class Accessors : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = Fake{};
        // Slots that are not filled below stay null, so an accessor under test may use just the
        // operations listed here.
        std::memset(&table, 0, sizeof table);
// The slots share one function type, so the cast hides a wrong signature from the compiler. A
// fake's parameters have to match those its caller uses.
#define FILL(name, fn) table.slot[KIVIPMI_SLOT_##name].op = reinterpret_cast<KivIpmiSlotFn>(&fn)
        FILL(getKivStatus, Ready);
        FILL(getKivFwUpdateStatus, Progress);
        FILL(getKivFwUpdateRollback, Rollback);
        FILL(setKivTimeZoneGroup, SetZone);
        FILL(setKivSessionClose, SessionClose);
        FILL(getKivlogRecordCount, LogCount);
        FILL(getKivlogRecord, LogRecord);
        FILL(getKivCrCfg, GetCr);
        FILL(setKivCrCfg, SetCr);
#undef FILL
        g_pKivIpmi = &table;
        // The accessors remember the last progress between calls, as the rollback tests show, so
        // it has to be cleared for each test.
        KivFwUpdateResetProgress();
    }
    void TearDown() override { g_pKivIpmi = nullptr; }

    // Both results are zeroed first, so a value left from an earlier report cannot pass for a new
    // one.
    SyscoreStatus Report(uint32_t& state, uint32_t& percent)
    {
        state = percent = 0;
        return KivGetFirmwareUpdateStatus(&state, &percent);
    }

    KivIpmi table{};
};

TEST_F(Accessors, ProgressCodesAndThePercentageIn64Bits)
{
    uint32_t state, percent;
    g.progress = {0x40060003, 5, 0, 0};
    EXPECT_EQ(Report(state, percent), 1u);
    EXPECT_EQ(state, 4u);
    EXPECT_EQ(percent, 0u) << "a total of 0";
    // 3000000000 times 100 does not fit in 32 bits; worked out in 64 bits and divided by
    // 4000000000 it gives 75.
    g.progress = {0x40060004, 3000000000u, 4000000000u, 0};
    EXPECT_EQ(Report(state, percent), 1u);
    EXPECT_EQ(percent, 75u);
    g.progressStatus = KIVIPMI_COMMAND_FAILED;
    state = percent = 3;
    EXPECT_EQ(KivGetFirmwareUpdateStatus(&state, &percent), SYSCORE_FAILED);
    EXPECT_EQ(state, 3u) << "left as it was";
    EXPECT_EQ(percent, 3u);
}

// At 50 of 100 a refused rollback is a failure, and it still hands back the last state and
// percentage reported.
TEST_F(Accessors, RefusedRollbackAfterHalfTheUpdate)
{
    uint32_t state, percent;
    g.progress = {0x40060004, 50, 100, 0};
    ASSERT_EQ(Report(state, percent), 1u);
    g.rollbackStatus = KIVIPMI_COMMAND_FAILED;
    state = percent = 0;
    EXPECT_EQ(KivGetFirmwareUpdateRollback(&state, &percent), SYSCORE_FAILED);
    EXPECT_EQ(state, 4u);
    EXPECT_EQ(percent, 50u);
    EXPECT_EQ(g.rollbacks, 1);
}

// At 98 of 100 the same refusal is not a failure: the answer is 1 with state 9, and the reports
// that follow wait for the Kiv to reset.
TEST_F(Accessors, ANearlyFinishedUpdateWaitsForTheReset)
{
    uint32_t state, percent;
    g.progress = {0x40060005, 98, 100, 0};
    ASSERT_EQ(Report(state, percent), 1u);
    g.rollbackStatus = KIVIPMI_COMMAND_FAILED;
    state = percent = 0;
    EXPECT_EQ(KivGetFirmwareUpdateRollback(&state, &percent), 1u);
    EXPECT_EQ(state, 9u);
    EXPECT_EQ(percent, 98u);

    const int reads = g.progressReads;
    g.readyStatus = KIVIPMI_COMMAND_FAILED;   // the readiness sensor times out
    EXPECT_EQ(Report(state, percent), SYSCORE_FAILED);
    EXPECT_EQ(state, 9u);
    g.readyStatus = 0;
    // The first successful readiness read ends the wait with state 5. The report after it reads
    // the progress again.
    EXPECT_EQ(Report(state, percent), SYSCORE_OK);
    EXPECT_EQ(state, 5u);
    EXPECT_EQ(g.progressReads, reads) << "no progress read while the Kiv resets";
    g.progress = {0x40060009, 0, 0, 0};
    EXPECT_EQ(Report(state, percent), 1u);
    EXPECT_EQ(state, 7u);
    EXPECT_EQ(g.progressReads, reads + 1);
}

TEST_F(Accessors, DaylightSavingOffsetIsCheckedWhole)
{
    EXPECT_EQ(KivSetDaylightSavingsOffset("60"), SYSCORE_OK);
    EXPECT_EQ(KivSetDaylightSavingsOffset("0x3C"), SYSCORE_OK);
    // The limit is 60, and "6x" shows that the whole text must be a number, not just its start.
    for (const char* bad : {"61", "300", "-1", "", "6x"}) {
        EXPECT_EQ(KivSetDaylightSavingsOffset(bad), SYSCORE_BAD_ARGUMENT) << bad;
    }
    EXPECT_EQ(KivSetTimezoneOffset("-300"), SYSCORE_OK);
    // Three entries prove that the refused values sent nothing. The mask is 2 for the daylight
    // offset and 1 for the time zone, and the field not meant stays 0.
    EXPECT_EQ(g.zoneWrites, (std::vector<std::string>{"2/0/60", "2/0/60", "1/-300/0"}));
    EXPECT_EQ(KivSetTimezoneOffset("9999999999"), SYSCORE_CONVERSION);
}

TEST_F(Accessors, SessionCloseChecksItsModeAndId)
{
    uint32_t word = 7;
    // The ids accepted run from 1 to 65534. "070000" would be 28672 if read as octal, which is in
    // range, yet it is refused.
    for (const char* id : {"0", "65535", "-1", "abc", "070000"}) {
        EXPECT_EQ(KivCloseSession(KIV_CLOSE_BY_ID, id, &word), SYSCORE_BAD_ARGUMENT) << id;
    }
    EXPECT_EQ(KivCloseSession(4, "x", &word), SYSCORE_BAD_ARGUMENT);
    EXPECT_TRUE(g.closes.empty());
    g.closeWord = 0xCB;
    EXPECT_EQ(KivCloseSession(KIV_CLOSE_BY_ID, "65534", &word), SYSCORE_OK);
    EXPECT_EQ(word, 0xCBu);
    EXPECT_EQ(KivCloseSession(KIV_CLOSE_BY_USER, "root", &word), SYSCORE_OK);
    EXPECT_EQ(KivCloseSession(KIV_CLOSE_ALL, "1", &word), SYSCORE_OK);
    // Closing every session is sent as id 65535 with the same mask as a close by id, so that
    // number must not be accepted from a caller.
    EXPECT_EQ(g.closes, (std::vector<std::string>{"1/65534/", "2/0/root", "1/65535/"}));
}

TEST_F(Accessors, LastCrashScreenFlag)
{
    // Room for one digit and its terminator.
    char out[2];
    g.crFlag = 1;
    ASSERT_EQ(KivAsrEnabled(out, sizeof out), SYSCORE_OK);
    EXPECT_STREQ(out, "1");
    EXPECT_EQ(KivAsrEnable("2"), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(KivAsrEnable("0"), SYSCORE_OK);
    // The single entry shows that the refused "2" wrote nothing and "0" was written once.
    EXPECT_EQ(g.crMasks, (std::vector<uint16_t>{32}));
    EXPECT_EQ(g.crFlag, 0u);
}

TEST_F(Accessors, AFailedRecordReadHandsBackWhatWasDelivered)
{
    g.logCount = 10;
    g.failRecord = 3;
    SyscoreLogRecord records[5] = {};
    uint16_t count = 5;
    // count goes in as the room available, 5, and comes back as the records delivered before the
    // third read failed, 2.
    EXPECT_EQ(KivlogGetRecords(1, &count, records), SYSCORE_FAILED);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(records[1].description, "record 2");
}

struct Line {
    uint8_t type;
    const char* text;
    const char* timestamp;
    const char* source;
    const char* description;
};

// The year is dropped from the description, and 1970 turns the date into "System Boot". A repeat
// message has no source of its own and gets "logger"; a line without a colon keeps its timestamp
// and nothing else.
TEST(LogLines, ParsedIntoTheirFields)
{
    const Line cases[] = {
        {SYSCORE_LOG_KIVLOG, "Mar  3 10:11:12 kiv sshd: 2009 Accepted login\n", "Mar  3 10:11:12", "sshd",
         "Accepted login"},
        {SYSCORE_LOG_KIVLOG, "Jan  1 00:01:02 kiv kernel: 1970 started\n", "System Boot 00:01:02", "kernel",
         "started"},
        {SYSCORE_LOG_TRACELOG, "Mar  3 10:11:12 kiv app: trace text\n", "Mar  3 10:11:12", "app", "trace text"},
        {SYSCORE_LOG_KIVLOG, "Mar  3 10:11:12 kiv last message repeated 3 times\n", "Mar  3 10:11:12", "logger",
         "last message repeated 3 times"},
        {SYSCORE_LOG_KIVLOG, "Mar  3 10:11:12 kiv no colon here\n", "Mar  3 10:11:12", "", ""},
    };
    for (const Line& c : cases) {
        SyscoreLogRecord r{};
        LogParseLine(c.type, c.text, &r);
        EXPECT_STREQ(r.timestamp, c.timestamp) << c.text;
        EXPECT_STREQ(r.source, c.source) << c.text;
        EXPECT_STREQ(r.description, c.description) << c.text;
        EXPECT_STREQ(r.severity, "255");
    }
}

TEST(LogSplit, CacheRoomAndLineEnds)
{
    // Static, so that the cache does not take up stack space.
    static KivLogCache cache;
    uint32_t left = 0;
    std::string text = "a\nlast";
    KivExtSplitLog(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cache, &left);
    // The last line counts although it has no line end.
    EXPECT_EQ(cache.count, 2u);
    EXPECT_STREQ(reinterpret_cast<char*>(cache.records[1]), "last");
    // An empty log must clear the count left by the split before.
    KivExtSplitLog(nullptr, 0, &cache, &left);
    EXPECT_EQ(cache.count, 0u);
}

}  // namespace
