// Data-accessor product registrations, and generic INI editing and copying.
#include <cctype>
#include <cstring>
#include <string>

#include "vanconf.hpp"

namespace {

// Implements four commands that change INI files: two add or remove a product's entry under
// NDXRegistry in the data accessor's INI, one edits a single entry of any INI, and one copies an
// INI into another. Each command answers a help request first, then validates its parameters, then
// looks them up by name. The first three end in vanconf::IniSetKeyValue, which does the locking,
// writing and committing. The copy runs its own IniEdit, so that its many writes are committed
// together or not at all.
constexpr char kDaccIni[] = "vandacc.ini";
constexpr char kNdxRegistry[] = "NDXRegistry";
constexpr u32 kSidSize = 64;
constexpr size_t kMinListLen = 3;

// The names in these rows are the same strings the commands pass to the parameter lookups, so a
// rename has to be made in both places.
const VNCmdParamRow kAddDaRegRows[] = {
    {"prefix", SM_VT_ASTRING, "(required) the Index Prefix; example \"is\""},
    {"product", SM_VT_ASTRING, "(required) Product name; example \"pextal\""},
    {"enable", SM_VT_BOOLN, "enable the product, default is TRUE"},
};
// The last number equals the count of rows in the table above and has to change with it; the same
// holds for the other help records.
const VNCmdHelpRecord kAddDaRegHelp = {"Register a product and enable it in the Data Accessor INI", nullptr,
                                       kAddDaRegRows, 3};
const VNCmdParamRow kRemoveDaRegRows[] = {
    {"prefix", SM_VT_ASTRING, "(required) NDX prefix to be removed; example \"vn\""},
};
const VNCmdHelpRecord kRemoveDaRegHelp = {"Removes product registration from Data Accessor INI", nullptr,
                                          kRemoveDaRegRows, 1};

const VNCmdParamRow kIniSetRows[] = {
    {"pathfname", SM_VT_ASTRING, "the source pathfile name"},
    {"overwrite", SM_VT_BOOLN, "overwrite old values; TRUE by default"},
    {"remove", SM_VT_BOOLN, "if TRUE, removes a key or a section"},
    {"section", SM_VT_ASTRING, "the section name"},
    {"key", SM_VT_ASTRING, "the key name"},
    {"value", SM_VT_ASTRING, "the value of the key"},
    {"fname", SM_VT_ASTRING, "the source file name"},
    {"productid", SM_VT_U32, "the product ID used to get path"},
};
const VNCmdHelpRecord kIniSetHelp = {
    "Add, modify, or remove INI Data",
    "The file name is required; either specify pathfname or both fname and\n"
    "productid. By default, an existing value is overwritten; specify overwrite\n"
    "to FALSE otherwise. The section, key and value parameters are required to\n"
    "set the INI. To remove an entry in the INI, specify remove to TRUE;\n"
    "specifying just the section removes the entire section in the INI; specifying\n"
    "the section and key removes the key entry in that section in the INI.\n"
    "Parameter pathfname supercedes fname if both are specified\n"
    "Limit the path/file name length to 255",
    kIniSetRows, 8};

const VNCmdParamRow kIniCopyRows[] = {
    {"srcpfname", SM_VT_ASTRING, "(required) source pathfile name"},
    {"dstpfname", SM_VT_ASTRING, "(required) destination pathfile name"},
    {"skipsections", SM_VT_ASTRING, "list of sections to skip"},
    {"skipkeys", SM_VT_ASTRING, "list of section.keys to skip"},
    {"verbose", SM_VT_BOOLN, "display verbose message"},
};
const VNCmdHelpRecord kIniCopyHelp = {
    "Copies INI data from source to destination",
    "Data from source INI is copied over to destination INI (created if does not\n"
    "exist. Note that comments and empty sections are ignored (not copied).\n"
    "If skipsections is specified the named sections are not copied. If skipkeys\n"
    "is specified the named keys are not copied. The skipsections and skipkeys\n"
    "are in comma separated values. An item in skipkeys is of format SECTION.KEY.\n"
    "For example: 'skipsections=sec1,sec2' will skip section sec1 and sec2;\n"
    "skipkeys=sec2.key2,sec3.key3 will skip key2 in section sec2 and key3 in\n"
    "section sec3. Limit the pathfile name length to 255.",
    kIniCopyRows, 5};

// Measures bytes, not characters, so a UTF-8 path with multibyte characters reaches the limit
// sooner. A text of exactly the maximum length passes. The message is printed here, so callers
// only return their status.
bool TooLong(VNCmdControl* pCtl, const char* text) {
    if (std::strlen(text) <= vanconf::kMaxPathFileLen) return false;
    VNCmdErrf(pCtl, "Error! Value (%s) exceeds max length of (%u)\n", text, vanconf::kMaxPathFileLen);
    return true;
}

// A comma-separated list parameter; texts shorter than three characters
// name nothing.
class SkipList {
public:
    explicit SkipList(const astring* csv) {
        // For a null or too short text list_ stays null and count_ zero, which makes Holds answer
        // false for every name.
        if (csv != nullptr && std::strlen(csv) >= kMinListLen) list_ = SMUTF8CSVToUTF8List(csv, &count_);
    }
    // The list belongs to this object and is released once, here. Copying is deleted because two
    // objects holding the same pointer would free it twice.
    ~SkipList() { SMFreeGeneric(list_); }
    SkipList(const SkipList&) = delete;
    SkipList& operator=(const SkipList&) = delete;
    // Walks the list as count_ strings laid end to end, each with its own NUL. For "sec1,sec2" the
    // first item is "sec1", and adding its length 4 plus 1 lands on "sec2". The match is exact and
    // case-sensitive, so "Sec1" is not held.
    bool Holds(const std::string& name) const {
        const char* item = list_;
        for (u32 i = 0; list_ != nullptr && i < count_; ++i, item += std::strlen(item) + 1)
            if (name == item) return true;
        return false;
    }

private:
    astring* list_ = nullptr;
    u32 count_ = 0;
};

}  // namespace

