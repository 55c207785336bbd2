// clearmemfailures' walk over data-manager objects and OID lists of any
// content. The fake data manager keeps its own framing (an object is as long
// as its size word says, a list holds its count of OIDs), as the real one
// does; everything inside is the fuzzer's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vaninst.hpp"

namespace {

std::vector<std::vector<uint8_t>> gChunks;
int32_t gClearStatus = 0;

void* Copy(const std::vector<uint8_t>& bytes) {
    void* p = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (p != nullptr && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

const std::vector<uint8_t>* Chunk(uint32_t key) {
    if (gChunks.empty()) return nullptr;
    return &gChunks[key % gChunks.size()];
}

booln Ready() { return TRUE; }
void Free(void* p) { std::free(p); }

void* GetObj(const u32* pOID) {
    const auto* c = Chunk(*pOID);
    if (c == nullptr || c->size() < 4) return nullptr;
    std::vector<uint8_t> obj = *c;
    u32 size;
    std::memcpy(&size, obj.data(), 4);
    if (size > obj.size()) {
        size = static_cast<u32>(obj.size());
        std::memcpy(obj.data(), &size, 4);
    }
    return Copy(obj);
}

astring* GetStr(const void* pObj, u32 offset) {
    const auto* obj = static_cast<const char*>(pObj);
    u32 size, at;
    std::memcpy(&size, obj, 4);
    if (offset > size || size - offset < 4) return nullptr;
    std::memcpy(&at, obj + offset, 4);
    if (at >= size) return nullptr;
    const void* nul = std::memchr(obj + at, 0, size - at);
    if (nul == nullptr) return nullptr;
    return static_cast<astring*>(Copy(std::vector<uint8_t>(obj + at, static_cast<const char*>(nul) + 1)));
}

void* ListChildren(const u32* pOID, u16 type) {
    const auto* c = Chunk(*pOID * 31u + type);
    if (c == nullptr || c->size() < 4 || (*c)[0] == 0xFF) return nullptr;
    std::vector<uint8_t> list = *c;
    u32 count;
    std::memcpy(&count, list.data(), 4);
    const u32 room = static_cast<u32>((list.size() - 4) / 4);
    // A count over the bound is the walker's to refuse.
    if (count > room && count <= vaninst::kMaxOIDListCount) count = room;
    if (count > vaninst::kMaxOIDListCount) list.resize(4);
    std::memcpy(list.data(), &count, 4);
    return Copy(list);
}

s32 Clear(const u32*, u32) { return gClearStatus; }

CDTEntry gTable[] = {{"hello", CMDHello}};
const VNCmdModuleInfo kInfo = {"fuzz_vaninst_dmobj", "memory walk", "0"};

}  // namespace

// The framework asks every tool for its table and name.
CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(gTable, pCount); }
const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kInfo; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool listOnly = (data[0] & 1) != 0;
    gClearStatus = (data[0] & 2) != 0 ? 11 : 0;
    const bool all = (data[0] & 4) != 0;
    // Chunks: a length byte, then that many bytes.
    gChunks.clear();
    for (size_t i = 1; i < size;) {
        const size_t len = data[i++];
        const size_t take = len < size - i ? len : size - i;
        gChunks.emplace_back(data + i, data + i + take);
        i += take;
    }
    static FILE* sink = std::fopen("/dev/null", "w");
    VNCmdControl ctl{};
    ctl.pOutStream = sink;
    ctl.pErrStream = sink;
    const vaninst::MemFailClient client{Ready, Free, GetStr, GetObj, ListChildren, Clear};
    static const char kAll[] = "all\0";
    static const char kNames[] = "DIMM_A\0\x01\0";
    vaninst::ClearMemFailuresWalk(&ctl, client, listOnly, all ? kAll : kNames, 0x1F);
    return 0;
}
