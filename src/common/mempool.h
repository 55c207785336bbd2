// Fixed-size memory pools, the memory manager that owns them, the string
// block (a bump allocator) and an overlap-safe byte move. The object manager
// takes all its records from here once it has started: a request is served
// only by a pool whose element size equals the request exactly.
#pragma once

#include <cstdint>

constexpr uint32_t MEMPOOL_MAGIC = 0x7C232F81u;
constexpr uint32_t MEMPOOL_ELEMENT_MAGIC = 0x309D7438u;
constexpr uint32_t MEMBLOCK_MAGIC = 0x83721409u;

// Results of the pool and block operations.
enum MemStatus : uint32_t {
    MEM_OK = 0,
    MEM_FAILED = 1,      // manager / block operations
    MEM_BAD_POOL = 2,    // null record or wrong magic (pool operations)
};

struct MemPool;

// Header in front of every element's data bytes.
struct MemPoolElement {
    uint32_t magic;                 // MEMPOOL_ELEMENT_MAGIC
    void* data;                     // first byte after this header
    uint32_t size;                  // the pool's element size
    uint32_t inUse;                 // 0 or 1
    MemPool* pool;                  // owning pool
    MemPoolElement* next;           // next element of the pool, address order
};

// Header of one pool allocation; the elements follow it.
struct MemPool {
    uint32_t magic;                 // MEMPOOL_MAGIC
    uint32_t elementCount;
    uint32_t freeCount;             // statistic; allocation goes by inUse
    uint32_t elementSize;
    uint32_t totalBytes;            // size of the whole allocation
    MemPoolElement* firstElement;
    MemPool* next;                  // manager's list, creation order
};

struct MemMgr {
    MemPool* firstPool;
    uint32_t totalBytes;
};

// The one manager of the process; null before MemMgrInit and after MemMgrUninit.
extern MemMgr* pMemMgr;

// Header of a string block; its bytes follow it.
struct MemBlock {
    uint32_t magic;                 // MEMBLOCK_MAGIC
    char* start;
    char* nextFree;
    char* end;                      // one past the last usable byte
};

// Memory manager.
uint32_t MemMgrInit();                                       // 0, 1 when it exists already
uint32_t MemMgrUninit();                                     // 0; frees every pool
uint32_t MemMgrAddPool(uint32_t elementSize, uint32_t count);// 0, 1
void* MemMgrAlloc(uint32_t size);                            // zeroed data or null
uint32_t MemMgrFree(void* data);                             // 0, 1 for a pointer of no pool
uint32_t MemMgrGetNumAllocatedBytes();
void* MemMgrAllocStatic();                                   // always null
uint32_t MemMgrAddMemoryBlock(uint32_t size);                // 0, 1 (block not kept)

// Pools.
MemPool* MemPoolCreate(uint32_t elementSize, uint32_t count);
uint32_t MemPoolFree(MemPool* pool);                         // 0, 2
MemPoolElement* MemPoolGetElement(MemPool* pool);            // marks it in use
MemPoolElement* MemPoolGetElementByData(MemPool* pool, const void* data);
uint32_t MemPoolFreeElement(MemPoolElement* element);        // 0, 2; zeroes the data

// String block.
MemBlock* MemBlockInit(uint32_t size);
void* MemBlockGet(MemBlock* block, uint32_t n);              // null when n is 0 or it does not fit
uint32_t MemBlockUninit(MemBlock* block);                    // 0, 1

// Overlap-safe move; nothing for null pointers, length 0 or equal pointers.
void MoveMemory(void* destination, const void* source, uint32_t length);
