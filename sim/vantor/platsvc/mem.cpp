// Memory, growable strings and the export context.
#include "internal.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// Whether a 0-byte allocation answers none: a "noreply" rule for SMAllocMem,
// read once, on the first such request; allocations are not logged.
bool ZeroSizeRefused() {
    static std::once_flag once;
    static bool refused = false;
    std::call_once(once, [] {
        try {
            refused = platsvc::HasRule("SMAllocMem", "noreply");
        } catch (...) {
            refused = false;
        }
    });
    return refused;
}

}  // namespace

extern "C" {

void* SMAllocMem(size_t size) {
    if (size == 0 && ZeroSizeRefused()) return nullptr;
    return std::malloc(size ? size : 1);
}

void* SMReAllocMem(void* pMem, size_t size) { return std::realloc(pMem, size ? size : 1); }

void SMFreeMem(void* pMem) { std::free(pMem); }

void SMFreeGeneric(void* pMem) { std::free(pMem); }

s32 SMSSUTF8StrAlloc(SMSSUTF8Str* pSS, u32 capacity) {
    if (pSS == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (capacity == 0) capacity = 1;
    pSS->pStr = static_cast<astring*>(std::calloc(capacity, 1));
    if (pSS->pStr == nullptr) {
        pSS->capacity = 0;
        pSS->length = 0;
        return SM_STATUS_NO_MEMORY;
    }
    pSS->capacity = capacity;
    pSS->length = 0;
    return SM_STATUS_SUCCESS;
}

s32 SMSSUTF8StrNCatUTF8Str(SMSSUTF8Str* pSS, const astring* pSrc, u32 count) {
    if (pSS == nullptr || pSS->pStr == nullptr || (pSrc == nullptr && count != 0))
        return SM_STATUS_BAD_PARAMETER;
    // Room for the bytes and the trailing NUL, without wrapping 32 bits.
    const u64 need = static_cast<u64>(pSS->length) + count + 1;
    if (need > 0x7FFFFFFFu) return SM_STATUS_BAD_PARAMETER;
    if (need > pSS->capacity) {
        u64 cap = pSS->capacity ? pSS->capacity : 1;
        while (cap < need) cap *= 2;
        if (cap > 0x7FFFFFFFu) cap = need;
        auto* grown = static_cast<astring*>(std::realloc(pSS->pStr, static_cast<size_t>(cap)));
        if (grown == nullptr) return SM_STATUS_NO_MEMORY;
        pSS->pStr = grown;
        pSS->capacity = static_cast<u32>(cap);
    }
    if (count) std::memcpy(pSS->pStr + pSS->length, pSrc, count);
    pSS->length += count;
    pSS->pStr[pSS->length] = '\0';
    return SM_STATUS_SUCCESS;
}

void SMSSUTF8StrFree(SMSSUTF8Str* pSS) {
    if (pSS == nullptr) return;
    std::free(pSS->pStr);
    pSS->pStr = nullptr;
    pSS->capacity = 0;
    pSS->length = 0;
}

}  // extern "C"

namespace {
// The library's own context, current unless a client sets another. A plain
// lock-free word, so that signal handlers may switch it.
int gDefaultContext;
std::atomic<void*> gCurrentContext{&gDefaultContext};
static_assert(std::atomic<void*>::is_always_lock_free);
}  // namespace

extern "C" {

void* SMGetExportContext(void) { return gCurrentContext.load(); }

void SMSetExportContext(void* pContext) {
    gCurrentContext.store(pContext != nullptr ? pContext : &gDefaultContext);
}

void SMResetExportContext(void) { gCurrentContext.store(&gDefaultContext); }

}  // extern "C"
