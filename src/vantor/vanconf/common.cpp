// Pieces shared by vanconf's commands: INI paths, boolean parameters, INI
// reads and the key setter of inisetdata and the registrations.
#include <cstring>
#include <vector>

#include "vanconf.hpp"

namespace vanconf {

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
    value.assign(st == SM_STATUS_SUCCESS ? buf.data() : "");
    return st;
}

s32 IniSetKeyValue(VNCmdControl* pCtl, const astring* pINIPath, const astring* pSection, const astring* pKey,
                   const astring* pValue, booln overwrite, booln remove) {
    if (pCtl == nullptr || pINIPath == nullptr || pSection == nullptr) return VNCMD_STATUS_FAILURE;
    if (!remove) {
        if (pKey == nullptr) VNCmdErrf(pCtl, "A value for key parameter is required to set the INI.\n");
        if (pValue == nullptr) VNCmdErrf(pCtl, "A value for value parameter is required to set the INI.\n");
        if (pKey == nullptr || pValue == nullptr) return SM_STATUS_BAD_PARAMETER;
        if (!overwrite) {
            // Asked for its size only: a value too long for any buffer
            // still shows that the key is there.
            u32 size = 0;
            const s32 st = SMReadINIPathFileValue(pSection, pKey, SM_INI_TYPE_ASTRING, nullptr, &size, nullptr, 0,
                                                  pINIPath, TRUE);
            if (st == SM_STATUS_SUCCESS || st == SM_STATUS_DATA_OVERRUN) {
                VNCmdErrf(pCtl, "The key: %s under section %s exist\n", pKey, pSection);
                return SM_STATUS_BAD_PARAMETER;
            }
        }
    }
    const s32 st = remove ? SMWriteINIPathFileValue(pSection, pKey, SM_INI_TYPE_ASTRING, nullptr, 0, pINIPath, TRUE)
                          : SMWriteINIPathFileValue(pSection, pKey, SM_INI_TYPE_ASTRING, pValue,
                                                    static_cast<u32>(std::strlen(pValue) + 1), pINIPath, TRUE);
    if (st == SM_STATUS_SUCCESS) return st;
    if (remove && st == SM_STATUS_INI_NOTHING_TO_DELETE) return st;
    if (remove) VNCmdErrf(pCtl, "Remove INI entry operation failed, status (%d)\n", st);
    else VNCmdErrf(pCtl, "Add/Update INI entry operation failed, status (%d)\n", st);
    return st;
}

}  // namespace vanconf

// Placeholders of the table: they do nothing and have no help.
s32 CmdPropGetData(VNCmdControl*, s32, astring**) { return 1; }
s32 CmdPropSetData(VNCmdControl*, s32, astring**) { return 1; }
