// The local response agent's protect and response entries in vanlra.ini:
// an entry key per type in the kind's entry section, and the type's
// attributes in a section named after the type, which the two kinds share.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "vaninst.hpp"

namespace {

// Adds and removes the configuration of a response type. AddLraConfig and RemoveLraConfig serve
// both kinds, and an LraKind tells them which section, key format, attributes and help to use. An
// add reads all values first, then takes an ordinal, writes the entry key and fills the type's
// section. A removal finds the entry by its value, deletes the keys of its own kind and drops the
// type's section once it is empty. Each works within a single IniEdit, so nothing counts until
// Commit.
constexpr char kLraIni[] = "vanlra.ini";
constexpr s32 kDuplicate = 258;

// The two type fields must describe the same representation: valueType says how the parameter is
// parsed, iniType how those same bytes are written.
struct LraAttribute {
    const char* key;    // in [type]
    const char* param;  // its parameter
    u32 iniType;
    u32 valueType;
};

// The format must take exactly one unsigned value, because AddLraConfig passes it the ordinal and
// nothing else.
struct LraKind {
    const char* entrySection;
    const char* keyFormat;  // with the ordinal
    std::span<const LraAttribute> attributes;
    const VNCmdHelpRecord* addHelp;
    const VNCmdHelpRecord* removeHelp;
};

// No key here may also appear in kRespAttributes. Both kinds keep their keys in the same section,
// and a removal tells them apart by name alone.
const LraAttribute kProtAttributes[] = {
    {"activateTimeout", "activatetimeout", SM_INI_TYPE_S32, SM_VT_S32},
    {"reCheckTimeout", "rechecktimeout", SM_INI_TYPE_S32, SM_VT_S32},
    {"condition", "condition", SM_INI_TYPE_U32, SM_VT_U32},
    {"canBeForced", "canbeforced", SM_INI_TYPE_BOOLN, SM_VT_BOOLN},
};
const LraAttribute kRespAttributes[] = {
    {"settings", "settings", SM_INI_TYPE_U32, SM_VT_U32},
    {"epfName", "epfname", SM_INI_TYPE_ASTRING, SM_VT_ASTRING},
};

const char kTypeHelp[] = "type of response action";
const char kUpdateHelp[] = "overwrite existing values if TRUE, default is FALSE";
// Has to hold a row for each param of kProtAttributes, besides type and update, since the add
// command looks its values up by those names.
const VNCmdParamRow kAddProtRows[] = {
    {"type", SM_VT_S32, kTypeHelp},
    {"activatetimeout", SM_VT_S32, "timeout for activation"},
    {"rechecktimeout", SM_VT_S32, "timeout for recheck"},
    {"condition", SM_VT_U32, "condition to activate protect action"},
    {"canbeforced", SM_VT_BOOLN, "if the action can be forced, TRUE or FALSE"},
    {"update", SM_VT_BOOLN, kUpdateHelp},
};
const VNCmdParamRow kAddRespRows[] = {
    {"type", SM_VT_S32, kTypeHelp},
    {"settings", SM_VT_U32, "BIT(0) - beep, BIT(1) - alert, ..."},
    {"epfname", SM_VT_ASTRING, "executable path filename"},
    {"update", SM_VT_BOOLN, kUpdateHelp},
};
const VNCmdParamRow kRemoveRows[] = {{"type", SM_VT_S32, "type of response action to be removed"}};

const VNCmdHelpRecord kAddProtHelp = {
    "Write LRA response configure into INI file.\n",
    "Used to write LRA protect configuration into INI file.\n"
    "Command should include the type, activation timeout, recheck timeout and if the action can be forced.\n",
    kAddProtRows, static_cast<u32>(std::size(kAddProtRows))};
const VNCmdHelpRecord kAddRespHelp = {
    "Write LRA response configure into INI file.\n",
    "Used to write LRA response configuration into INI file.\n"
    "Command should include the response type, the settings and the path filename.\n",
    kAddRespRows, static_cast<u32>(std::size(kAddRespRows))};
const VNCmdHelpRecord kRemoveProtHelp = {"Removes protected LRA response configuration from INI", nullptr,
                                         kRemoveRows, 1};
const VNCmdHelpRecord kRemoveRespHelp = {"Removes LRA response configuration from INI", nullptr, kRemoveRows, 1};

const LraKind kProt = {"Prot Object Config", "lraprotid.0x%02x", kProtAttributes, &kAddProtHelp, &kRemoveProtHelp};
const LraKind kResp = {"LRA Resp Configuration Section", "lrarespid.0x%02x", kRespAttributes, &kAddRespHelp,
                       &kRemoveRespHelp};

std::string LraIniPath() { return vncmdutil::IniPath(kLraIni, SM_PRODUCT_ID_INST_SVC); }

// The type parameter as decimal text; false when absent or no s32.
bool TypeText(s32 n, astring** pp, std::string& text) {
    s32 type = 0;
    u32 size = sizeof type;
    if (SMNVPUTF8ToTypeValue(n, pp, "type", TRUE, &type, &size, SM_VT_S32) != SM_STATUS_SUCCESS) return false;
    // Rebuilt from the number so that one type has one spelling. The text serves as the entry's
    // value, as the section name and as what a removal compares with.
    text = std::to_string(type);
    return true;
}

// One attribute's value as the INI call takes it.
struct AttributeValue {
    // Starts as zero. It holds the value unless text is set, and valueType tells which member was
    // filled.
    union {
        s32 s;
        u32 u;
        booln b;
    } number{};
    const astring* text = nullptr;
    // A text wins over the number; all members of the union share one address, so &number serves
    // each of them.
    const void* data() const { return text != nullptr ? static_cast<const void*>(text) : &number; }
    u32 size(u32 valueType) const {
        if (text != nullptr) return static_cast<u32>(std::strlen(text) + 1);
        // Both s32 and u32 take four bytes, so one size covers the two.
        return valueType == SM_VT_BOOLN ? sizeof(booln) : sizeof(u32);
    }
};

bool ReadAttribute(s32 n, astring** pp, const LraAttribute& a, AttributeValue& v) {
    if (a.valueType == SM_VT_ASTRING) {
        // The pointer is kept as it is, so the argument vector must stay unchanged until the
        // writes are done. An empty text is accepted here, as only null fails.
        v.text = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, a.param, TRUE);
        return v.text != nullptr;
    }
    u32 size = a.valueType == SM_VT_BOOLN ? sizeof(booln) : sizeof(u32);
    return SMNVPUTF8ToTypeValue(n, pp, a.param, TRUE, &v.number, &size, a.valueType) == SM_STATUS_SUCCESS;
}

