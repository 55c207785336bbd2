// Singly linked lists over the memory pools.
#include "list.h"

#include "mempool.h"

// Makes a node and its payload as two pool blocks and returns the payload, not the node;
// ListGetObjectByData leads back to the node that ListFreeObject wants. The node goes to the end,
// found by walking the list.
void* ListAllocateObject(ListObject** head, uint32_t payloadSize)
{
    if (head == nullptr || payloadSize == 0) {
        return nullptr;
    }
    auto* node = static_cast<ListObject*>(MemMgrAlloc(LIST_NODE_SIZE));
    if (node == nullptr) {
        return nullptr;
    }
    void* payload = MemMgrAlloc(payloadSize);
    if (payload == nullptr) {
        // Nothing is linked yet, so giving the node back leaves the list as it was.
        MemMgrFree(node);
        return nullptr;
    }
    node->data = payload;
    node->next = nullptr;
    ListObject** link = head;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = node;
    return payload;
}

uint32_t ListFreeObject(ListObject** head, ListObject* node)
{
    if (head == nullptr || node == nullptr) {
        return 1;
    }
    // Walks the links themselves, so the head is unlinked like any other node.
    ListObject** link = head;
    while (*link != nullptr && *link != node) {
        link = &(*link)->next;
    }
    if (*link == nullptr) {
        return 1;  // not in this list
    }
    *link = node->next;
    // Both blocks are given back even if the first call fails; the payload's error is reported
    // first.
    const uint32_t payloadResult = MemMgrFree(node->data);
    const uint32_t nodeResult = MemMgrFree(node);
    return payloadResult != 0 ? payloadResult : nodeResult;
}

uint32_t ListFreeAll(ListObject** head)
{
    if (head == nullptr) {
        return 1;
    }
    uint32_t result = 0;
    while (*head != nullptr) {
        // The head is found at once, so no walk is needed.
        result = ListFreeObject(head, *head);
    }
    return result;
}

ListObject* ListGetFirst(ListObject* head) { return head; }

ListObject* ListGetNext(ListObject* node) { return node == nullptr ? nullptr : node->next; }

ListObject* ListGetLast(ListObject* head)
{
    ListObject* node = head;
    while (node != nullptr && node->next != nullptr) {
        node = node->next;
    }
    return node;
}

ListObject* ListGetObjectByData(ListObject* head, const void* data)
{
    if (data == nullptr) {
        return nullptr;
    }
    for (ListObject* node = head; node != nullptr; node = node->next) {
        if (node->data == data) {
            return node;
        }
    }
    return nullptr;
}

// Takes no lock; it just reports 0.
uint32_t ListLock() { return 0; }
uint32_t ListUnlock() { return 0; }
