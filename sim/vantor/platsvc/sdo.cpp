// Reading self-describing binaries (layout in platsvc.h). Every entry is
// checked to lie inside the binary's own total size before it is read.
#include "internal.hpp"

#include <new>
#include <vector>

namespace {

// Reads, builds and edits binaries made of a header, a table of entries and the values those
// entries point to. Numbers are stored low byte first and accessed byte by byte, so neither
// alignment nor the machine's byte order matters. The header holds the signature at 0, the total
// size at 4, the entry count at 8 and flags at 10. SMSDOBinaryGetSize checks the header before
// other calls go on, and EntryAt then checks each entry. An SMSDOConfig collects fields in memory
// until SMSDOConfigToBinary writes them out; an array is a binary whose values are binaries
// themselves.
u32 Get32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 Get16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

// A table entry in decoded form; offset counts from the start of the binary, not from the end of
// the table.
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
    // Worked out in 64 bits, so a large index cannot wrap back into the table.
    const u64 at = SM_SDOB_HEADER_SIZE + static_cast<u64>(index) * SM_SDOB_ENTRY_SIZE;
    if (at + SM_SDOB_ENTRY_SIZE > total) return false;
    // Filled before the value's place is checked, so e counts only when true is returned. Byte 3
    // of an entry is not read.
    e = {Get16(b + at), b[at + 2], Get32(b + at + 4), Get32(b + at + 8)};
    // With a total of 100, offset 90 and size 10 pass while size 11 fails. The 64-bit sum keeps a
    // huge size from wrapping to a small one.
    return static_cast<u64>(e.offset) + e.size <= total && e.offset >= SM_SDOB_HEADER_SIZE;
}

}  // namespace

extern "C" {

// Returns 0 unless the signature matches and the whole table lies within the stated total. No
// length is passed, so the caller must own at least a full header at pData, and the stated total
// must really be there.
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
    // Written only for a valid binary, so callers set their flag beforehand, as
    // SMSDOBinaryArrayGetByIndex does.
    if (pIsArray != nullptr) *pIsArray = (Get16(b + 10) & SM_SDOB_FLAG_ARRAY) ? TRUE : FALSE;
    return Get16(b + 8);
}

