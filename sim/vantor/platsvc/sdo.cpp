// Reading self-describing binaries (layout in platsvc.h). Every entry is
// checked to lie inside the binary's own total size before it is read.
#include "internal.hpp"

namespace {

u32 Get32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 Get16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

struct Entry {
    u16 fid;
    u8 attr;
    u32 size;
    u32 offset;
};

// Entry i of a binary whose total size is checked, when it lies inside.
bool EntryAt(const u8* b, u32 index, Entry& e) {
    const u32 total = Get32(b + 4);
    const u16 count = Get16(b + 8);
    if (index >= count) return false;
    const u64 at = SM_SDOB_HEADER_SIZE + static_cast<u64>(index) * SM_SDOB_ENTRY_SIZE;
    if (at + SM_SDOB_ENTRY_SIZE > total) return false;
    e = {Get16(b + at), b[at + 2], Get32(b + at + 4), Get32(b + at + 8)};
    return static_cast<u64>(e.offset) + e.size <= total && e.offset >= SM_SDOB_HEADER_SIZE;
}

}  // namespace

extern "C" {

u32 SMSDOBinaryGetSize(const void* pData, u32 flags) {
    (void)flags;
    if (pData == nullptr) return 0;
    const auto* b = static_cast<const u8*>(pData);
    if (Get32(b) != SM_SDOB_SIGNATURE) return 0;
    const u32 total = Get32(b + 4);
    const u64 table = SM_SDOB_HEADER_SIZE + static_cast<u64>(Get16(b + 8)) * SM_SDOB_ENTRY_SIZE;
    return (total >= SM_SDOB_HEADER_SIZE && table <= total) ? total : 0;
}

u32 SMSDOBinaryGetCount(const void* pData, booln* pIsArray) {
    if (SMSDOBinaryGetSize(pData, 0) == 0) return 0;
    const auto* b = static_cast<const u8*>(pData);
    if (pIsArray != nullptr) *pIsArray = (Get16(b + 10) & SM_SDOB_FLAG_ARRAY) ? TRUE : FALSE;
    return Get16(b + 8);
}

s32 SMSDOBinaryGetDataByIndex(const void* pData, u32 index, u16* pFieldID, u8* pAttr, void* pValue,
                              u32* pValueSize) {
    if (SMSDOBinaryGetSize(pData, 0) == 0 || pValueSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    const auto* b = static_cast<const u8*>(pData);
    Entry e{};
    if (!EntryAt(b, index, e)) return SM_STATUS_NOT_FOUND;
    if (pFieldID != nullptr) *pFieldID = e.fid;
    if (pAttr != nullptr) *pAttr = e.attr;
    return platsvc::CopyOut(b + e.offset, e.size, pValue, pValueSize);
}

s32 SMSDOBinaryArrayGetByIndex(const void* pArray, u32 arraySize, u32 index, void* pBinary, u32* pBinarySize) {
    const u32 total = SMSDOBinaryGetSize(pArray, 0);
    if (total == 0 || total > arraySize || pBinarySize == nullptr) return SM_STATUS_BAD_PARAMETER;
    booln isArray = FALSE;
    SMSDOBinaryGetCount(pArray, &isArray);
    if (!isArray) return SM_STATUS_BAD_PARAMETER;
    const auto* b = static_cast<const u8*>(pArray);
    Entry e{};
    if (!EntryAt(b, index, e)) return SM_STATUS_NOT_FOUND;
    return platsvc::CopyOut(b + e.offset, e.size, pBinary, pBinarySize);
}

}  // extern "C"