// Writes one key named after the prefix, whose value is the product's SID and its enabled state.
// The product may be given as a SID or as a number, and both forms must resolve to a known product
// before anything is written.
s32 CmdAddDaReg(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kAddDaRegHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kAddDaRegHelp)) return SM_STATUS_BAD_PARAMETER;
    const astring* prefix = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "prefix", TRUE);
    const astring* product = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "product", TRUE);
    if (prefix == nullptr || *prefix == '\0' || product == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (!vncmdutil::IniNameParam(pCtl, "prefix", prefix)) return SM_STATUS_BAD_PARAMETER;
    std::string sid = product;
    // A leading digit selects the numeric form, so a text such as "12ab" goes to the number
    // conversion and is not tried as a SID. The cast is needed because isdigit is undefined for
    // negative char values.
    if (std::isdigit(static_cast<unsigned char>(product[0]))) {
        s32 id = 0;
        u32 size = sizeof id;
        char buf[kSidSize];
        u32 sidSize = sizeof buf;
        // The conversion runs first because the SID lookup takes its result; the short-circuit
        // keeps id from being used when the text is no valid number.
        if (SMXLTUTF8ToTypeValue(product, &id, &size, SM_VT_S32) != SM_STATUS_SUCCESS ||
            SMProductIDToSID(id, buf, &sidSize) != SM_STATUS_SUCCESS)
            return SM_STATUS_BAD_PARAMETER;
        sid = buf;
    }
    // Checks the SID from either form; zero means that no product has it. An empty product text
    // also arrives here, since its first character is no digit.
    if (SMSIDToProductID(sid.c_str()) == 0) return SM_STATUS_BAD_PARAMETER;
    booln enable = TRUE;
    if (!vanconf::BoolParam(pCtl, n, pp, "enable", TRUE, &enable)) return SM_STATUS_BAD_PARAMETER;
    // Product "pextal" gives "pextal,true" by default and "pextal,false" when enable is FALSE. A
    // disabled product thus keeps its entry.
    const std::string value = sid + (enable ? ",true" : ",false");
    const std::string path = vanconf::IniPath(kDaccIni);
    // An empty path is passed as null, which IniSetKeyValue refuses before it starts an edit.
    // Overwrite is TRUE, so registering a prefix again replaces its earlier value without a
    // message.
    return vanconf::IniSetKeyValue(pCtl, path.empty() ? nullptr : path.c_str(), kNdxRegistry, prefix, value.c_str(),
                                   TRUE, FALSE);
}