s32 AddLraConfig(VNCmdControl* pCtl, s32 n, astring** pp, const LraKind& kind) {
    if (VNCmdPrintHelpCmdParamList(pCtl, kind.addHelp)) return SM_STATUS_SUCCESS;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, kind.addHelp)) return SM_STATUS_BAD_PARAMETER;
    std::string type;
    if (!TypeText(n, pp, type)) return SM_STATUS_BAD_PARAMETER;
    // Sized for the kind with more attributes: protect uses all four places, response the first
    // two. The assertion below fails the build if the response list outgrows it.
    AttributeValue values[std::size(kProtAttributes)];
    static_assert(std::size(kProtAttributes) >= std::size(kRespAttributes));
    for (size_t i = 0; i < kind.attributes.size(); ++i)
        if (!ReadAttribute(n, pp, kind.attributes[i], values[i])) return SM_STATUS_BAD_PARAMETER;
    booln update = FALSE;
    if (!vncmdutil::BoolParam(pCtl, n, pp, "update", FALSE, &update)) return SM_STATUS_BAD_PARAMETER;
    // Every value is checked before anything is written.
    for (size_t i = 0; i < kind.attributes.size(); ++i)
        if (!vncmdutil::IniTextParam(pCtl, kind.attributes[i].param, values[i].text)) return SM_STATUS_BAD_PARAMETER;

    const std::string iniPath = LraIniPath();
    if (iniPath.empty()) return VNCMD_STATUS_FAILURE;
    // The entry key and the type's attributes are one edit: another add
    // cannot take the same ordinal, and a failed step leaves the file as it was.
    vncmdutil::IniEdit edit;
    if (const s32 st = edit.Begin(pCtl, iniPath, false); st != SM_STATUS_SUCCESS) return st;
    // The search for an ordinal has to read the edit's own file, so that its answer fits what is
    // written next.
    const std::string path = edit.Path();
    // The update parameter only changes the flag passed here; the writes that follow are the same
    // either way.
    const s32 ordinal = FindNextOrdinal(pCtl, type.c_str(), update ? VNCMD_ORDINAL_FLAG_UPDATE : 0, path.c_str(),
                                        kind.entrySection);
    // Gets a status of its own so that callers can tell it from a failed search. Both returns
    // leave the edit without a commit.
    if (ordinal == VNCMD_ORDINAL_DUPLICATE) return kDuplicate;
    if (ordinal < 0) return VNCMD_STATUS_FAILURE;
    char key[32];
    // At least two hex digits: ordinal 10 gives lraprotid.0x0a and 256 gives lraprotid.0x100. The
    // longest result is 12 characters, 8 digits and the terminator, 21 bytes in all.
    std::snprintf(key, sizeof key, kind.keyFormat, static_cast<unsigned>(ordinal));
    // The entry points to the attributes through its value. For response type 7 at ordinal 3,
    // lrarespid.0x03 holds 7, and section 7 holds settings and epfName.
    s32 st = edit.Write(kind.entrySection, key, SM_INI_TYPE_ASTRING, type.c_str(), static_cast<u32>(type.size() + 1));
    for (size_t i = 0; i < kind.attributes.size() && st == SM_STATUS_SUCCESS; ++i) {
        const LraAttribute& a = kind.attributes[i];
        st = edit.Write(type.c_str(), a.key, a.iniType, values[i].data(), values[i].size(a.valueType));
    }
    return st == SM_STATUS_SUCCESS ? edit.Commit() : st;
}

