// A library loaded at run time with a fixed list of functions.
#include <strings.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vaninst.hpp"
#include "vncmdfile.h"

// Loads a library and links a given list of functions, all or none. DynamicLibraryObjCreate
// returns an object that the caller owns, DLOGetSymbolHandle searches the names linked then, and
// DynamicLibraryObjDestroy unloads the library, after which the addresses must not be called.
struct DynamicLibraryObj {
    struct Function {
        void* pAddress;
        std::string name;
    };
    void* hLib = nullptr;
    u32 linkedCount = 0;
    std::vector<Function> functions;
};

namespace {

void Unlink(DynamicLibraryObj& dlo) {
    // Needs the handle, so it has to run before the library is unloaded.
    for (const auto& fn : dlo.functions) SMLibUnLinkFromExportFN(dlo.hLib, fn.name.c_str());
    dlo.functions.clear();
    dlo.linkedCount = 0;
    if (dlo.hLib != nullptr) SMLibUnLoad(dlo.hLib);
    dlo.hLib = nullptr;
}

}  // namespace

DynamicLibraryObj* DynamicLibraryObjCreate(const astring* pLibFile, const astring* const* ppSymNames, u32 count) {
    if (pLibFile == nullptr || (ppSymNames == nullptr && count != 0)) return nullptr;
    auto dlo = std::make_unique<DynamicLibraryObj>();
    dlo->hLib = vncmdfile::LibLoad(pLibFile);
    if (dlo->hLib == nullptr) return nullptr;
    for (const astring* name : std::span(ppSymNames, count)) {
        void* address = name != nullptr ? SMLibLinkToExportFN(dlo->hLib, name) : nullptr;
        // A null name fails like an unknown one. If the third name fails, the first two are
        // unlinked again.
        if (address == nullptr) {
            Unlink(*dlo);
            return nullptr;
        }
        dlo->functions.push_back({address, name});
        ++dlo->linkedCount;
    }
    return dlo.release();
}

void* DLOGetSymbolHandle(DynamicLibraryObj* pDLO, const astring* pName) {
    if (pDLO == nullptr || pDLO->hLib == nullptr || pName == nullptr) return nullptr;
    // Case is ignored and the first match in list order wins.
    for (const auto& fn : pDLO->functions)
        if (strcasecmp(fn.name.c_str(), pName) == 0) return fn.pAddress;
    return nullptr;
}

void DynamicLibraryObjDestroy(DynamicLibraryObj* pDLO) {
    if (pDLO == nullptr) return;
    // Frees the object once Unlink is done.
    const std::unique_ptr<DynamicLibraryObj> owned(pDLO);
    Unlink(*owned);
}
