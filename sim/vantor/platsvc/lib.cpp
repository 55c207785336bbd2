// Library loading, plain and by client tag.
#include "internal.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A name without '/' is the loader's to find in its folders. A path is
// opened without waiting and loaded through that descriptor, and only when
// it is a regular file: a FIFO or a device never holds the caller, and a
// swap after the check cannot change what loads.
void* Load(const astring* pPathFileName) {
    if (pPathFileName == nullptr || *pPathFileName == '\0') return nullptr;
    // file-open: a library name, found by the loader in its own folders
    if (std::strchr(pPathFileName, '/') == nullptr) return dlopen(pPathFileName, RTLD_NOW | RTLD_LOCAL);
    const int fd = open(pPathFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // file-open: judged below
    if (fd < 0) return nullptr;
    struct stat st {};
    void* h = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::string name = "/proc/self/fd/" + std::to_string(fd);
        h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);  // file-open: the descriptor just judged
    }
    close(fd);
    return h;
}

}  // namespace

extern "C" {

void* SMLibLoad(const astring* pPathFileName) {  // file-open: through Load
    return Load(pPathFileName);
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

// file-open: through Load
void* SMFLibLinkToExportFN(const astring* pClientTag, const astring* pPathFileName,
                           const astring* pSymbolName) {
    if (pClientTag == nullptr || pPathFileName == nullptr || pSymbolName == nullptr) return nullptr;
    TaggedLibraries& t = Tagged();
    std::lock_guard<std::mutex> g(t.lock);
    void*& h = t.byTag[pClientTag];
    if (h == nullptr) h = Load(pPathFileName);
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
