// The key setter shared by inisetdata and the registrations.
#include <cstring>

#include "vanconf.hpp"

namespace vanconf {

s32 IniSetKeyValue(VNCmdControl* pCtl, const astring* pINIPath, const astring* pSection, const astring* pKey,
                   const astring* pValue, booln overwrite, booln remove) {
    if (pCtl == nullptr || pINIPath == nullptr || pSection == nullptr) return VNCMD_STATUS_FAILURE;
    if (!remove && (pKey == nullptr || pValue == nullptr)) {
        if (pKey == nullptr) VNCmdErrf(pCtl, "A value for key parameter is required to set the INI.\n");
        if (pValue == nullptr) VNCmdErrf(pCtl, "A value for value parameter is required to set the INI.\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    // The check for an existing key and the write are one edit.
    vncmdutil::IniEdit edit;
    s32 st = edit.Begin(pCtl, pINIPath, remove != 0);
    if (st == SM_STATUS_FILE_LOCK_FAILED) return st;
    if (st == SM_STATUS_SUCCESS) pINIPath = edit.Path();
    if (st == SM_STATUS_SUCCESS && !remove) {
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
    if (st == SM_STATUS_SUCCESS)
        st = remove ? edit.Write(pSection, pKey, SM_INI_TYPE_ASTRING, nullptr, 0)
                    : edit.Write(pSection, pKey, SM_INI_TYPE_ASTRING, pValue, static_cast<u32>(std::strlen(pValue) + 1));
    if (st == SM_STATUS_SUCCESS) st = edit.Commit();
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
