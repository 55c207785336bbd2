// Library loading, plain and by client tag.
#include "internal.hpp"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// One loaded library per client tag; what is left is unloaded at exit.
struct TaggedLibraries {
    std::mutex lock;
    std::map<std::string, void*> byTag;
    ~TaggedLibraries() {
        for (auto& [tag, h] : byTag) dlclose(h);
    }
};

TaggedLibraries& Tagged() {
    static TaggedLibraries t;
    return t;
}

}  // namespace

extern "C" {

void* SMLibLoad(const astring* pPathFileName) {
    if (pPathFileName == nullptr || *pPathFileName == '\0') return nullptr;
    return dlopen(pPathFileName, RTLD_NOW | RTLD_LOCAL);
}

void* SMLibLinkToExportFN(void* hLib, const astring* pSymbolName) {
    if (hLib == nullptr || pSymbolName == nullptr) return nullptr;
    return dlsym(hLib, pSymbolName);
}

s32 SMLibUnLinkFromExportFN(void* hLib, const astring* pSymbolName) {
    // Nothing is held per symbol; the link ends with the library.
    return (hLib != nullptr && pSymbolName != nullptr) ? SM_STATUS_SUCCESS : SM_STATUS_BAD_PARAMETER;
}

s32 SMLibUnLoad(void* hLib) {
    if (hLib == nullptr) return SM_STATUS_BAD_PARAMETER;
    return dlclose(hLib) == 0 ? SM_STATUS_SUCCESS : SM_STATUS_GENERIC_FAILURE;
}

void* SMFLibLinkToExportFN(const astring* pClientTag, const astring* pPathFileName,
                           const astring* pSymbolName) {
    if (pClientTag == nullptr || pPathFileName == nullptr || pSymbolName == nullptr) return nullptr;
    TaggedLibraries& t = Tagged();
    std::lock_guard<std::mutex> g(t.lock);
    void*& h = t.byTag[pClientTag];
    if (h == nullptr) h = dlopen(pPathFileName, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        t.byTag.erase(pClientTag);
        return nullptr;
    }
    return dlsym(h, pSymbolName);
}

s32 SMFLibUnLoad(const astring* pClientTag) {
    if (pClientTag == nullptr) return SM_STATUS_BAD_PARAMETER;
    TaggedLibraries& t = Tagged();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byTag.find(pClientTag);
    if (it == t.byTag.end()) return SM_STATUS_NOT_FOUND;
    const int rc = dlclose(it->second);
    t.byTag.erase(it);
    return rc == 0 ? SM_STATUS_SUCCESS : SM_STATUS_GENERIC_FAILURE;
}

}  // extern "C"
