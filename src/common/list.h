// Singly linked lists whose nodes (8-byte elements) and payloads come from
// the memory pools. A list is the pointer to its first node; entries are
// appended, so a list keeps insertion order.
#pragma once

#include <cstdint>

struct ListObject {
    void* data;            // payload, a pool element of its exact size
    ListObject* next;      // null at the tail
};

// Nodes are served from the pools of this element size (two pointers: 16
// bytes in the 64-bit build); the pool owner creates those pools.
constexpr uint32_t LIST_NODE_SIZE = sizeof(ListObject);

// Appends a node with a zeroed payload of payloadSize bytes; returns the
// payload, or null with nothing changed.
void* ListAllocateObject(ListObject** head, uint32_t payloadSize);
// 0; 1 for a null argument or a node not in the list.
uint32_t ListFreeObject(ListObject** head, ListObject* node);
// Frees every node and payload; result of the last release, 1 for null.
uint32_t ListFreeAll(ListObject** head);

ListObject* ListGetFirst(ListObject* head);
ListObject* ListGetNext(ListObject* node);
ListObject* ListGetLast(ListObject* head);
ListObject* ListGetObjectByData(ListObject* head, const void* data);

// Lock hooks; korvex is single-threaded, so they do nothing and answer 0.
uint32_t ListLock();
uint32_t ListUnlock();
