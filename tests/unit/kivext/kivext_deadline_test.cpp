// The waits of the extension layer against a faked clock and pause: one
// deadline of ten minutes per operation on the Kiv, whatever the attempt
// counts of its chunks and polls would still allow; writes sent once.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kivext.h"

namespace {

// ---- The faked clock -------------------------------------------------------------

uint32_t g_now = 0;
uint32_t g_paused = 0;
uint32_t FakeNow() { return g_now; }
uint32_t FakePause(uint32_t ms) {
    g_now += ms;
    g_paused += ms;
    return 0;
}

// ---- A fake host library -----------------------------------------------------------

struct Fake {
    std::vector<uint8_t> frame;      // the frame a read serves
    int timeoutsPerChunk = 0;        // time-outs before each chunk request succeeds
    int timeoutsLeft = 0;
    uint16_t lastOffset = 0xFFFF;
    int gets = 0, sets = 0;
    HBRIDGEStatus setStatus = 0;
    std::vector<uint8_t> forced;     // when set: the reply of the next read, count byte first
    bool forcedUsed = false;
    std::map<uint8_t*, std::unique_ptr<uint8_t[]>> live;
    // Raw requests: how the pass-through polls are answered.
    enum { kPollsUnanswered, kPollsInProgress } polls = kPollsUnanswered;
    int rawCalls = 0;
};
Fake* g_fake = nullptr;

uint8_t* Get(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t, uint8_t, uint16_t offset,
             uint8_t count, HBRIDGEStatus* status, uint32_t) {
    Fake& f = *g_fake;
    ++f.gets;
    if (offset != f.lastOffset) {
        f.lastOffset = offset;
        f.timeoutsLeft = f.timeoutsPerChunk;
    }
    if (f.timeoutsLeft > 0) {
        --f.timeoutsLeft;
        *status = HBRIDGE_STATUS_DRIVER_TIMEOUT;
        return nullptr;
    }
    *status = 0;
    std::vector<uint8_t> reply;
    if (!f.forced.empty() && !f.forcedUsed) {
        reply = f.forced;
        f.forcedUsed = true;
    } else {
        size_t n = std::min<size_t>(count, f.frame.size() - std::min<size_t>(offset, f.frame.size()));
        reply.push_back(static_cast<uint8_t>(n));
        reply.insert(reply.end(), f.frame.begin() + offset, f.frame.begin() + offset + n);
    }
    auto buf = std::make_unique<uint8_t[]>(reply.size());
    std::memcpy(buf.get(), reply.data(), reply.size());
    uint8_t* p = buf.get();
    f.live.emplace(p, std::move(buf));
    return p;
}

HBRIDGEStatus Set(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t,
                  uint16_t*, uint8_t, const uint8_t*, uint32_t) {
    ++g_fake->sets;
    return g_fake->setStatus;
}

void Free(void* p) { g_fake->live.erase(static_cast<uint8_t*>(p)); }

// The pass-through: the open gives command id 1, text chunks are taken, the
// polls go unanswered or stay in progress for ever.
uint16_t Command(HBRIDGECommandBlock* request, HBRIDGECommandBlock* response) {
    Fake& f = *g_fake;
    ++f.rawCalls;
    const uint8_t op = request->data[2];
    const bool poll = op == 1 && request->data[3] == 0 && request->data[4] == 0;
    if (poll && f.polls == Fake::kPollsUnanswered) return 0;
    std::memset(response->data + 2, 0, sizeof response->data - 2);
    response->driverStatus = 0;
    response->responseStatus = 0;
    response->responseLength = request->responseLength;
    if (op == 0 && request->data[3 + 4] == 0) response->data[3 + 5] = 1;  // the open: command id 1
    if (poll) response->data[3] = 0x7E;
    if (op == 2) response->data[4] = 1;                                  // a transfer start: id 1
    return 1;
}

// A frame of `record` bytes (header included in the total).
std::vector<uint8_t> Frame(size_t record) {
    std::vector<uint8_t> f(5 + record, 0x41);
    f[0] = static_cast<uint8_t>(f.size());
    f[1] = static_cast<uint8_t>(f.size() >> 8);
    f[2] = f[3] = f[4] = 0;
    return f;
}

class Deadline : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake;
        saved = g_KivExtClock;
        g_KivExtClock = {FakeNow, FakePause};
        g_now = 0xFFFF0000u;   // the clock wraps during the operation
        g_paused = 0;
        tulo.HBRIDGEGetKIVExtendedConfigParameter = Get;
        tulo.HBRIDGESetKIVExtendedConfigParameter = Set;
        tulo.HBRIDGEIFreeGeneric = Free;
        tulo.HBRIDGECommand = Command;
        priv = std::make_unique<KivIpmiPrivateData>();
        priv->pTulo = &tulo;
        table = std::make_unique<KivIpmi>();
        table->slot[KIVIPMI_SLOT_pPrivateData].data = priv.get();
    }
    void TearDown() override {
        EXPECT_TRUE(fake.live.empty());   // every reply released
        g_KivExtClock = saved;
        g_fake = nullptr;
    }
    uint32_t Read(size_t record, std::vector<uint8_t>& out) {
        fake.frame = Frame(record);
        out.assign(record + 16, 0);
        uint16_t delivered = 0;
        return getKivExtCfgParam(priv.get(), 0x07, 0, static_cast<uint16_t>(out.size()), &delivered, out.data());
    }
    Fake fake;
    KivExtClock saved{};
    TuloTable tulo{};
    std::unique_ptr<KivIpmiPrivateData> priv;
    std::unique_ptr<KivIpmi> table;
};

constexpr const char* kNoAnswer = "ERROR: The KIV did not answer in time.\n";

