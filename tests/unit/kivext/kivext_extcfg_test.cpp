// The extended-configuration reader and writer against a fake host library:
// how the library's statuses map to the layer's, per token.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "kivext.h"

namespace {

// What the fake library answers next, and what it saw.
struct Fake {
    HBRIDGEStatus status = 0;
    std::vector<uint8_t> frame;   // the record frame a read serves
    int calls = 0;
    std::map<uint8_t*, std::unique_ptr<uint8_t[]>> live;
};
Fake* g_fake = nullptr;

uint8_t* Get(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t, uint8_t, uint16_t offset,
             uint8_t count, HBRIDGEStatus* status, uint32_t) {
    ++g_fake->calls;
    *status = g_fake->status;
    // A failing status hands out no buffer, so nothing enters live and TearDown expects no release
    // for it.
    if (g_fake->status != 0) return nullptr;
    // The inner min clamps the offset to the frame size so the subtraction cannot wrap. With a
    // 6-byte frame, offset 5 and count 16 give min(16, 6 - 5) = 1, and an offset past the end
    // gives 0.
    size_t n = std::min<size_t>(count, g_fake->frame.size() - std::min<size_t>(offset, g_fake->frame.size()));
    auto buf = std::make_unique<uint8_t[]>(n + 1);
    // The reply starts with its own count byte, and the frame bytes follow from index 1.
    buf[0] = static_cast<uint8_t>(n);
    if (n) std::memcpy(buf.get() + 1, g_fake->frame.data() + offset, n);
    // The raw pointer is taken before the move, which leaves buf null; it is also the key Free
    // looks up.
    uint8_t* p = buf.get();
    g_fake->live.emplace(p, std::move(buf));
    return p;
}

HBRIDGEStatus Set(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t,
                  uint16_t*, uint8_t, const uint8_t*, uint32_t) {
    ++g_fake->calls;
    return g_fake->status;
}

// Erasing the entry deletes the array, so whatever is still in live at the end of a test is a
// reply the reader did not release.
void Free(void* p) { g_fake->live.erase(static_cast<uint8_t*>(p)); }

class ExtCfg : public ::testing::Test {
protected:
    // The table holds plain function pointers with no context argument, so the fakes reach this
    // fixture's state through g_fake. Only these three entries are filled; the rest stay null.
    void SetUp() override {
        g_fake = &fake;
        tulo.HBRIDGEGetKIVExtendedConfigParameter = Get;
        tulo.HBRIDGESetKIVExtendedConfigParameter = Set;
        tulo.HBRIDGEIFreeGeneric = Free;
        priv = std::make_unique<KivIpmiPrivateData>();
        priv->pTulo = &tulo;
    }
    void TearDown() override {
        EXPECT_TRUE(fake.live.empty());  // every reply released
        g_fake = nullptr;
    }
    uint32_t Read(uint8_t token, HBRIDGEStatus status) {
        fake.status = status;
        uint8_t out[64];
        // A value no case expects, so a zero seen afterwards was written by the reader.
        delivered = 0xEEEE;
        return getKivExtCfgParam(priv.get(), token, 1, sizeof out, &delivered, out);
    }
    uint32_t Write(uint8_t token, HBRIDGEStatus status) {
        fake.status = status;
        const uint8_t record[1] = {7};
        return setKivExtCfgParam(priv.get(), token, 1, 1, 1, 1, record);
    }
    Fake fake;
    TuloTable tulo{};
    std::unique_ptr<KivIpmiPrivateData> priv;
    uint16_t delivered = 0;
};

// The token decides what a status means: 0x10CB is an absent object for 0x16 and 0x09 but a plain
// command failure for 0x05.
TEST_F(ExtCfg, ReadStatusesMapByToken) {
    struct Case {
        uint8_t token;
        HBRIDGEStatus status;
        uint32_t result;
    } cases[] = {
        {0x16, 0x10CB, KIVIPMI_OBJECT_ABSENT}, {0x16, 0x10C1, KIVIPMI_FUNCTION_FAILED},
        {0x09, 0x10CB, KIVIPMI_OBJECT_ABSENT}, {0x09, 0x10CC, KIVIPMI_FUNCTION_FAILED},
        {0x05, 0x10CB, KIVIPMI_COMMAND_FAILED}, {0x2B, 0x1086, KIVIPMI_COMMAND_FAILED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.token, c.status), c.result) << std::hex << +c.token << " " << c.status;
        EXPECT_EQ(delivered, 0);
        EXPECT_EQ(fake.calls, 1);  // no retry for anything but a time-out
        fake.calls = 0;
    }
}

