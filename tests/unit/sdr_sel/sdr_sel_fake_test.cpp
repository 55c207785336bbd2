// SEL and SDR access against a fake host library, for what the stand-in
// cannot show: counts beyond 16 bits, a cache that fails to load, and a
// handle list shorter than the entry count.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kivipmi.h"
#include "sdr_sel.h"

namespace {

// The fake library's state; its entry points are plain functions over it.
struct FakeLibrary {
    uint32_t selCount = 0;
    uint32_t sdrCount = 0;
    uint32_t attachResult = 0;
    int selAttaches = 0;
    int selDetaches = 0;
    std::vector<uint8_t> handleList;   // exactly as long as it claims to be
    std::vector<std::vector<uint8_t>> sdrs;
    int outstanding = 0;
};
FakeLibrary g_lib;

uint32_t SelAttach() {
    ++g_lib.selAttaches;
    return g_lib.attachResult;
}
uint32_t SelDetach() {
    ++g_lib.selDetaches;
    return 0;
}
uint32_t SdrAttach() { return 0; }
uint32_t SdrDetach() { return 0; }
uint32_t NumSel() { return g_lib.selCount; }
uint32_t NumSdr() { return g_lib.sdrCount; }
uint8_t* HandleList() {
    ++g_lib.outstanding;
    return g_lib.handleList.data();
}
uint8_t* Sdr(uint16_t handle) { return handle < g_lib.sdrs.size() ? g_lib.sdrs[handle].data() : nullptr; }
void Free(void* reply) {
    if (reply != nullptr) --g_lib.outstanding;
}

class FakeTable : public ::testing::Test {
protected:
    void SetUp() override {
        g_lib = FakeLibrary{};
        std::memset(&tulo_, 0, sizeof tulo_);
        tulo_.HBRIDGESELCacheAttach = SelAttach;
        tulo_.HBRIDGESELCacheDetach = SelDetach;
        tulo_.HBRIDGESDRCacheAttach = SdrAttach;
        tulo_.HBRIDGESDRCacheDetach = SdrDetach;
        tulo_.HBRIDGEGetNumSELEntries = NumSel;
        tulo_.HBRIDGEGetNumSDREntries = NumSdr;
        tulo_.HBRIDGEGetSDRHandleList = HandleList;
        tulo_.HBRIDGEGetSDR = Sdr;
        tulo_.HBRIDGEIFreeGeneric = Free;
        std::memset(&priv_, 0, sizeof priv_);
        priv_.pTulo = &tulo_;
        std::memset(&table_, 0, sizeof table_);
        table_.slot[KIVIPMI_SLOT_pPrivateData].data = &priv_;
        g_pPrivateData = &priv_;
    }
    void TearDown() override { g_pPrivateData = nullptr; }

    TuloTable tulo_;
    KivIpmiPrivateData priv_;
    KivIpmi table_;
};

TEST_F(FakeTable, CountsBeyondSixteenBitsStopAtTheLastIndex) {
    uint16_t count = 0;
    g_lib.selCount = 0x10002;
    ASSERT_EQ(getNumbOfSelEntries(&table_, &count), 0u);
    EXPECT_EQ(count, 0xFFFF) << "not wrapped to 2";
    g_lib.sdrCount = 0x10000;
    ASSERT_EQ(getNumbOfSdrEntries(&table_, &count), 0u);
    EXPECT_EQ(count, 0xFFFF);
}

TEST_F(FakeTable, ACacheThatFailedToLoadIsTriedAgain) {
    uint16_t count = 0;
    g_lib.attachResult = 1;
    // The failed load is a failed count, not an empty log.
    EXPECT_NE(getNumbOfSelEntries(&table_, &count), 0u);
    EXPECT_EQ(priv_.selCacheAttached, 0u);
    g_lib.attachResult = 0;
    g_lib.selCount = 3;
    ASSERT_EQ(getNumbOfSelEntries(&table_, &count), 0u);
    ASSERT_EQ(getNumbOfSelEntries(&table_, &count), 0u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(priv_.selCacheAttached, 1u);
    EXPECT_EQ(g_lib.selAttaches, 2);
    // A detach of a cache that never loaded calls nothing.
    priv_.selCacheAttached = 0;
    EXPECT_EQ(detachSelCache(&priv_), 0u);
    EXPECT_EQ(g_lib.selDetaches, 0);
}

TEST_F(FakeTable, TheWalkStaysWithinAShortHandleList) {
    // Five entries, but the list holds only handles 1 and 0.
    g_lib.sdrCount = 5;
    g_lib.handleList = {2, 0, 0, 0, 1, 0, 0, 0};
    g_lib.sdrs.assign(2, std::vector<uint8_t>(64, 0));
    g_lib.sdrs[0][0] = 0xA0;
    g_lib.sdrs[1][0] = 0xA1;
    const uint8_t* first = getFirstSDR(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 0xA1);
    const uint8_t* second = getNextSDR(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 0xA0);
    EXPECT_EQ(getNextSDR(second, nullptr), nullptr);
    EXPECT_EQ(g_sdrIndexSel, 2u);
    EXPECT_EQ(g_lib.outstanding, 0) << "every handle list is released";

    // A list that claims more handles than the library counts entries ends
    // at the entry count.
    g_lib.sdrCount = 1;
    g_lib.handleList = {2, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_NE(getFirstSDR(nullptr), nullptr);
    EXPECT_EQ(getNextSDR(nullptr, nullptr), nullptr);
}

}  // namespace