TEST_F(Deadline, ChunkRetriesStayWithinOneDeadlinePerRead) {
    struct Case {
        size_t record;
        int timeouts;          // per request
        uint32_t result;
        uint32_t waitedMs;
        std::string err;
    } cases[] = {
        // 34 chunks, nine time-outs each: 25 minutes of retries, cut at 10.
        {34 * 16, 9, KIVIPMI_COMMAND_FAILED, kKivExtDeadlineMs, kNoAnswer},
        // Three chunks and the header, nine time-outs each: within the deadline.
        {3 * 16, 9, KIVIPMI_SUCCESS, 4 * 9 * 5000, ""},
        // Ten time-outs in a row: the per-chunk count ends the read first.
        {16, 10, KIVIPMI_COMMAND_FAILED, 10 * 5000, ""},
        {16, 0, KIVIPMI_SUCCESS, 0, ""},
    };
    for (const Case& c : cases) {
        fake.timeoutsPerChunk = c.timeouts;
        fake.lastOffset = 0xFFFF;
        g_paused = 0;
        std::vector<uint8_t> out;
        testing::internal::CaptureStderr();
        uint32_t rc = Read(c.record, out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.record;
        EXPECT_EQ(rc, c.result) << c.record;
        EXPECT_EQ(g_paused, c.waitedMs) << c.record;
    }
}

TEST_F(Deadline, UnansweredCompletionPollsEndAtTheDeadline) {
    // Every poll unanswered: 1,200 one-second waits would take 20 minutes.
    fake.polls = Fake::kPollsUnanswered;
    char reply[64] = {};
    testing::internal::CaptureStderr();
    uint32_t rc = KcsPtKivProcessCmd(table.get(), "korvex getconfig -g cfgLogging", reply, sizeof reply);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoAnswer);
    EXPECT_EQ(rc, KIVIPMI_COMMAND_FAILED);
    EXPECT_EQ(g_paused, kKivExtDeadlineMs);
    EXPECT_EQ(fake.rawCalls, 2 + 600);   // open, one text chunk, a poll per second

    // A command that stays in progress uses up its 1,200 polls 100 ms apart
    // (two minutes) and fails on its own count, without the deadline's text.
    fake.polls = Fake::kPollsInProgress;
    fake.rawCalls = 0;
    g_paused = 0;
    testing::internal::CaptureStderr();
    rc = KcsPtKivProcessCmd(table.get(), "korvex getconfig -g cfgLogging", reply, sizeof reply);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rc, KIVIPMI_COMMAND_FAILED);
    EXPECT_EQ(g_paused, 1200u * 100u);
    EXPECT_EQ(fake.rawCalls, 2 + 1200);
}

TEST_F(Deadline, AShortDeadlineCutsThePauseToWhatIsLeft) {
    KivExtDeadline d(7000);
    uint32_t start = g_now;
    EXPECT_TRUE(d.Pause(5000));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.Pause(5000));   // 2 s left: paused, then past
    EXPECT_FALSE(d.Pause(5000));   // nothing more is waited, nothing said twice
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoAnswer);
    EXPECT_EQ(g_now - start, 7000u);
}

TEST_F(Deadline, AWriteIsSentOnceWhateverItsStatus) {
    struct Case {
        uint8_t token;
        HBRIDGEStatus status;
        uint32_t result;
    } cases[] = {
        {0x0C, HBRIDGE_STATUS_DRIVER_TIMEOUT, KIVIPMI_COMMAND_FAILED},   // a setting
        {0x0C, HBRIDGE_STATUS_CC_TIMEOUT, KIVIPMI_COMMAND_FAILED},
        {0x14, HBRIDGE_STATUS_DRIVER_TIMEOUT, KIVIPMI_COMMAND_FAILED},   // an action
        {0x2B, HBRIDGE_STATUS_CC_TIMEOUT, KIVIPMI_COMMAND_FAILED},       // SSH keys
        {0x2E, HBRIDGE_STATUS_DRIVER_TIMEOUT, KIVIPMI_SUCCESS},          // session close: status byte 3 handed up
        {0x0C, 0, KIVIPMI_SUCCESS},
    };
    for (const Case& c : cases) {
        fake.sets = 0;
        fake.setStatus = c.status;
        g_paused = 0;
        const uint8_t record[1] = {1};
        EXPECT_EQ(setKivExtCfgParam(priv.get(), c.token, 0, 1, 1, 1, record), c.result) << std::hex << +c.token;
        EXPECT_EQ(fake.sets, 1) << std::hex << +c.token << " " << c.status;
        EXPECT_EQ(g_paused, 0u);
        if (c.token == 0x2E) {
            EXPECT_EQ(priv->ext.groupStatus, 3u);
        }
    }
}

TEST_F(Deadline, RepliesThatDisagreeWithTheirRequestAreMalformed) {
    struct Case {
        std::vector<uint8_t> forced;   // the header reply
        size_t record;
        uint32_t result;
    } cases[] = {
        {{0x00}, 16, KIVIPMI_INVALID_DATA_FORMAT},                          // an empty reply
        {{0x03, 0x15, 0x00, 0x00}, 16, KIVIPMI_INVALID_DATA_FORMAT},        // three header bytes of five
        {{0x05, 0x04, 0x00, 0x00, 0x00, 0x00}, 16, KIVIPMI_INVALID_DATA_FORMAT},   // total below the header
    };
    for (const Case& c : cases) {
        fake.forced = c.forced;
        fake.forcedUsed = false;
        std::vector<uint8_t> out;
        EXPECT_EQ(Read(c.record, out), c.result);
    }
}

}  // namespace
