// Reading the data-manager objects and OID lists libmiscore hands back: a
// word is read only inside the size the object gives itself, and a list
// only up to a bounded count.
#include <cstring>

#include "vaninst.hpp"

namespace vaninst {

namespace {

u32 Word(const void* p, u32 offset) {
    u32 v;
    std::memcpy(&v, static_cast<const char*>(p) + offset, sizeof v);
    return v;
}

}  // namespace

std::vector<u32> DMOIDList(const void* pList) {
    if (pList == nullptr) return {};
    const u32 count = Word(pList, 0);
    if (count > kMaxOIDListCount) return {};
    std::vector<u32> oids(count);
    if (count != 0) std::memcpy(oids.data(), static_cast<const char*>(pList) + sizeof(u32), count * sizeof(u32));
    return oids;
}

bool DMObjWord(const void* pObj, u32 offset, u32* pValue) {
    if (pObj == nullptr || pValue == nullptr) return false;
    const u32 size = Word(pObj, 0);
    if (size < SMIL_OBJ_HEADER_SIZE || offset < SMIL_OBJ_HEADER_SIZE || offset > size || size - offset < sizeof(u32))
        return false;
    *pValue = Word(pObj, offset);
    return true;
}

}  // namespace vaninst
