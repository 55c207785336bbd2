// Required privilege levels of the data manager's SMIL requests: for all
// requests, per request type and per request subtype, in vandmgr.ini.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vanconf.hpp"

namespace {

// Turns the parameters of a command into one or more INI keys that hold a privilege level. The
// three commands take the same path: help, parameter check, building of the keys, ReadPrivilege
// and then WriteLevels. They differ in the section and in the keys: one fixed key, the request
// type, or a type and subtype pair for each list item. The file is not touched until every
// parameter has been parsed, so a bad one changes nothing.
constexpr char kDmgrIni[] = "vandmgr.ini";

const VNCmdParamRow kGlobalRows[] = {
    {"privlevel", SM_VT_ASTRING, "(req.) required privilege level or 'default'"},
};
// Rows are copied from the tables above, so the three tables must stay in this order. A text
// changed in kGlobalRows shows in the help of all three commands.
const VNCmdParamRow kTypeRows[] = {
    {"reqtype", SM_VT_U32, "(req.) request type"},
    kGlobalRows[0],
};
const VNCmdParamRow kSubtypeRows[] = {
    kTypeRows[0],
    {"subtype", SM_VT_U32, "(req.) request subtype"},
    kGlobalRows[0],
};
// The closing number is the count of rows and has to be kept in step with the table by hand.
const VNCmdHelpRecord kGlobalHelp = {"Sets required privilege level for all SMIL requests",
                                     "This setting overrides all other SMIL required privilege settings.", kGlobalRows,
                                     1};
const VNCmdHelpRecord kTypeHelp = {"Sets required privilege level for SMIL request type", "None.", kTypeRows, 2};
const VNCmdHelpRecord kSubtypeHelp = {"Sets required privilege level for SMIL request subtype",
                                      "Request subtype parameter can be comma-separated list of values.", kSubtypeRows,
                                      3};

s32 InvalidParameter(VNCmdControl* pCtl, const char* name) {
    VNCmdOutf(pCtl, "\nError! Missing or invalid parameter: %s\n", name);
    return SM_STATUS_BAD_PARAMETER;
}

// A null text counts as a failed conversion, so callers can pass a parameter lookup straight in
// without testing it first.
bool ToU32(const char* text, u32* pValue) {
    u32 size = sizeof *pValue;
    return text != nullptr && SMXLTUTF8ToTypeValue(text, pValue, &size, SM_VT_U32) == SM_STATUS_SUCCESS;
}

// The privilege text to write, or none for "default" (the key goes).
bool ReadPrivilege(s32 n, astring** pp, const char** ppLevel) {
    const astring* level = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "privlevel", TRUE);
    if (level == nullptr) return false;
    // The match is exact, so "Admin" is refused. The caller gets the literal from this list and
    // not a pointer into the argument vector.
    for (const char* known : {"admin", "poweruser", "user"}) {
        if (std::strcmp(level, known) == 0) {
            *ppLevel = known;
            return true;
        }
    }
    // Callers must test the return value before the level: null with true asks for deletion, while
    // false means a missing or unknown privilege.
    if (std::strcmp(level, "default") != 0) return false;
    *ppLevel = nullptr;
    return true;
}

// Writes every key in turn and stops at the first that fails; the keys are
// one edit, so a failure leaves the file as it was.
s32 WriteLevels(VNCmdControl* pCtl, const char* section, const std::vector<std::string>& keys, const char* level) {
    const std::string iniPath = vanconf::IniPath(kDmgrIni);
    vncmdutil::IniEdit edit;
    // With no path the edit is never begun; the failure status then skips the loop and the commit
    // and goes straight to the message.
    s32 st = iniPath.empty() ? VNCMD_STATUS_FAILURE : edit.Begin(pCtl, iniPath, false);
    for (size_t i = 0; i < keys.size() && st == SM_STATUS_SUCCESS; ++i) {
        // The size counts the terminator, so "admin" is written with 6. A null level with size 0
        // deletes the key.
        st = edit.Write(section, keys[i].c_str(), SM_INI_TYPE_ASTRING, level,
                        level != nullptr ? static_cast<u32>(std::strlen(level) + 1) : 0);
        // Back to the default when it already is the default.
        if (level == nullptr && st == SM_STATUS_INI_NOTHING_TO_DELETE) st = SM_STATUS_SUCCESS;
    }
    if (st == SM_STATUS_SUCCESS) st = edit.Commit();
    if (st == SM_STATUS_BAD_PARAMETER) return InvalidParameter(pCtl, "privlevel");
    if (st != SM_STATUS_SUCCESS) VNCmdOutf(pCtl, "\nError! Command failed: %d\n", st);
    else VNCmdOutf(pCtl, "Command completed successfully\n");
    return st;
}

}  // namespace

s32 CmdSetSmilReqGlobalRpl(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kGlobalHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kGlobalHelp)) return SM_STATUS_BAD_PARAMETER;
    const char* level = nullptr;
    if (!ReadPrivilege(n, pp, &level)) return InvalidParameter(pCtl, "privlevel");
    // Goes through the same writer as the lists, with a single key.
    return WriteLevels(pCtl, "INSTLAYER", {"request.globalrpl"}, level);
}

s32 CmdSetSmilReqTypeRpl(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kTypeHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kTypeHelp)) return SM_STATUS_BAD_PARAMETER;
    u32 reqType = 0;
    if (!ToU32(SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "reqtype", TRUE), &reqType))
        return InvalidParameter(pCtl, "reqtype");
    const char* level = nullptr;
    if (!ReadPrivilege(n, pp, &level)) return InvalidParameter(pCtl, "privlevel");
    // The key is made from the parsed number and not from the typed text, so the file holds one
    // decimal spelling of a type.
    return WriteLevels(pCtl, "SMIL Request Type RPL", {std::to_string(reqType)}, level);
}

s32 CmdSetSmilReqSubtypeRpl(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kSubtypeHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kSubtypeHelp)) return SM_STATUS_BAD_PARAMETER;
    u32 reqType = 0;
    if (!ToU32(SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "reqtype", TRUE), &reqType))
        return InvalidParameter(pCtl, "reqtype");
    const astring* csv = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "subtype", TRUE);
    if (csv == nullptr || *csv == '\0') return InvalidParameter(pCtl, "subtype");
    u32 count = 0;
    astring* list = SMUTF8CSVToUTF8List(csv, &count);
    if (list == nullptr) return InvalidParameter(pCtl, "subtype");
    std::vector<std::string> keys;
    bool valid = true;
    const char* item = list;
    // The list is a run of terminated strings laid end to end, so the next item starts one byte
    // after the terminator. With request type 5, "1,2,30" gives the keys 5.1, 5.2 and 5.30.
    for (u32 i = 0; i < count && valid; ++i, item += std::strlen(item) + 1) {
        u32 subtype = 0;
        valid = ToU32(item, &subtype);
        // A key is added for a bad item too, but the loop then ends and the keys are dropped
        // below.
        keys.push_back(std::to_string(reqType) + "." + std::to_string(subtype));
    }
    // Freed before the validity test so that both ways out release it; the keys are copies and do
    // not point into it.
    SMFreeGeneric(list);
    if (!valid) return InvalidParameter(pCtl, "subtype");
    const char* level = nullptr;
    if (!ReadPrivilege(n, pp, &level)) return InvalidParameter(pCtl, "privlevel");
    return WriteLevels(pCtl, "SMIL Request Subtype RPL", keys, level);
}
