// Install paths by product and path type. PLATSVC_ROOT, when set, is put in
// front of every composed path so that tests never touch the system's.
#include "internal.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds folder and file paths from a product id and a path type, and translates between product
// ids and SIDs. Compose does the work: it joins the test root, a base folder chosen by type, the
// product's folder and, for some types, a tail. With PLATSVC_ROOT "/tmp/t/", SM_PRODUCT_ID_VANTOR
// and SM_PATH_TYPE_LOG give "/tmp/t/var/log/lumaret/vantor/events". Nothing here creates a folder
// or checks that one exists.
constexpr size_t kMaxPath = 4096;

// The products the library knows: id, SID, install folder.
struct Product {
    s32 id;
    const char* sid;
    const char* folder;
};
constexpr Product kProducts[] = {
    {SM_PRODUCT_ID_VANTOR, "vantor", "vantor"},
    {SM_PRODUCT_ID_INST_SVC, "instsvc", "instsvc"},
    {SM_PRODUCT_ID_SUPTLIB, "suptlib", "suptlib"},
};

const Product* FindProduct(s32 productID) {
    for (const Product& p : kProducts)
        if (p.id == productID) return &p;
    return nullptr;
}

// An empty view means a known id without a folder of its own; nullopt means an unknown id. Compose
// treats the two differently.
std::optional<std::string_view> ProductFolder(s32 productID) {
    if (productID == SM_PRODUCT_ID_LUROOT) return std::string_view{};
    if (const Product* p = FindProduct(productID)) return std::string_view{p->folder};
    return std::nullopt;
}

// Read anew on each call, so a changed variable counts at once. Trailing slashes go because what
// follows starts with one; a root of "/" becomes empty.
std::string Root() {
    const char* r = std::getenv("PLATSVC_ROOT");
    std::string root = (r != nullptr) ? r : "";
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

s32 Compose(s32 productID, u32 pathType, std::string& out) {
    const auto product = ProductFolder(productID);
    if (!product) return SM_STATUS_NOT_FOUND;
    std::string base, tail;
    switch (pathType) {
    case SM_PATH_TYPE_INST: base = "/opt/lumaret"; break;
    case SM_PATH_TYPE_VDAT: base = "/var/opt/lumaret"; break;
    case SM_PATH_TYPE_PLOG: base = "/var/log/lumaret"; break;
    case SM_PATH_TYPE_CFGT: base = "/opt/lumaret"; tail = "/cfgtool"; break;
    case SM_PATH_TYPE_LOG: base = "/var/log/lumaret"; tail = "/events"; break;
    case SM_PATH_TYPE_INI: base = "/etc/opt/lumaret"; break;
    default: return SM_STATUS_BAD_PARAMETER;
    }
    out = Root() + base;
    if (!product->empty()) {
        out += '/';
        out += *product;
    }
    out += tail;
    // The length leaves out the NUL, so an accepted path fits in kMaxPath bytes with it. On
    // failure callers must not use out.
    return out.size() < kMaxPath ? SM_STATUS_SUCCESS : SM_STATUS_BAD_PARAMETER;
}

}  // namespace

namespace platsvc {
std::string SyncFolder() { return Root() + "/var/opt/lumaret/suptlib/sync"; }

// The bases shared by the products, without any product's folder.
std::vector<std::string> InstallFolders() {
    const std::string root = Root();
    return {root + "/etc/opt/lumaret", root + "/opt/lumaret", root + "/var/opt/lumaret", root + "/var/log/lumaret"};
}
}  // namespace platsvc

extern "C" {

s32 SMProductIDToSID(s32 productID, astring* pSID, u32* pSIDSize) {
    if (pSIDSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    // SM_PRODUCT_ID_LUROOT has paths but no row in kProducts, so it has no SID.
    const Product* p = FindProduct(productID);
    if (p == nullptr) return SM_STATUS_NOT_FOUND;
    return platsvc::CopyOutText(p->sid, pSID, pSIDSize);
}

// Case is ignored; 0 stands for a null or unknown SID.
s32 SMSIDToProductID(const astring* pSID) {
    if (pSID == nullptr) return 0;
    for (const Product& p : kProducts)
        if (platsvc::EqualNoCase(pSID, p.sid)) return p.id;
    return 0;
}

s32 SMGetPathByProductIDandType(s32 productID, u32 pathType, astring* pPath, u32* pPathSize) {
    if (pPathSize == nullptr) return SM_STATUS_BAD_PARAMETER;
    std::string path;
    if (const s32 st = Compose(productID, pathType, path); st != SM_STATUS_SUCCESS) return st;
    return platsvc::CopyOutText(path, pPath, pPathSize);
}

// The caller owns the result and frees it with SMFreeMem or SMFreeGeneric. Null covers an unknown
// product or type, a path too long and a lack of memory alike.
astring* SMMakePathFileNameByPIDAndType(s32 productID, u32 pathType, const astring* pSubPath,
                                        const astring* pFileName) {
    std::string path;
    if (Compose(productID, pathType, path) != SM_STATUS_SUCCESS) return nullptr;
    for (const astring* part : {pSubPath, pFileName}) {
        // A part left out adds no slash, so with both null the result is the plain folder.
        if (part == nullptr || *part == '\0') continue;
        path += '/';
        path += part;
    }
    // Checked again because Compose measured the path before these parts were added.
    if (path.size() >= kMaxPath) return nullptr;
    auto* out = static_cast<astring*>(SMAllocMem(path.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return out;
}

}  // extern "C"
