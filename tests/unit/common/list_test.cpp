/*
 * Tests of a linked list whose nodes and data elements both come from the fixed-size pools of the
 * memory manager. The fixture sets up one pool for nodes and one for data, six elements each, so
 * the tests can exhaust them and count what comes back. The head pointer belongs to the caller and
 * is passed by address where a call may change it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "list.h"
#include "mempool.h"

namespace {

// Pools serve one exact size, so the size requested for the list must match the pool made from
// this struct: four 32-bit fields, 16 bytes.
struct Payload {
    uint32_t id;
    uint32_t pad[3];
};

class ListTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(MemMgrInit(), 0u);
        ASSERT_EQ(MemMgrAddPool(LIST_NODE_SIZE, 6), 0u);
        ASSERT_EQ(MemMgrAddPool(sizeof(Payload), 6), 0u);
        // Pools are chained in the order they were added, so swapping the two calls above would
        // swap these pointers.
        nodes_ = pMemMgr->firstPool;
        payloads_ = nodes_->next;
    }
    void TearDown() override { MemMgrUninit(); }

    // Appends an element and stores its id; null means that a pool had nothing left.
    Payload* Add(ListObject** head, uint32_t id)
    {
        auto* p = static_cast<Payload*>(ListAllocateObject(head, sizeof(Payload)));
        if (p != nullptr) {
            p->id = id;
        }
        return p;
    }
    static std::vector<uint32_t> Ids(ListObject* head)
    {
        std::vector<uint32_t> ids;
        for (ListObject* n = ListGetFirst(head); n != nullptr; n = ListGetNext(n)) {
            ids.push_back(static_cast<Payload*>(n->data)->id);
        }
        return ids;
    }

    // Both pools belong to the manager and are gone after TearDown.
    MemPool* nodes_ = nullptr;
    MemPool* payloads_ = nullptr;
};

TEST_F(ListTest, KeepsInsertionOrder)
{
    ListObject* head = nullptr;
    Add(&head, 1);
    Add(&head, 2);
    Payload* third = Add(&head, 3);
    EXPECT_EQ(Ids(head), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ListGetLast(head)->data, third);
    EXPECT_EQ(ListGetObjectByData(head, third), ListGetLast(head));
    EXPECT_EQ(ListGetObjectByData(head, nullptr), nullptr);
    EXPECT_EQ(ListGetLast(nullptr), nullptr);
    EXPECT_EQ(ListGetNext(nullptr), nullptr);
}

TEST_F(ListTest, FreeFirstLastAndForeignNode)
{
    ListObject* head = nullptr;
    Add(&head, 1);
    Add(&head, 2);
    Add(&head, 3);
    ListObject* other = nullptr;
    Add(&other, 9);

    // A node of another list is refused with 1 and neither list changes, so membership is checked
    // before anything is unlinked.
    EXPECT_EQ(ListFreeObject(&head, other), 1u);
    EXPECT_EQ(Ids(head), (std::vector<uint32_t>{1, 2, 3}));
    // Removing the first node moves the caller's head to the second, which is why the call takes
    // its address.
    EXPECT_EQ(ListFreeObject(&head, head), 0u);
    EXPECT_EQ(Ids(head), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(ListFreeObject(&head, ListGetLast(head)), 0u);
    EXPECT_EQ(Ids(head), (std::vector<uint32_t>{2}));
    EXPECT_EQ(ListFreeObject(nullptr, head), 1u);
    EXPECT_EQ(ListFreeObject(&head, nullptr), 1u);
}

TEST_F(ListTest, AllocationFailureChangesNothing)
{
    ListObject* head = nullptr;
    // An element needs a node and a data block. When the data cannot be served, the node count
    // must end where it began and the head stay null.
    const uint32_t freeNodes = nodes_->freeCount;
    EXPECT_EQ(ListAllocateObject(&head, 24), nullptr);  // no pool of 24 bytes
    EXPECT_EQ(nodes_->freeCount, freeNodes);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(ListAllocateObject(&head, 0), nullptr);
    EXPECT_EQ(ListAllocateObject(nullptr, sizeof(Payload)), nullptr);
    // A freed node is in use no more: the pool serves it again.
    for (uint32_t i = 0; i < 6; ++i) {
        ASSERT_NE(Add(&head, i), nullptr);
    }
    EXPECT_EQ(Add(&head, 7), nullptr);
    EXPECT_EQ(Ids(head).size(), 6u);
}

TEST_F(ListTest, FreeAllReturnsEveryElement)
{
    ListObject* head = nullptr;
    Add(&head, 1);
    Add(&head, 2);
    Add(&head, 3);
    // Of 12 elements in the two pools, three list entries take three nodes and three data blocks.
    EXPECT_EQ(nodes_->freeCount + payloads_->freeCount, 6u);
    EXPECT_EQ(ListFreeAll(&head), 0u);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(nodes_->freeCount + payloads_->freeCount, 12u);
    EXPECT_EQ(ListFreeAll(nullptr), 1u);
    EXPECT_EQ(ListLock(), 0u);
    EXPECT_EQ(ListUnlock(), 0u);
    // Unlocking once more than locking is still reported as success.
    EXPECT_EQ(ListUnlock(), 0u);
}

}  // namespace