// Deletes one key; true when it was there.
s32 DeleteKey(vncmdutil::IniEdit& edit, const char* section, const char* key, bool& deleted) {
    const s32 st = edit.Write(section, key, SM_INI_TYPE_ASTRING, nullptr, 0);
    // Set to true but never back to false, so one flag can gather the outcome of several
    // deletions.
    if (st == SM_STATUS_SUCCESS) deleted = true;
    // An absent key is no error here, which lets a removal go on through a half-filled section.
    return st == SM_STATUS_INI_NOTHING_TO_DELETE ? SM_STATUS_SUCCESS : st;
}

// The kind's entry for the type and the kind's own keys of [type]; [type]
// itself only once no key of the other kind is left in it.
s32 RemoveLraConfig(VNCmdControl* pCtl, s32 n, astring** pp, const LraKind& kind) {
    if (VNCmdPrintHelpCmdParamList(pCtl, kind.removeHelp)) return SM_STATUS_SUCCESS;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, kind.removeHelp)) return SM_STATUS_BAD_PARAMETER;
    std::string type;
    if (!TypeText(n, pp, type)) return SM_STATUS_BAD_PARAMETER;
    const std::string iniPath = LraIniPath();
    if (iniPath.empty()) return VNCMD_STATUS_FAILURE;
    vncmdutil::IniEdit edit;
    // The status is kept in the same variable as that of the listing, so that both steps share the
    // messages below.
    s32 listed = edit.Begin(pCtl, iniPath, true);
    // Returned before the messages, which would otherwise call it a failed read.
    if (listed == SM_STATUS_FILE_LOCK_FAILED) return listed;
    const std::string path = listed == SM_STATUS_SUCCESS ? edit.Path() : iniPath;

    std::string keys;
    if (listed == SM_STATUS_SUCCESS) listed = VNCmdReadININameList(path.c_str(), kind.entrySection, keys);
    // The messages name the INI file itself and not the path the edit works on.
    if (listed == SM_STATUS_INI_FILE_NOT_FOUND) VNCmdErrf(pCtl, "Failed to find INI: %s\n", iniPath.c_str());
    else if (listed == SM_STATUS_INI_SECTION_NOT_FOUND || listed == SM_STATUS_INI_SECTION_EMPTY)
        VNCmdErrf(pCtl, "The INI %s has no entries\n", iniPath.c_str());
    else if (listed != SM_STATUS_SUCCESS)
        VNCmdErrf(pCtl, "Failed to read INI: %s status: %d\n", iniPath.c_str(), listed);
    if (listed != SM_STATUS_SUCCESS) return listed;

    bool deleted = false;
    std::string entry;
    vncmdutil::ForEachName(keys, [&](const char* key) {
        std::string value;
        // Once an entry is found, the empty test skips the reads for the remaining names, so the
        // first match is the one deleted. The comparison is by text: 7 matches type 7, while 07
        // would not.
        if (entry.empty() && vncmdutil::ReadIniText(path, kind.entrySection, key, value) == SM_STATUS_SUCCESS &&
            value == type)
            entry = key;
    });
    // A missing entry does not end the removal; attributes left behind in the type's section are
    // still deleted.
    if (!entry.empty())
        if (const s32 st = DeleteKey(edit, kind.entrySection, entry.c_str(), deleted); st != SM_STATUS_SUCCESS)
            return st;
    for (const LraAttribute& a : kind.attributes)
        if (const s32 st = DeleteKey(edit, type.c_str(), a.key, deleted); st != SM_STATUS_SUCCESS) return st;
    std::string left;
    // Read after the deletions and from the edit's path, to see what remains. If type 7 is set up
    // for both kinds, removing the response leaves the four protect keys, and the section stays.
    const s32 section = VNCmdReadININameList(path.c_str(), type.c_str(), left);
    // A leading terminator means that the list holds no name; the index is valid on an empty
    // string too.
    if (section == SM_STATUS_INI_SECTION_EMPTY || (section == SM_STATUS_SUCCESS && left[0] == '\0')) {
        // A null key deletes the whole section.
        const s32 st = edit.Write(type.c_str(), nullptr, SM_INI_TYPE_ASTRING, nullptr, 0);
        if (st != SM_STATUS_SUCCESS) return st;
        // Dropping a section that was already empty counts as a removal too, so it is committed.
        deleted = true;
    }
    // Nothing of the type was there: that is no success.
    return deleted ? edit.Commit() : SM_STATUS_INI_NOTHING_TO_DELETE;
}

}  // namespace

s32 CmdAddLraProtConfig(VNCmdControl* pCtl, s32 n, astring** pp) { return AddLraConfig(pCtl, n, pp, kProt); }
s32 CmdAddLraRespConfig(VNCmdControl* pCtl, s32 n, astring** pp) { return AddLraConfig(pCtl, n, pp, kResp); }
s32 CmdRemoveLraProtConfig(VNCmdControl* pCtl, s32 n, astring** pp) { return RemoveLraConfig(pCtl, n, pp, kProt); }
s32 CmdRemoveLraRespConfig(VNCmdControl* pCtl, s32 n, astring** pp) { return RemoveLraConfig(pCtl, n, pp, kResp); }
