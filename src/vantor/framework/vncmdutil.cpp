// Pieces shared by the Vantor tools' commands.
#include "vncmdutil.h"

#include "vncmdint.hpp"

#include <vector>

namespace vncmdutil {

// Wraps library calls for INI paths, boolean parameters and INI text values, copying results into
// strings or caller variables so that no library memory reaches the caller.
std::string IniPath(const char* fileName, s32 productID) {
    astring* p = SMMakePathFileNameByPIDAndType(productID, SM_PATH_TYPE_INI, "ini", fileName);
    if (p == nullptr) return {};
    std::string path(p);
    SMFreeGeneric(p);
    return path;
}

bool BoolParam(VNCmdControl* pCtl, s32 n, astring** pp, const char* name, booln dflt, booln* pValue) {
    *pValue = dflt;
    const astring* text = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, name, TRUE);
    if (text == nullptr) return true;
    // Converted into a local first, so a text that is no boolean leaves *pValue at dflt.
    booln v = FALSE;
    u32 size = sizeof v;
    if (SMXLTUTF8ToTypeValue(text, &v, &size, SM_VT_BOOLN) != SM_STATUS_SUCCESS) {
        VNCmdControlAddErrorMssgf(pCtl, "invalid parameter: %s", name);
        return false;
    }
    *pValue = v;
    return true;
}

s32 ReadIniText(const std::string& path, const char* section, const char* key, std::string& value) {
    std::vector<char> buf(kValueSize);
    u32 size = kValueSize;
    const s32 st = SMReadINIPathFileValue(section, key, SM_INI_TYPE_ASTRING, buf.data(), &size, nullptr, 0,
                                          path.c_str(), TRUE);
    // A failed read empties value, so text from an earlier read cannot be mistaken for this one.
    value.assign(st == SM_STATUS_SUCCESS ? buf.data() : "");
    return st;
}

}  // namespace vncmdutil