// Deletes the key named by the prefix and leaves the rest of the section alone. The empty prefix
// is refused before the edit, so a removal is not attempted without a key name.
s32 CmdRemoveDaReg(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kRemoveDaRegHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kRemoveDaRegHelp)) return SM_STATUS_BAD_PARAMETER;
    const astring* prefix = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "prefix", TRUE);
    if (prefix == nullptr || *prefix == '\0') return SM_STATUS_BAD_PARAMETER;
    if (!vncmdutil::IniNameParam(pCtl, "prefix", prefix)) return SM_STATUS_BAD_PARAMETER;
    const std::string path = vanconf::IniPath(kDaccIni);
    // A null value is accepted because remove is TRUE. If the prefix was not registered, the
    // nothing-to-delete status comes back without an error message.
    return vanconf::IniSetKeyValue(pCtl, path.empty() ? nullptr : path.c_str(), kNdxRegistry, prefix, nullptr, TRUE,
                                   TRUE);
}

// Settles the file path first, then the section, flags, key and value, and leaves the edit to
// IniSetKeyValue. That function also reports a missing key or value when setting, so neither is
// demanded here.
s32 CmdIniSetData(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kIniSetHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kIniSetHelp)) return SM_STATUS_BAD_PARAMETER;
    std::string path;
    // When pathfname is present, fname and productid are not even read.
    if (const astring* pathfname = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "pathfname", TRUE)) {
        if (TooLong(pCtl, pathfname)) return SM_STATUS_BAD_PARAMETER;
        path = pathfname;
    } else {
        const astring* fname = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "fname", TRUE);
        u32 productID = 0;
        u32 size = sizeof productID;
        if (fname == nullptr ||
            SMNVPUTF8ToTypeValue(n, pp, "productid", TRUE, &productID, &size, SM_VT_U32) != SM_STATUS_SUCCESS) {
            VNCmdErrf(pCtl, "Please specify either pathfname or fname and productid\n");
            return SM_STATUS_BAD_PARAMETER;
        }
        // The library fills this oversized buffer, and the resize below cuts it at the first NUL.
        // Without that cut, the string would keep its 4096 bytes and the file name would be
        // appended behind the padding.
        std::string folder(4096, '\0');
        u32 folderSize = static_cast<u32>(folder.size());
        const s32 st = SMGetPathByProductIDandType(static_cast<s32>(productID), SM_PATH_TYPE_INI, folder.data(),
                                                   &folderSize);
        if (st != SM_STATUS_SUCCESS) {
            VNCmdErrf(pCtl, "Failed to get path from product ID(%u)\n", productID);
            return st;
        }
        folder.resize(std::strlen(folder.c_str()));
        // A folder "/opt/app" and fname "a.ini" give "/opt/app/ini/a.ini". The limit is tested on
        // this joined path, as a short fname can still exceed it with a long folder.
        path = folder + "/ini/" + fname;
        if (path.size() > vanconf::kMaxPathFileLen) {
            VNCmdErrf(pCtl, "Error! Value (%s) exceeds max length of (%u)\n", folder.c_str(), vanconf::kMaxPathFileLen);
            return SM_STATUS_BAD_PARAMETER;
        }
    }
    // Needed for removals too, since a section is the largest thing this command can delete.
    const astring* section = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "section", TRUE);
    if (section == nullptr) {
        VNCmdErrf(pCtl, "The section parameter is required.\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    booln overwrite = TRUE, remove = FALSE;
    if (!vanconf::BoolParam(pCtl, n, pp, "overwrite", TRUE, &overwrite) ||
        !vanconf::BoolParam(pCtl, n, pp, "remove", FALSE, &remove))
        return SM_STATUS_BAD_PARAMETER;
    const astring* key = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "key", TRUE);
    const astring* value = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "value", TRUE);
    // What could not be read back as it was given is never written.
    if (!vncmdutil::IniNameParam(pCtl, "section", section) || !vncmdutil::IniNameParam(pCtl, "key", key) ||
        (!remove && !vncmdutil::IniTextParam(pCtl, "value", value)))
        return SM_STATUS_BAD_PARAMETER;
    return vanconf::IniSetKeyValue(pCtl, path.c_str(), section, key, value, overwrite, remove);
}

