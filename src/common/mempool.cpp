// Fixed-size pools, the memory manager and the string block.
#include "mempool.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

// Carves heap memory into pools of equal elements and, separately, into bump-allocated blocks. A
// pool is a single zeroed allocation: its header, then elements that each carry a header of their
// own in front of the data. The manager chains pools in pMemMgr; allocation walks that chain for
// an exact size match and a free element, while release searches it for the element whose data
// pointer matches. MemMgrInit must come before pools are added, and MemMgrUninit ends the life of
// every pointer the manager's pools handed out.
MemMgr* pMemMgr = nullptr;

namespace {

// Every header and every data area starts on this boundary, so that pool
// data may hold any record.
constexpr size_t kAlign = alignof(std::max_align_t);

// With a 16-byte boundary, 40 becomes (40 + 15) / 16 * 16 = 48, while 48 stays 48.
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

constexpr size_t kPoolHeader = RoundUp(sizeof(MemPool));
constexpr size_t kElementHeader = RoundUp(sizeof(MemPoolElement));
constexpr size_t kBlockHeader = RoundUp(sizeof(MemBlock));

// One zero-filled heap allocation; null when memory is exhausted.
std::byte* AllocateZeroed(size_t bytes)
{
    // make_unique value-initialises the array, which is what zeroes it. The caller owns the raw
    // pointer and gives it back through Release.
    try {
        return std::make_unique<std::byte[]>(bytes).release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The temporary owner deletes the array at the closing brace. It needs the very pointer
// AllocateZeroed returned; pool and block headers qualify because they sit at the start of their
// allocations.
void Release(void* allocation) { std::unique_ptr<std::byte[]> owner(static_cast<std::byte*>(allocation)); }

bool ValidPool(const MemPool* pool) { return pool != nullptr && pool->magic == MEMPOOL_MAGIC; }
bool ValidBlock(const MemBlock* block) { return block != nullptr && block->magic == MEMBLOCK_MAGIC; }

}  // namespace

// ---------------------------------------------------------------------------
// Pools

MemPool* MemPoolCreate(uint32_t elementSize, uint32_t count)
{
    if (elementSize == 0 || count == 0) {
        return nullptr;
    }
    // If both sizes round to 16 and the element header takes 48 bytes, 100-byte elements get a
    // stride of 48 + 112 = 160, and ten of them need 1600 bytes plus the pool header.
    const size_t stride = kElementHeader + RoundUp(elementSize);
    // A stride near 2^32 times a count near 2^32 can pass 64 bits, so the product is formed in 128
    // bits before the limit is tested.
    const unsigned __int128 total = static_cast<unsigned __int128>(stride) * count + kPoolHeader;
    if (total > UINT32_MAX) {
        return nullptr;  // the header counts its bytes in 32 bits
    }
    std::byte* base = AllocateZeroed(static_cast<size_t>(total));
    if (base == nullptr) {
        return nullptr;
    }
    // Called without arguments, construct_at value-initialises the header, so next starts null.
    // MemMgrAddPool relies on that when it links the pool at the tail.
    auto* pool = std::construct_at(reinterpret_cast<MemPool*>(base));
    pool->magic = MEMPOOL_MAGIC;
    pool->elementCount = count;
    pool->freeCount = count;
    pool->elementSize = elementSize;
    pool->totalBytes = static_cast<uint32_t>(total);
    MemPoolElement* previous = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        std::byte* at = base + kPoolHeader + static_cast<size_t>(i) * stride;
        auto* element = std::construct_at(reinterpret_cast<MemPoolElement*>(at));
        element->magic = MEMPOOL_ELEMENT_MAGIC;
        element->data = at + kElementHeader;
        element->size = elementSize;
        element->inUse = 0;
        element->pool = pool;
        element->next = nullptr;
        if (previous == nullptr) {
            pool->firstElement = element;
        } else {
            previous->next = element;
        }
        previous = element;
    }
    return pool;
}

uint32_t MemPoolFree(MemPool* pool)
{
    if (!ValidPool(pool)) {
        return MEM_BAD_POOL;
    }
    pool->magic = 0;
    // Header and elements share one allocation, so this also ends every element and data pointer
    // of the pool.
    Release(pool);
    return MEM_OK;
}

MemPoolElement* MemPoolGetElement(MemPool* pool)
{
    if (!ValidPool(pool)) {
        return nullptr;
    }
    // The first free element in address order wins, so a recently freed low element is reused
    // before higher ones. The scan is linear in the pool's element count.
    for (MemPoolElement* e = pool->firstElement; e != nullptr; e = e->next) {
        if (e->inUse == 0) {
            e->inUse = 1;
            --pool->freeCount;
            return e;
        }
    }
    return nullptr;
}

MemPoolElement* MemPoolGetElementByData(MemPool* pool, const void* data)
{
    if (!ValidPool(pool) || data == nullptr) {
        return nullptr;
    }
    for (MemPoolElement* e = pool->firstElement; e != nullptr; e = e->next) {
        // Only the exact start of an element's data matches; a pointer into its middle finds
        // nothing.
        if (e->data == data) {
            return e;
        }
    }
    return nullptr;
}

uint32_t MemPoolFreeElement(MemPoolElement* element)
{
    if (element == nullptr || element->magic != MEMPOOL_ELEMENT_MAGIC) {
        return MEM_BAD_POOL;
    }
    std::memset(element->data, 0, element->size);
    element->inUse = 0;
    ++element->pool->freeCount;
    return MEM_OK;
}

// ---------------------------------------------------------------------------
// Memory manager

uint32_t MemMgrInit()
{
    if (pMemMgr != nullptr) {
        return MEM_FAILED;
    }
    try {
        pMemMgr = std::make_unique<MemMgr>().release();
    } catch (const std::bad_alloc&) {
        return MEM_FAILED;
    }
    return MEM_OK;
}

uint32_t MemMgrUninit()
{
    if (pMemMgr == nullptr) {
        return MEM_OK;
    }
    // The local owner deletes the manager record on return, after the loop has freed the pools it
    // lists.
    std::unique_ptr<MemMgr> mgr(pMemMgr);
    pMemMgr = nullptr;
    MemPool* pool = mgr->firstPool;
    while (pool != nullptr) {
        // The link lives inside the pool's own allocation, so it must be read before MemPoolFree
        // releases it.
        MemPool* next = pool->next;
        MemPoolFree(pool);
        pool = next;
    }
    return MEM_OK;
}

uint32_t MemMgrAddPool(uint32_t elementSize, uint32_t count)
{
    if (pMemMgr == nullptr) {
        return MEM_FAILED;
    }
    MemPool* pool = MemPoolCreate(elementSize, count);
    if (pool == nullptr) {
        return MEM_FAILED;
    }
    // Walking the address of each link lets an empty list and a filled one share the same append.
    // Older pools stay in front and are asked first.
    MemPool** link = &pMemMgr->firstPool;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = pool;
    pMemMgr->totalBytes += pool->totalBytes;
    return MEM_OK;
}

void* MemMgrAlloc(uint32_t size)
{
    if (pMemMgr == nullptr) {
        return nullptr;
    }
    for (MemPool* pool = pMemMgr->firstPool; pool != nullptr; pool = pool->next) {
        if (pool->elementSize != size) {
            continue;
        }
        MemPoolElement* element = MemPoolGetElement(pool);
        // A full pool does not end the search: a later pool of the same element size may still
        // have room.
        if (element != nullptr) {
            std::memset(element->data, 0, element->size);
            return element->data;
        }
    }
    return nullptr;
}

uint32_t MemMgrFree(void* data)
{
    if (pMemMgr == nullptr || data == nullptr) {
        return MEM_FAILED;
    }
    // The pointer carries no size, so pools of every size are searched until one recognises it.
    for (MemPool* pool = pMemMgr->firstPool; pool != nullptr; pool = pool->next) {
        MemPoolElement* element = MemPoolGetElementByData(pool, data);
        if (element != nullptr) {
            return MemPoolFreeElement(element);
        }
    }
    return MEM_FAILED;
}

// Counts whole pool allocations, headers and free elements included, not the bytes currently
// handed out.
uint32_t MemMgrGetNumAllocatedBytes() { return pMemMgr == nullptr ? 0 : pMemMgr->totalBytes; }

void* MemMgrAllocStatic() { return nullptr; }

uint32_t MemMgrAddMemoryBlock(uint32_t size)
{
    // Nothing keeps such a block, so it is released again at once rather
    // than leaked; the answer says whether one of that size could be made.
    MemBlock* block = MemBlockInit(size);
    if (block == nullptr) {
        return MEM_FAILED;
    }
    MemBlockUninit(block);
    return MEM_OK;
}

// ---------------------------------------------------------------------------
// String block

MemBlock* MemBlockInit(uint32_t size)
{
    std::byte* base = AllocateZeroed(kBlockHeader + size);
    if (base == nullptr) {
        return nullptr;
    }
    auto* block = std::construct_at(reinterpret_cast<MemBlock*>(base));
    block->magic = MEMBLOCK_MAGIC;
    block->start = reinterpret_cast<char*>(base + kBlockHeader);
    block->nextFree = block->start;
    block->end = block->start + size;
    return block;
}

void* MemBlockGet(MemBlock* block, uint32_t n)
{
    if (n == 0 || !ValidBlock(block)) {
        return nullptr;
    }
    // An exact fit is allowed: from a block of 10, requests for 4 and 6 succeed and a further 1
    // gets null. Pieces are packed without alignment, and a single piece cannot be given back;
    // only MemBlockUninit frees them, all together.
    if (static_cast<size_t>(block->end - block->nextFree) < n) {
        return nullptr;
    }
    char* piece = block->nextFree;
    block->nextFree += n;
    return piece;
}

uint32_t MemBlockUninit(MemBlock* block)
{
    if (!ValidBlock(block)) {
        return MEM_FAILED;
    }
    block->magic = 0;
    Release(block);
    return MEM_OK;
}

// ---------------------------------------------------------------------------

void MoveMemory(void* destination, const void* source, uint32_t length)
{
    if (destination == nullptr || source == nullptr || length == 0 || destination == source) {
        return;
    }
    std::memmove(destination, source, length);
}