TEST_F(ExtCfg, SshKeyStatusBytesAreHandedUpAndSetAfreshByEachRead) {
    EXPECT_EQ(Read(0x2B, 0x1083), KIVIPMI_SUCCESS);
    EXPECT_EQ(delivered, 0);
    // Only the low byte of 0x1083 is kept. The read counts as a success with nothing delivered, so
    // callers have to look at groupStatus to tell it from an empty record.
    EXPECT_EQ(priv->ext.groupStatus, 0x83u);
    // The first two bytes are the total length, low byte first: 6, made of the five header bytes
    // and one record byte, hence one byte delivered.
    fake.frame = {0x06, 0x00, 0x00, 0x00, 0x00, 0x42};
    EXPECT_EQ(Read(0x2B, 0), KIVIPMI_SUCCESS);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(priv->ext.groupStatus, 0u);  // nothing carried over from the earlier read
}

// For writes, 0x10CB becomes 17 on tokens 0x14, 0x0E and 0x0F and 11 on 0x05. Tokens 0x2B and 0x2E
// succeed here and pass the low status byte up.
TEST_F(ExtCfg, WriteStatusesMapByToken) {
    struct Case {
        uint8_t token;
        HBRIDGEStatus status;
        uint32_t result;
        uint32_t groupStatus;
    } cases[] = {
        {0x14, 0x10CB, 17, 0}, {0x0E, 0x10CB, 17, 0}, {0x0F, 0x10CB, 17, 0}, {0x14, 0x10CC, 11, 0},
        {0x2B, 0x1084, 0, 0x84}, {0x2E, 0x10C1, 0, 0xC1}, {0x2E, 0, 0, 0}, {0x05, 0x10CB, 11, 0},
    };
    for (const Case& c : cases) {
        // A stale value that the write must replace, even with 0 when the status is 0. For tokens
        // other than 0x2B and 0x2E the groupStatus column is not compared.
        priv->ext.groupStatus = 0x55;
        EXPECT_EQ(Write(c.token, c.status), c.result) << std::hex << +c.token << " " << c.status;
        if (c.token == 0x2B || c.token == 0x2E) {
            EXPECT_EQ(priv->ext.groupStatus, c.groupStatus);
        }
    }
}

TEST_F(ExtCfg, AFrameMustFitItsSixteenBitLength) {
    // The five header bytes count towards the length: 65531 + 5 = 65536 no longer fits in 16 bits
    // and is refused before any call, while 65530 + 5 = 65535 just fits.
    std::vector<uint8_t> big(0xFFFF - 4, 0);
    EXPECT_EQ(setKivExtCfgParam(priv.get(), 0x16, 1, 1, 1, static_cast<uint16_t>(big.size()), big.data()),
              KIVIPMI_INVALID_LENGTH);
    EXPECT_EQ(fake.calls, 0);
    std::vector<uint8_t> fits(0xFFFF - 5, 0);
    EXPECT_EQ(setKivExtCfgParam(priv.get(), 0x16, 1, 1, 1, static_cast<uint16_t>(fits.size()), fits.data()), 0u);
}

TEST_F(ExtCfg, NullArgumentsSendNothing) {
    uint8_t out[4];
    uint16_t n = 9;
    EXPECT_EQ(getKivExtCfgParam(nullptr, 1, 0, 4, &n, out), 4u);
    // The count is cleared even when the call is refused for its null first argument.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(getKivExtCfgParam(priv.get(), 1, 0, 4, &n, nullptr), 4u);
    EXPECT_EQ(setKivExtCfgParam(priv.get(), 1, 0, 1, 1, 1, nullptr), 4u);
    EXPECT_EQ(fake.calls, 0);
}

}  // namespace