// Reads section names, then the keys of each section, then each value, and writes them as text
// into one edit of the destination. It issues no deletions, so destination keys that the source
// lacks are not removed by these steps.
s32 CmdIniCopyData(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kIniCopyHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kIniCopyHelp)) return SM_STATUS_BAD_PARAMETER;
    const astring* src = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "srcpfname", TRUE);
    const astring* dst = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "dstpfname", TRUE);
    if (src == nullptr || dst == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (TooLong(pCtl, src) || TooLong(pCtl, dst)) return SM_STATUS_BAD_PARAMETER;
    const SkipList skipSections(SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "skipsections", TRUE));
    const SkipList skipKeys(SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "skipkeys", TRUE));
    booln verbose = FALSE;
    if (!vanconf::BoolParam(pCtl, n, pp, "verbose", FALSE, &verbose)) return SM_STATUS_BAD_PARAMETER;
    if (verbose) VNCmdOutf(pCtl, "Processing source (%s) destination (%s)\n", src, dst);

    // The source is opened once and read through that descriptor only.
    const vncmdfile::UserFile source = vncmdfile::Open(src, vncmdfile::Use::Read);
    if (!source.Opened()) {
        VNCmdErrf(pCtl, "Failed to read the source (%s) status (%d)\n", src, vncmdfile::StatusOf(source));
        return vncmdfile::StatusOf(source);
    }
    // This path stands for the open descriptor, so source has to stay alive until the last read
    // below. Messages keep using src, the name the caller knows.
    const std::string from = source.ProcPath();
    std::string sections;
    // A null section asks for the section names; the later call with a section asks for that
    // section's key names.
    s32 st = VNCmdReadININameList(from.c_str(), nullptr, sections);
    // A source without sections counts as success and returns before the edit begins, so the
    // destination is not touched.
    if (st == SM_STATUS_INI_SECTION_NOT_FOUND) {
        VNCmdOutf(pCtl, "Warning, there are no sections to process\n");
        return SM_STATUS_SUCCESS;
    }
    if (st != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Failed to read the source (%s) status (%d)\n", src, st);
        return st;
    }
    // The whole copy is one edit of the destination: a copy that stops
    // leaves it as it was.
    vncmdutil::IniEdit edit;
    // A lock failure is returned without a further message here, the same way IniSetKeyValue
    // treats it.
    if (st = edit.Begin(pCtl, dst, false); st != SM_STATUS_SUCCESS) {
        if (st != SM_STATUS_FILE_LOCK_FAILED) VNCmdErrf(pCtl, "Can't write to INI (%s)\n", dst);
        return st;
    }
    vanconf::ForEachName(sections, [&](const char* section) {
        // The callback returns nothing and so cannot end the walk. After a failure, st makes each
        // remaining call return at once, which also keeps the first error as the result.
        if (st != SM_STATUS_SUCCESS) return;
        if (skipSections.Holds(section)) {
            VNCmdOutf(pCtl, "Section (%s) skipped\n", section);
            return;
        }
        std::string keys;
        // Held apart from st because an empty section is no failure: storing that status in st
        // would stop the copy of the sections after it.
        const s32 kst = VNCmdReadININameList(from.c_str(), section, keys);
        if (kst == SM_STATUS_INI_SECTION_EMPTY) {
            VNCmdOutf(pCtl, "The section: %s is empty, it will be skipped.\n", section);
            return;
        }
        if (kst != SM_STATUS_SUCCESS) {
            VNCmdErrf(pCtl, "Failed to read the source (%s) status (%d)\n", src, kst);
            st = kst;
            return;
        }
        vanconf::ForEachName(keys, [&](const char* key) {
            if (st != SM_STATUS_SUCCESS) return;
            // Joined as the skipkeys items are written: key2 in sec2 becomes "sec2.key2". A bare
            // "key2" in the list therefore matches nothing here.
            const std::string sectionKey = std::string(section) + "." + key;
            if (skipKeys.Holds(sectionKey)) {
                VNCmdOutf(pCtl, "Section.Key (%s) skipped\n", sectionKey.c_str());
                return;
            }
            std::string value;
            st = vanconf::ReadIniText(from, section, key, value);
            if (st != SM_STATUS_SUCCESS) {
                VNCmdErrf(pCtl, "Failed to read the source (%s) status (%d)\n", src, st);
                return;
            }
            // The size includes the closing NUL, so "abc" is written with size 4 and an empty
            // value with size 1.
            st = edit.Write(section, key, SM_INI_TYPE_ASTRING, value.c_str(), static_cast<u32>(value.size() + 1));
            if (st != SM_STATUS_SUCCESS) VNCmdErrf(pCtl, "Can't write to INI (%s) section (%s) key(%s)\n", dst, section, key);
        });
    });
    // Reached with success even if every section was skipped; the edit is then committed without
    // writes. After any failed read or write the commit is left out.
    if (st == SM_STATUS_SUCCESS) st = edit.Commit();
    return st;
}
