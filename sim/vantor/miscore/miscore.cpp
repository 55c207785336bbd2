// libmiscore stand-in: the data manager's client calls over the model of
// area vantor_dm. Requests to the data manager are logged (face miscore) and
// answered first by the fault rules (kivctl fault add SMILGetObjByOID
// timeout); a rule on SMILIsDataManagerReady makes it answer "not ready".
#pragma GCC visibility push(default)
#include "miscore.h"
#pragma GCC visibility pop

#include <cstdlib>
#include <cstring>
#include <string>

#include "dmmodel.hpp"
#include "simstate.hpp"
#include "vantorcall.hpp"

namespace {

namespace dm = vantorsim::dm;

constexpr s32 kNotFound = SM_STATUS_NOT_FOUND;
constexpr s32 kNotReady = SM_STATUS_UNSUCCESSFUL;

// A block handed across the C interface; the caller frees it with
// SMILFreeGeneric.
void* ToHeap(const void* data, size_t len) {
    // malloc(0) may return null, so an empty block still asks for one byte and null keeps meaning
    // out of memory.
    void* p = std::malloc(len != 0 ? len : 1);
    if (p != nullptr && len != 0) std::memcpy(p, data, len);
    return p;
}

u32 Get32(const void* p) {
    u32 v;
    // Copied rather than read through a u32 pointer, because a caller's offset need not be aligned
    // for u32.
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string Hex(u32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

}  // namespace

extern "C" {

booln SMILIsDataManagerReady(void) {
    // Stays false when a fault rule applies, since that branch sets the status alone.
    bool ready = false;
    s32 status = 0;
    {
        kivsim::StateLock lock;
        if (const auto fault = vantorsim::TakeFaultStatus("SMILIsDataManagerReady", {})) status = *fault;
        else ready = dm::Load().ready;
    }
    kivsim::LogRequest("miscore", "SMILIsDataManagerReady", {{"ready", ready ? "1" : "0"}}, status);
    return ready ? TRUE : FALSE;
}

void SMILFreeGeneric(void* pData) { std::free(pData); }

// The offset names a u32 inside the object that in turn holds the text's offset, both counted from
// the object's start. For a connector made by AddDimm with the name "A1" the size is 35, the u32
// at 28 holds 32, and the three bytes from 32 are copied. Null means a bad offset, text without a
// terminator or no memory.
astring* SMILDOGetByOffsetUTF8Str(const void* pObj, u32 offset) {
    if (pObj == nullptr) return nullptr;
    const auto* obj = static_cast<const char*>(pObj);
    const u32 size = Get32(obj);
    // Testing offset > size first keeps size - offset from wrapping below zero. The size comes
    // from the object's own header, so pObj must point to a whole object.
    if (size < SMIL_OBJ_HEADER_SIZE || offset > size || size - offset < 4) return nullptr;
    const u32 at = Get32(obj + offset);
    if (at >= size) return nullptr;
    const void* nul = std::memchr(obj + at, '\0', size - at);
    if (nul == nullptr) return nullptr;
    // The extra byte takes the terminator along.
    return static_cast<astring*>(ToHeap(obj + at, static_cast<const char*>(nul) - (obj + at) + 1));
}

// Failures all return null; the log alone tells them apart by status. A fault rule wins over "not
// ready", which wins over "not found".
void* SMILGetObjByOID(const u32* pOID) {
    if (pOID == nullptr) return nullptr;
    void* out = nullptr;
    s32 status = 0;
    {
        kivsim::StateLock lock;
        const kivsim::kiv::Args args{{"oid", std::to_string(*pOID)}};
        const dm::Model m = dm::Load();
        // Points into m, so the image has to be built while m is still alive.
        const dm::Object* o = m.ready ? dm::Find(m, *pOID) : nullptr;
        if (const auto fault = vantorsim::TakeFaultStatus("SMILGetObjByOID", args)) status = *fault;
        else if (!m.ready) status = kNotReady;
        else if (o == nullptr) status = kNotFound;
        else {
            const dm::Bytes image = dm::Image(*o);
            out = ToHeap(image.data(), image.size());
        }
    }
    kivsim::LogRequest("miscore", "SMILGetObjByOID", {{"oid", std::to_string(*pOID)}}, status);
    return out;
}

void* SMILListChildOIDByType(const u32* pOID, u16 objType) {
    if (pOID == nullptr) return nullptr;
    void* out = nullptr;
    s32 status = 0;
    const kivsim::kiv::Args args{{"oid", std::to_string(*pOID)}, {"type", Hex(objType)}};
    {
        kivsim::StateLock lock;
        const dm::Model m = dm::Load();
        const auto children = m.ready ? dm::Children(m, *pOID, objType) : std::vector<uint32_t>{};
        if (const auto fault = vantorsim::TakeFaultStatus("SMILListChildOIDByType", args)) status = *fault;
        else if (!m.ready) status = kNotReady;
        else if (children.empty()) status = kNotFound;
        else {
            // The count goes first, then the OIDs: children 4 and 6 give {2, 4, 6}, 12 bytes. No
            // children gives null, not a list with count 0.
            std::vector<u32> list{static_cast<u32>(children.size())};
            list.insert(list.end(), children.begin(), children.end());
            out = ToHeap(list.data(), list.size() * sizeof(u32));
        }
    }
    kivsim::LogRequest("miscore", "SMILListChildOIDByType", args, status);
    return out;
}

}  // extern "C"