s32 SMSDOBinaryGetDataByIndex(const void* pData, u32 index, u16* pFieldID, u8* pAttr, void* pValue,
                              u32* pValueSize) {
    if (SMSDOBinaryGetSize(pData, 0) == 0 || pValueSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    const auto* b = static_cast<const u8*>(pData);
    Entry e{};
    if (!EntryAt(b, index, e)) return SM_STATUS_NOT_FOUND;
    // Set before the copy, so the id and attribute arrive whatever status the copy gives.
    if (pFieldID != nullptr) *pFieldID = e.fid;
    if (pAttr != nullptr) *pAttr = e.attr;
    return platsvc::CopyOut(b + e.offset, e.size, pValue, pValueSize);
}

s32 SMSDOBinaryArrayGetByIndex(const void* pArray, u32 arraySize, u32 index, void* pBinary, u32* pBinarySize) {
    const u32 total = SMSDOBinaryGetSize(pArray, 0);
    // Here the caller does state the buffer's length, and a binary claiming more than that is
    // refused.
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

// ---- configurations and writing binaries ----

struct SMSDOConfig {
    // One field with its own copy of the bytes. SMSDOConfigAddData keeps each fid unique.
    struct Field {
        u16 fid;
        u8 attr;
        std::vector<u8> value;
    };
    // In the order of adding, which is also the order of indexes and of the entries written out.
    std::vector<Field> fields;
};

namespace {

constexpr u32 kMaxSDOBinary = 16u << 20;
// The largest count that the header's 16-bit field can hold.
constexpr u32 kMaxFields = 0xFFFF;

void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
void Put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

// The pointer goes into the fields vector and may be invalid after the next field is added.
const SMSDOConfig::Field* FindField(const SMSDOConfig* c, u16 fid) {
    for (const auto& f : c->fields)
        if (f.fid == fid) return &f;
    return nullptr;
}

// Summed in 64 bits because many fields, each within the limit, can together exceed 32 bits.
u64 BinarySizeOf(const SMSDOConfig* c) {
    u64 size = SM_SDOB_HEADER_SIZE + static_cast<u64>(c->fields.size()) * SM_SDOB_ENTRY_SIZE;
    for (const auto& f : c->fields) size += f.value.size();
    return size;
}

// Index of the entry of a field in a binary already checked.
bool FindEntry(const u8* b, u16 fid, u32& index, Entry& e) {
    const u16 count = Get16(b + 8);
    for (u32 i = 0; i < count; ++i)
        if (EntryAt(b, i, e) && e.fid == fid) {
            index = i;
            return true;
        }
    return false;
}

}  // namespace

extern "C" {

// Null when memory is short. The caller owns the result and ends it with SMSDOConfigFree, which
// accepts null.
SMSDOConfig* SMSDOConfigAlloc(void) { return new (std::nothrow) SMSDOConfig; }

void SMSDOConfigFree(SMSDOConfig* pConfig) { delete pConfig; }

s32 SMSDOConfigAddData(SMSDOConfig* pConfig, u16 fieldID, u8 typeCode, const void* pData, u32 dataSize,
                       booln replace) {
    // Null data is fine for an empty value, but the type code must have a bit set under
    // SM_SDO_TYPE_MASK.
    if (pConfig == nullptr || (pData == nullptr && dataSize != 0) || (typeCode & SM_SDO_TYPE_MASK) == 0 ||
        dataSize > kMaxSDOBinary)
        return SM_STATUS_BAD_PARAMETER;
    const auto* p = static_cast<const u8*>(pData);
    std::vector<u8> value(p, p + dataSize);
    for (auto& f : pConfig->fields)
        if (f.fid == fieldID) {
            // Without replace an existing field stays as it was. With it the field gets the new
            // type and bytes but keeps its index.
            if (!replace) return SM_STATUS_UNSUCCESSFUL;
            f.attr = typeCode;
            f.value = std::move(value);
            return SM_STATUS_SUCCESS;
        }
    if (pConfig->fields.size() >= kMaxFields) return SM_STATUS_NO_MEMORY;
    pConfig->fields.push_back({fieldID, typeCode, std::move(value)});
    return SM_STATUS_SUCCESS;
}

u32 SMSDOConfigGetCount(const SMSDOConfig* pConfig) {
    return pConfig != nullptr ? static_cast<u32>(pConfig->fields.size()) : 0;
}

s32 SMSDOConfigGetDataByIndex(const SMSDOConfig* pConfig, u32 index, u16* pFieldID, u8* pAttr, void* pValue,
                              u32* pValueSize) {
    if (pConfig == nullptr || pValueSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (index >= pConfig->fields.size()) return SM_STATUS_NOT_FOUND;
    const auto& f = pConfig->fields[index];
    if (pFieldID != nullptr) *pFieldID = f.fid;
    if (pAttr != nullptr) *pAttr = f.attr;
    return platsvc::CopyOut(f.value.data(), f.value.size(), pValue, pValueSize);
}

s32 SMSDOConfigGetDataByID(const SMSDOConfig* pConfig, u16 fieldID, u8* pAttr, void* pValue, u32* pValueSize) {
    if (pConfig == nullptr || pValueSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    const auto* f = FindField(pConfig, fieldID);
    if (f == nullptr) return SM_STATUS_NOT_FOUND;
    if (pAttr != nullptr) *pAttr = f->attr;
    return platsvc::CopyOut(f->value.data(), f->value.size(), pValue, pValueSize);
}

s32 SMSDOConfigGetBinarySize(const SMSDOConfig* pConfig, u32* pSize) {
    if (pConfig == nullptr || pSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    const u64 size = BinarySizeOf(pConfig);
    if (size > kMaxSDOBinary) return SM_STATUS_NO_MEMORY;
    *pSize = static_cast<u32>(size);
    return SM_STATUS_SUCCESS;
}

s32 SMSDOConfigToBinary(const SMSDOConfig* pConfig, void* pBinary, u32* pSize) {
    u32 size = 0;
    if (const s32 st = SMSDOConfigGetBinarySize(pConfig, &size); st != SM_STATUS_SUCCESS) return st;
    // The needed size goes back through pSize and nothing is written, so a call with a null
    // pBinary serves to ask for it.
    if (pBinary == nullptr || *pSize < size) {
        *pSize = size;
        return SM_STATUS_DATA_OVERRUN;
    }
    auto* b = static_cast<u8*>(pBinary);
    Put32(b, SM_SDOB_SIGNATURE);
    Put32(b + 4, size);
    Put16(b + 8, static_cast<u16>(pConfig->fields.size()));
    Put16(b + 10, 0);
    // Two cursors run side by side: at through the values, e through the table. With header H,
    // entry size E and fields of 3 and 5 bytes, the values land at H+2E and H+2E+3, and the total
    // is H+2E+8.
    u32 at = SM_SDOB_HEADER_SIZE + static_cast<u32>(pConfig->fields.size()) * SM_SDOB_ENTRY_SIZE;
    u32 e = SM_SDOB_HEADER_SIZE;
    for (const auto& f : pConfig->fields) {
        Put16(b + e, f.fid);
        b[e + 2] = f.attr;
        b[e + 3] = 0;
        Put32(b + e + 4, static_cast<u32>(f.value.size()));
        Put32(b + e + 8, at);
        // An empty vector may give a null data pointer, which memcpy must not receive even for 0
        // bytes.
        if (!f.value.empty()) std::memcpy(b + at, f.value.data(), f.value.size());
        at += static_cast<u32>(f.value.size());
        e += SM_SDOB_ENTRY_SIZE;
    }
    *pSize = size;
    return SM_STATUS_SUCCESS;
}

s32 SMSDOBinaryGetDataByID(const void* pData, u16 fieldID, u8* pAttr, void* pValue, u32* pValueSize) {
    if (SMSDOBinaryGetSize(pData, 0) == 0 || pValueSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    const auto* b = static_cast<const u8*>(pData);
    u32 index = 0;
    Entry e{};
    if (!FindEntry(b, fieldID, index, e)) return SM_STATUS_NOT_FOUND;
    if (pAttr != nullptr) *pAttr = e.attr;
    return platsvc::CopyOut(b + e.offset, e.size, pValue, pValueSize);
}

// *pBinarySize is the room on entry and the binary's size on success, so it must be set to the
// room again before another call that may need to grow.
s32 SMSDOBinarySetData(void* pBinary, u32* pBinarySize, u16 fieldID, u8 typeCode, const void* pData,
                       u32 dataSize) {
    const u32 total = SMSDOBinaryGetSize(pBinary, 0);
    if (total == 0 || pBinarySize == nullptr || *pBinarySize < total || (pData == nullptr && dataSize != 0) ||
        dataSize > kMaxSDOBinary)
        return SM_STATUS_BAD_PARAMETER;
    auto* b = static_cast<u8*>(pBinary);
    u32 index = 0;
    Entry e{};
    if (!FindEntry(b, fieldID, index, e)) return SM_STATUS_NOT_FOUND;
    const u32 at = SM_SDOB_HEADER_SIZE + index * SM_SDOB_ENTRY_SIZE;
    const bool last = e.offset + e.size == total;
    u32 offset = e.offset;
    u64 newTotal = total;
    if (last) {
        // With a total of 100 and a 10-byte value at 90, 14 new bytes make the total 104 and 4
        // make it 94.
        newTotal = static_cast<u64>(total) - e.size + dataSize;  // the tail grows or shrinks
    } else if (dataSize > e.size) {
        offset = total;  // moves to the end; the old bytes stay unused
        // With a total of 100 and a 10-byte value at 50, 14 new bytes go to 100 and the total
        // becomes 114. A value of 10 bytes or fewer stays at 50 and the total stays 100.
        newTotal = static_cast<u64>(total) + dataSize;
    }
    // Tested before the first write, so the binary is unchanged when this fails; *pBinarySize then
    // tells the size needed.
    if (newTotal > *pBinarySize || newTotal > kMaxSDOBinary) {
        *pBinarySize = static_cast<u32>(newTotal > 0xFFFFFFFFu ? 0xFFFFFFFFu : newTotal);
        return SM_STATUS_DATA_OVERRUN;
    }
    // memmove, because pData may lie inside this same binary.
    if (dataSize) std::memmove(b + offset, pData, dataSize);
    b[at + 2] = typeCode;
    Put32(b + at + 4, dataSize);
    Put32(b + at + 8, offset);
    Put32(b + 4, static_cast<u32>(newTotal));
    *pBinarySize = static_cast<u32>(newTotal);
    return SM_STATUS_SUCCESS;
}

// Must run before the first SMSDOBinaryArrayAddData, which needs a valid header with the array
// flag. The result is an empty array whose total is just the header.
s32 SMSDOBinaryArrayInitHeader(void* pArray, u32 size) {
    if (pArray == nullptr || size < SM_SDOB_HEADER_SIZE) return SM_STATUS_BAD_PARAMETER;
    auto* b = static_cast<u8*>(pArray);
    Put32(b, SM_SDOB_SIGNATURE);
    Put32(b + 4, SM_SDOB_HEADER_SIZE);
    Put16(b + 8, 0);
    Put16(b + 10, SM_SDOB_FLAG_ARRAY);
    return SM_STATUS_SUCCESS;
}

s32 SMSDOBinaryArrayAddData(void* pArray, u32* pArraySize, const void* pBinary, u32 binarySize) {
    const u32 total = SMSDOBinaryGetSize(pArray, 0);
    const u32 size = SMSDOBinaryGetSize(pBinary, 0);
    // The new element must be a complete binary within binarySize; only its own stated size is
    // copied, not any spare bytes behind it.
    if (total == 0 || pArraySize == nullptr || *pArraySize < total || size == 0 || size > binarySize)
        return SM_STATUS_BAD_PARAMETER;
    booln isArray = FALSE;
    const u32 count = SMSDOBinaryGetCount(pArray, &isArray);
    if (!isArray || count >= kMaxFields) return SM_STATUS_BAD_PARAMETER;
    // An added element costs its own bytes and one table entry: 40 bytes put into an empty array
    // of total H give H+E+40, with E the entry size.
    const u64 newTotal = static_cast<u64>(total) + SM_SDOB_ENTRY_SIZE + size;
    if (newTotal > *pArraySize || newTotal > kMaxSDOBinary) {
        *pArraySize = static_cast<u32>(newTotal > 0xFFFFFFFFu ? 0xFFFFFFFFu : newTotal);
        return SM_STATUS_DATA_OVERRUN;
    }
    auto* b = static_cast<u8*>(pArray);
    const u32 table = SM_SDOB_HEADER_SIZE + count * SM_SDOB_ENTRY_SIZE;
    // Make room for one entry: the values move up by an entry's size.
    std::memmove(b + table + SM_SDOB_ENTRY_SIZE, b + table, total - table);
    for (u32 i = 0; i < count; ++i) {
        u8* ent = b + SM_SDOB_HEADER_SIZE + i * SM_SDOB_ENTRY_SIZE;
        // The values have just moved, so each old offset must grow by the same amount or it would
        // point too low.
        Put32(ent + 8, Get32(ent + 8) + SM_SDOB_ENTRY_SIZE);
    }
    u8* ent = b + table;
    // Elements are found by index alone, so the field id and attribute stay 0.
    Put16(ent, 0);
    ent[2] = 0;
    ent[3] = 0;
    Put32(ent + 4, size);
    // The old values ended at total and now end one entry size higher, which is where the new
    // element starts.
    Put32(ent + 8, total + SM_SDOB_ENTRY_SIZE);
    // pBinary must not lie inside the array, since the bytes there have already been moved.
    std::memcpy(b + total + SM_SDOB_ENTRY_SIZE, pBinary, size);
    Put16(b + 8, static_cast<u16>(count + 1));
    Put32(b + 4, static_cast<u32>(newTotal));
    *pArraySize = static_cast<u32>(newTotal);
    return SM_STATUS_SUCCESS;
}

}  // extern "C"
