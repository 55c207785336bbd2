/*
 * Tests of the memory manager and the parts beneath it: pools of equal-sized elements, blocks that
 * hand out bytes in sequence, and an overlapping copy. The manager is a single global object,
 * created by MemMgrInit and cleared by MemMgrUninit, and its chain of pools is searched by element
 * size. Pools and blocks are also tested directly, without a manager. Status 0 means success; the
 * pool functions report a bad record as 2 and the manager reports failure as 1.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "mempool.h"

namespace {

class MemMgrTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MemMgrInit(), 0u); }
    // This also runs after a test that has removed the manager itself, which works because a
    // second MemMgrUninit still returns 0.
    void TearDown() override { MemMgrUninit(); }
};

bool AllZero(const void* p, size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(MemMgrTest, InitTwiceAndUninitWithoutManager)
{
    // A second init is refused while a manager exists, so its pools are not replaced.
    EXPECT_EQ(MemMgrInit(), 1u);
    EXPECT_EQ(MemMgrUninit(), 0u);
    EXPECT_EQ(pMemMgr, nullptr);
    EXPECT_EQ(MemMgrUninit(), 0u);
    EXPECT_EQ(MemMgrAlloc(8), nullptr);
    EXPECT_EQ(MemMgrAddPool(8, 1), 1u);
    EXPECT_EQ(MemMgrGetNumAllocatedBytes(), 0u);
}

// A request is not rounded up: 12 bytes fail although a free element of 16 would hold them.
TEST_F(MemMgrTest, ServesOnlyTheExactSize)
{
    ASSERT_EQ(MemMgrAddPool(16, 4), 0u);
    EXPECT_EQ(MemMgrAlloc(12), nullptr);
    EXPECT_EQ(MemMgrAlloc(17), nullptr);
    EXPECT_NE(MemMgrAlloc(16), nullptr);
}

TEST_F(MemMgrTest, EarlierPoolOfASizeIsUsedUpFirstAndFreedElementsComeBackZeroed)
{
    // The first pool has two elements and the second has one, so three requests of 8 bytes drain
    // them in chain order and a fourth fails.
    ASSERT_EQ(MemMgrAddPool(8, 2), 0u);
    ASSERT_EQ(MemMgrAddPool(8, 1), 0u);
    MemPool* first = pMemMgr->firstPool;
    MemPool* second = first->next;
    void* a = MemMgrAlloc(8);
    void* b = MemMgrAlloc(8);
    void* c = MemMgrAlloc(8);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(MemPoolGetElementByData(first, a), nullptr);
    EXPECT_NE(MemPoolGetElementByData(first, b), nullptr);
    EXPECT_NE(MemPoolGetElementByData(second, c), nullptr);
    EXPECT_EQ(MemMgrAlloc(8), nullptr);
    EXPECT_EQ(first->freeCount, 0u);

    // The pattern makes the zero check below mean something, since a never-used element might be
    // zero anyway.
    std::memset(a, 0xAB, 8);
    EXPECT_EQ(MemMgrFree(a), 0u);
    EXPECT_EQ(first->freeCount, 1u);
    void* again = MemMgrAlloc(8);
    EXPECT_EQ(again, a);
    EXPECT_TRUE(AllZero(again, 8));
}

TEST_F(MemMgrTest, DataIsAlignedForAnyRecord)
{
    // Twelve is not a multiple of the usual strictest alignment of 16, so packed elements would
    // misalign the second one. Checking all three covers the step between elements.
    ASSERT_EQ(MemMgrAddPool(12, 3), 0u);
    for (int i = 0; i < 3; ++i) {
        void* p = MemMgrAlloc(12);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    }
}

TEST_F(MemMgrTest, FreeOfForeignPointerChangesNothing)
{
    ASSERT_EQ(MemMgrAddPool(8, 1), 0u);
    ASSERT_NE(MemMgrAlloc(8), nullptr);
    // The pointer lies in no pool, so it has to be refused by searching the pools, without writing
    // to it or trusting the bytes before it.
    static const char literal[] = "not a pool element";
    EXPECT_EQ(MemMgrFree(const_cast<char*>(literal)), 1u);
    EXPECT_EQ(MemMgrFree(nullptr), 1u);
    EXPECT_EQ(pMemMgr->firstPool->freeCount, 0u);
}

TEST_F(MemMgrTest, AddPoolRefusesZeroSizeOrCountAndCountsBytes)
{
    EXPECT_EQ(MemMgrAddPool(0, 10), 1u);
    EXPECT_EQ(MemMgrAddPool(8, 0), 1u);
    EXPECT_EQ(pMemMgr->firstPool, nullptr);
    // The product is 0xFFFFFFFE00000001, which cut to 32 bits would be 1. The size check must
    // catch this rather than create a tiny pool.
    EXPECT_EQ(MemMgrAddPool(0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
    ASSERT_EQ(MemMgrAddPool(8, 2), 0u);
    EXPECT_EQ(MemMgrGetNumAllocatedBytes(), pMemMgr->firstPool->totalBytes);
    // Two elements of 8 bytes make 16; the total also counts the bookkeeping around them.
    EXPECT_GT(MemMgrGetNumAllocatedBytes(), 16u);
    EXPECT_EQ(MemMgrAllocStatic(), nullptr);
    EXPECT_EQ(MemMgrAddMemoryBlock(64), 0u);
}

TEST(MemPool, ElementsAndMagics)
{
    MemPool* pool = MemPoolCreate(4, 2);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->magic, MEMPOOL_MAGIC);
    MemPoolElement* e1 = MemPoolGetElement(pool);
    MemPoolElement* e2 = MemPoolGetElement(pool);
    ASSERT_TRUE(e1 && e2);
    // Elements are handed out in chain order, the first free one each time.
    EXPECT_EQ(e1->next, e2);
    EXPECT_EQ(MemPoolGetElement(pool), nullptr);
    EXPECT_EQ(MemPoolGetElementByData(pool, e2->data), e2);
    EXPECT_EQ(MemPoolGetElementByData(pool, nullptr), nullptr);

    // Freeing a free element again raises the statistic again; allocation
    // still goes by the in-use flags.
    EXPECT_EQ(MemPoolFreeElement(e1), 0u);
    EXPECT_EQ(MemPoolFreeElement(e1), 0u);
    // Only e1 was released, yet the count says 2. That is why freeCount cannot tell whether an
    // element is available, and the second request below fails.
    EXPECT_EQ(pool->freeCount, 2u);
    EXPECT_EQ(MemPoolGetElement(pool), e1);
    EXPECT_EQ(MemPoolGetElement(pool), nullptr);

    EXPECT_EQ(MemPoolFreeElement(nullptr), 2u);
    // A zeroed record lacks the magic and is refused. It lives on the stack, so it must not reach
    // the release of memory.
    MemPool fake{};
    EXPECT_EQ(MemPoolFree(&fake), 2u);
    EXPECT_EQ(MemPoolGetElement(&fake), nullptr);
    EXPECT_EQ(MemPoolFree(nullptr), 2u);
    EXPECT_EQ(MemPoolFree(pool), 0u);
    EXPECT_EQ(MemPoolCreate(0, 1), nullptr);
}

TEST(MemBlock, BumpsWithoutAlignmentAndRefusesWhatDoesNotFit)
{
    MemBlock* block = MemBlockInit(8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MemBlockGet(block, 0), nullptr);
    // The two requests fill the block exactly, 3 + 5 = 8, and the second starts right after the
    // first. Callers cannot expect alignment, and one more byte no longer fits.
    auto* a = static_cast<char*>(MemBlockGet(block, 3));
    auto* b = static_cast<char*>(MemBlockGet(block, 5));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b, a + 3);
    EXPECT_TRUE(AllZero(a, 8));
    EXPECT_EQ(MemBlockGet(block, 1), nullptr);
    EXPECT_EQ(MemBlockGet(nullptr, 1), nullptr);
    EXPECT_EQ(MemBlockUninit(block), 0u);
    EXPECT_EQ(MemBlockUninit(nullptr), 1u);

    // One request may take the whole block, which guards the comparison with the remaining size
    // against being off by one.
    MemBlock* whole = MemBlockInit(8);
    EXPECT_NE(MemBlockGet(whole, 8), nullptr);
    EXPECT_EQ(MemBlockGet(whole, 1), nullptr);
    MemBlockUninit(whole);
}

TEST(MoveMemory, OverlappingRangesBothWays)
{
    std::array<char, 20> up{};
    std::memcpy(up.data(), "0123456789abcdefghi", 20);
    // The target starts inside the source. A copy from the front would overwrite bytes 4 to 9
    // before reading them and repeat 0123; copying from the end keeps 0123456789 whole.
    MoveMemory(up.data() + 4, up.data(), 10);
    EXPECT_EQ(std::string(up.data(), 20), std::string("01230123456789efghi\0", 20));

    std::array<char, 20> down{};
    std::memcpy(down.data(), "0123456789abcdefghi", 20);
    // Here the target lies before the source, so the safe direction is the opposite one, from the
    // front.
    MoveMemory(down.data(), down.data() + 4, 10);
    EXPECT_EQ(std::string(down.data(), 20), std::string("456789abcdabcdefghi\0", 20));

    MoveMemory(nullptr, down.data(), 3);
    MoveMemory(down.data(), nullptr, 3);
    MoveMemory(down.data(), down.data() + 1, 0);
    // Null on either side or a count of zero leaves the buffer as the last move left it.
    EXPECT_EQ(std::string(down.data(), 20), std::string("456789abcdabcdefghi\0", 20));
}

}  // namespace
