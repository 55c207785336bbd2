// Alias lists: the event plug-in implementers, data populators and SNMP MIB
// implementers registered in the Vantor's INI files, one table row per kind
// and three shared operations (list, add, remove).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "vanconf.hpp"

namespace {

// Lists, adds and removes aliases in INI files, where an alias is a value in a shared entry
// section plus a section of its own that holds its attributes. Each Cmd function binds a
// VAliasKind row and a help record to ListCmd, RemoveCmd or AddCmd, which check the parameters and
// pass on to the matching VAliasEntry function. Listing reads the file directly. Adding and
// removing work on the copy held by an IniEdit, and only a final Commit changes the real file, so
// an early return leaves it untouched.
struct VAliasKind {
    const char* iniFile;
    // Section whose values are the alias names; its keys only give them an order.
    const char* entrySection;
    // First part of an entry key; the ordinal follows it in hexadecimal.
    const char* keyPrefix;
    const char* imageKey;
    const char* displayKey;
    const char* dispatchKey;
    const char* startupDisabled;
    const char* startupManual;
    const char* startupAutomatic;
    const char* startupKey;
    const char* dependKey;  // none but for data populators
    s32 productID;
};

const VAliasKind kEpi = {"vanevent.ini",       "Event Plugin Implementers", "epialias", "image.pathfilename",
                         "display.name",       "epiexport.dispatchfn",      "disabled", "manual",
                         "automatic",          "startup.type",              nullptr,    SM_PRODUCT_ID_VANTOR};
// The one row with a dependKey. That field also switches on the "dependon" and "loadbefore"
// parameters, so setting it for another kind would enable both there.
const VAliasKind kPop = {"vandmgr.ini",        "Data Populators",      "popalias", "image.pathfilename",
                         "display.name",       "popexport.dispatchfn", "disabled", "manual",
                         "automatic",          "startup.type",         "depend.on.popalias", SM_PRODUCT_ID_VANTOR};
const VAliasKind kMpi = {"vansnmp.ini",        "MIB Implementers",     "mpialias", "image.pathfilename",
                         "display.name",       "mpiexport.dispatchfn", "disabled", "manual",
                         "automatic",          "startup.type",         nullptr,    SM_PRODUCT_ID_VANTOR};

// Sections of the alias files that hold settings, never an alias's
// attributes: an alias of such a name would show or delete them.
constexpr const char* kSettingsSections[] = {"MIB Manager", "INSTLAYER", "SMIL Request Type RPL",
                                             "SMIL Request Subtype RPL"};

// Separate bits of VAliasEntry::flags. AddCmd sets at most one of the three startup bits, and
// kFlagUpdate can be combined with any of them.
constexpr u32 kFlagDisabled = 1, kFlagAutomatic = 2, kFlagManual = 4, kFlagUpdate = 8;

// Compares without regard to case, so "instlayer" is reserved too. Of the entry sections only the
// one of the given kind is checked, because each kind is handled in its own file.
bool IsReservedName(const VAliasKind& kind, const char* alias) {
    if (strcasecmp(alias, kind.entrySection) == 0) return true;
    for (const char* s : kSettingsSections)
        if (strcasecmp(alias, s) == 0) return true;
    return false;
}

// Returns true when the name is refused, so callers stop on true.
bool RefuseReservedName(VNCmdControl* pCtl, const VAliasKind& kind, const char* alias) {
    if (!IsReservedName(kind, alias)) return false;
    VNCmdErrf(pCtl, "Error! Alias name (%s) is a reserved section name\n", alias);
    return true;
}

// An empty path makes the list, remove and add functions return VNCMD_STATUS_FAILURE before they
// touch a file.
std::string KindIniPath(const VAliasKind& kind) { return vanconf::IniPath(kind.iniFile, kind.productID); }

// A value that cannot be read is named, never left out in silence.
void ReadFailure(VNCmdControl* pCtl, const std::string& shown, const char* section, const char* key, s32 st) {
    VNCmdErrf(pCtl, "Failed to read INI: %s section (%s) key (%s) status: %d\n", shown.c_str(), section, key, st);
}

using Entries = std::vector<std::pair<std::string, std::string>>;  // key, alias

// The entry section's keys and values in file order; prints a failure.
s32 ReadEntries(VNCmdControl* pCtl, const VAliasKind& kind, const std::string& shown, const std::string& path,
                Entries& entries) {
    // `path` is the file that is read and `shown` the one named in messages. They differ during an
    // edit, where `path` is the working copy and the user should see the real file's name.
    entries.clear();
    std::string names;
    s32 st = VNCmdReadININameList(path.c_str(), kind.entrySection, names);
    if (st == SM_STATUS_SUCCESS) {
        vanconf::ForEachName(names, [&](const char* key) {
            // ForEachName has no way to stop early, so after the first failure the remaining names
            // are passed over here. The lambda shares st with the function, which is how the
            // failure gets out.
            if (st != SM_STATUS_SUCCESS) return;
            std::string value;
            st = vanconf::ReadIniText(path, kind.entrySection, key, value);
            if (st != SM_STATUS_SUCCESS) ReadFailure(pCtl, shown, kind.entrySection, key, st);
            entries.emplace_back(key, value);
        });
        // ReadFailure has already printed this failure, so returning here avoids a second message
        // below. The list is then incomplete, and callers use it only on success.
        if (st != SM_STATUS_SUCCESS) return st;
    }
    // A missing or empty entry section counts as a failure as well, so callers stop before they
    // look at any attribute section.
    if (st == SM_STATUS_INI_FILE_NOT_FOUND) VNCmdErrf(pCtl, "Failed to find INI: %s\n", shown.c_str());
    else if (st == SM_STATUS_INI_SECTION_NOT_FOUND || st == SM_STATUS_INI_SECTION_EMPTY)
        VNCmdErrf(pCtl, "The INI %s has no entries\n", shown.c_str());
    else if (st != SM_STATUS_SUCCESS) VNCmdErrf(pCtl, "Failed to read INI: %s status: %d\n", shown.c_str(), st);
    return st;
}

// "...key=value" lines of an alias's attribute section; the status of the
// first value that cannot be read (named on the error stream), else 0.
s32 PrintAttributes(VNCmdControl* pCtl, const VAliasKind& kind, const std::string& path, const char* alias) {
    // The commands refuse reserved names, but an entry already in the file may still hold one. Its
    // settings are then not printed as attributes.
    if (IsReservedName(kind, alias)) return SM_STATUS_SUCCESS;
    std::string names;
    // An alias without a readable attribute section is not an error; it simply has no lines to
    // print.
    if (VNCmdReadININameList(path.c_str(), alias, names) != SM_STATUS_SUCCESS) return SM_STATUS_SUCCESS;
    s32 status = SM_STATUS_SUCCESS;
    vanconf::ForEachName(names, [&](const char* key) {
        std::string value;
        const s32 st = vanconf::ReadIniText(path, alias, key, value);
        if (st == SM_STATUS_SUCCESS) {
            VNCmdOutf(pCtl, "...%s=%s\n", key, value.c_str());
            return;
        }
        ReadFailure(pCtl, path, alias, key, st);
        // Keeps the first failure and goes on, so one unreadable value does not hide the
        // attributes after it.
        if (status == SM_STATUS_SUCCESS) status = st;
    });
    return status;
}

// With a null alias, prints every entry. With a name, prints the first entry that matches it
// exactly, or looks for an attribute section of that name when no entry matches.
s32 ListVAliasEntries(VNCmdControl* pCtl, const VAliasKind& kind, const char* alias, booln details) {
    const std::string path = KindIniPath(kind);
    if (path.empty()) return VNCMD_STATUS_FAILURE;
    Entries entries;
    // No edit is open here, so the path read and the path shown are the same.
    if (const s32 st = ReadEntries(pCtl, kind, path, path, entries); st != SM_STATUS_SUCCESS) return st;
    s32 status = SM_STATUS_SUCCESS;
    for (const auto& [key, value] : entries) {
        if (alias != nullptr && value != alias) continue;
        VNCmdOutf(pCtl, "%s\n", value.c_str());
        // A failed attribute does not stop the listing. The first failing status is kept and
        // returned once the remaining aliases are printed.
        if (details)
            if (const s32 st = PrintAttributes(pCtl, kind, path, value.c_str()); status == SM_STATUS_SUCCESS) status = st;
        if (alias != nullptr) return status;
    }
    if (alias == nullptr) return status;
    // No entry, but perhaps attributes left behind.
    std::string names;
    // ListCmd has already refused reserved names, so a section found under this name is not one of
    // the known settings sections.
    const s32 st = VNCmdReadININameList(path.c_str(), alias, names);
    if (st == SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "%s\n", alias);
        return details ? PrintAttributes(pCtl, kind, path, alias) : SM_STATUS_SUCCESS;
    }
    // A section without keys is reported in words and still counts as success, because the alias
    // name does exist in the file.
    if (st == SM_STATUS_INI_SECTION_EMPTY) {
        VNCmdOutf(pCtl, "Attribute section (%s) exist but no entries\n", alias);
        return SM_STATUS_SUCCESS;
    }
    VNCmdErrf(pCtl, "Error! There are no entries for alias name (%s)\n", alias);
    return 256;
}

// Deletes the entry key, the attribute section, or whichever of the two exists. Keys of other
// entries are not renumbered: removing 0x01 from 0x00, 0x01 and 0x02 leaves 0x00 and 0x02.
// References to the alias in other sections are left alone.
s32 RemoveVAliasEntry(VNCmdControl* pCtl, const VAliasKind& kind, const char* alias) {
    const std::string iniPath = KindIniPath(kind);
    if (iniPath.empty()) return VNCMD_STATUS_FAILURE;
    vncmdutil::IniEdit edit;
    // The file has to exist for a removal, hence the true; AddVAliasEntry passes false.
    if (const s32 st = edit.Begin(pCtl, iniPath, true); st != SM_STATUS_SUCCESS) {
        if (st == SM_STATUS_INI_FILE_NOT_FOUND) VNCmdErrf(pCtl, "Failed to find INI: %s\n", iniPath.c_str());
        return st;
    }
    // Reads have to go to the working copy as well, or they would miss what this edit has already
    // written.
    const std::string path = edit.Path();
    Entries entries;
    if (const s32 st = ReadEntries(pCtl, kind, iniPath, path, entries); st != SM_STATUS_SUCCESS) return st;
    bool found = false;
    for (const auto& [key, value] : entries) {
        // An exact, case-sensitive match, and only the first one is deleted.
        if (value != alias) continue;
        // A null value with size 0 asks for the key to be deleted.
        const s32 st = edit.Write(kind.entrySection, key.c_str(), SM_INI_TYPE_ASTRING, nullptr, 0);
        if (st != SM_STATUS_SUCCESS) return st;
        found = true;
        break;
    }
    std::string names;
    // Checked whether or not an entry was found, so attributes left behind without an entry can be
    // removed too. An empty section counts as present and is deleted as well.
    const s32 sec = VNCmdReadININameList(path.c_str(), alias, names);
    if (sec == SM_STATUS_SUCCESS || sec == SM_STATUS_INI_SECTION_EMPTY) {
        // With a null key the request covers the whole section instead of one key.
        if (edit.Write(alias, nullptr, SM_INI_TYPE_ASTRING, nullptr, 0) != SM_STATUS_SUCCESS)
            return VNCMD_STATUS_FAILURE;
        found = true;
    }
    // Nothing was changed in this case, and returning without Commit drops the working copy.
    if (!found) {
        VNCmdErrf(pCtl, "Error! There are no entries for alias name (%s)\n", alias);
        return 256;
    }
    return edit.Commit();
}

// The values of one add request. The strings are borrowed from the command's parameters and never
// freed here, so those have to outlive this object. A null member means the parameter was not
// given, and its attribute is then not written.
struct VAliasEntry {
    const char* alias = nullptr;
    const char* displayName = nullptr;
    const char* dispatchFn = nullptr;
    const char* pathFileName = nullptr;
    const char* dependOn = nullptr;
    const char* loadBefore = nullptr;
    const char* msgPathFileName = nullptr;  // EPI only
    u32 flags = 0;
};

// Moves the alias of `key` to the place of `loadBefore` in the entry
// section's order; the entries between move one key down and the keys keep
// their ordinals. A loadBefore not listed changes nothing. An alias that was
// already listed (an update) leaves its old place, so none is lost or doubled.
s32 AddPrecedingVAliasEntry(VNCmdControl* pCtl, const VAliasKind& kind, const std::string& shown,
                            vncmdutil::IniEdit& edit, const std::string& key, const char* loadBefore) {
    const std::string path = edit.Path();
    Entries entries;
    if (const s32 st = ReadEntries(pCtl, kind, shown, path, entries); st != SM_STATUS_SUCCESS) return st;
    // The list size stands for "not found", and both search loops stop at the first hit because
    // their condition tests for it.
    size_t from = entries.size();
    // Keys are compared without regard to case, alias names exactly.
    for (size_t i = 0; i < entries.size() && from == entries.size(); ++i)
        if (strcasecmp(entries[i].first.c_str(), key.c_str()) == 0) from = i;
    if (from == entries.size()) return SM_STATUS_SUCCESS;
    std::vector<std::string> order;
    // Builds the order without the moved alias, so that inserting it again cannot double it.
    for (size_t i = 0; i < entries.size(); ++i)
        if (i != from) order.push_back(entries[i].second);
    // The search runs over the list without the moved alias. A loadBefore that names only the
    // alias itself is therefore not found, and the order stays as it is.
    size_t to = order.size();
    for (size_t i = 0; i < order.size() && to == order.size(); ++i)
        if (order[i] == loadBefore) to = i;
    if (to == order.size()) return SM_STATUS_SUCCESS;
    // Take the keys 0, 1, 2 holding A, B, C. Moving C before A gives C, A, B, and all three keys
    // change. Moving A before C gives B, A, C: the removal has already shifted C to position 1, so
    // `to` needs no correction, and key 2 keeps its value.
    order.insert(order.begin() + static_cast<long>(to), entries[from].second);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Position i in the new order belongs to key i of the old list, so only keys whose alias
        // changed are written.
        if (order[i] == entries[i].second) continue;
        // The size includes the terminating NUL, as in WriteAttribute.
        const s32 st = edit.Write(kind.entrySection, entries[i].first.c_str(), SM_INI_TYPE_ASTRING,
                                  order[i].c_str(), static_cast<u32>(order[i].size() + 1));
        if (st != SM_STATUS_SUCCESS) return st;
    }
    return SM_STATUS_SUCCESS;
}

// A null value writes nothing and succeeds, so an update that leaves out a parameter keeps the
// value already in the file. An empty string is written, with size 1 for its NUL.
s32 WriteAttribute(vncmdutil::IniEdit& edit, const char* alias, const char* key, const char* value) {
    if (value == nullptr) return SM_STATUS_SUCCESS;
    return edit.Write(alias, key, SM_INI_TYPE_ASTRING, value, static_cast<u32>(std::strlen(value) + 1));
}

// The entry key and the attributes are one edit: another add cannot take
// the same ordinal, and a failure at any step leaves the file as it was.
s32 AddVAliasEntry(VNCmdControl* pCtl, const VAliasKind& kind, const VAliasEntry& e) {
    const std::string iniPath = KindIniPath(kind);
    if (iniPath.empty()) return VNCMD_STATUS_FAILURE;
    vncmdutil::IniEdit edit;
    // A missing file is no error here, unlike in RemoveVAliasEntry.
    if (const s32 st = edit.Begin(pCtl, iniPath, false); st != SM_STATUS_SUCCESS) return st;
    const std::string path = edit.Path();
    // Has to run after Begin and on the working copy: only then is the ordinal chosen while the
    // lock keeps other edits out.
    const s32 ordinal = FindNextOrdinal(pCtl, e.alias, e.flags & kFlagUpdate, path.c_str(), kind.entrySection);
    // A duplicate has its own result, 258, and is tested before the general check for negative
    // ordinals. Nothing has been written at this point.
    if (ordinal == VNCMD_ORDINAL_DUPLICATE) return 258;
    if (ordinal < 0) return VNCMD_STATUS_FAILURE;
    char key[64];
    // At least two hexadecimal digits, more when needed: for the prefix "epialias", ordinal 10
    // gives "epialias.0x0A" and 300 gives "epialias.0x12C".
    std::snprintf(key, sizeof key, "%s.0x%02X", kind.keyPrefix, static_cast<unsigned>(ordinal));
    // The entry goes in before the reordering, because AddPrecedingVAliasEntry finds the alias to
    // move by looking up this key in the working copy.
    s32 st = WriteAttribute(edit, kind.entrySection, key, e.alias);
    if (st == SM_STATUS_SUCCESS && kind.dependKey != nullptr && e.loadBefore != nullptr)
        st = AddPrecedingVAliasEntry(pCtl, kind, iniPath, edit, key, e.loadBefore);
    if (st != SM_STATUS_SUCCESS) return st;
    // Stays null when no startup bit is set; the startup attribute is then left as it is.
    const char* startup = nullptr;
    if (e.flags & kFlagDisabled) startup = kind.startupDisabled;
    else if (e.flags & kFlagManual) startup = kind.startupManual;
    else if (e.flags & kFlagAutomatic) startup = kind.startupAutomatic;
    // Pairs of attribute key and value. A null key marks an attribute this kind does not have, and
    // a null value one that was not given; neither is written.
    const std::pair<const char*, const char*> attributes[] = {
        {kind.imageKey, e.pathFileName},
        {kind.displayKey, e.displayName},
        {kind.dispatchKey, e.dispatchFn},
        {kind.startupKey, startup},
        {kind.dependKey, kind.dependKey != nullptr ? e.dependOn : nullptr},
        {"message.pathfilename", e.msgPathFileName},
    };
    for (const auto& [attrKey, value] : attributes) {
        if (attrKey == nullptr) continue;
        st = WriteAttribute(edit, e.alias, attrKey, value);
        if (st != SM_STATUS_SUCCESS) return st;
    }
    // The only point at which the entry, its new order and its attributes reach the real file,
    // together.
    return edit.Commit();
}

// ---- help records ----
const char kListComments[] =
    "There will be cases when there is no entry for an alias but its attributes\n"
    "exist. To discover, use the command inilistsections to discover them";
// Shared by the three list records below, which give the row count as a literal 2; a row added
// here needs that number raised in all three.
const VNCmdParamRow kListRows[] = {
    {"details", SM_VT_BOOLN, "displays the alias attributes"},
    {"aliasname", SM_VT_ASTRING, "if specified, list only this alias"},
};
const VNCmdHelpRecord kListEpiHelp = {"List all Event Plugin Implementer aliases and their attributes in INI",
                                      kListComments, kListRows, 2};
const VNCmdHelpRecord kListPopHelp = {"List all Data Populator aliases and their attributes in INI", kListComments,
                                      kListRows, 2};
const VNCmdHelpRecord kListMpiHelp = {"List all SNMP MIB Implementer aliases and their attributes in INI",
                                      kListComments, kListRows, 2};

// Also the first row of kAddEpiRows, so a change of this text shows in the help of both commands.
// kRemoveMpiRows is reused by kAddMpiRows in the same way.
const VNCmdParamRow kRemoveEpiRows[] = {{"aliasname", SM_VT_ASTRING, "(required) EP Implementor name; example \"sammi132\""}};
const VNCmdParamRow kRemovePopRows[] = {{"aliasname", SM_VT_ASTRING, "(required) populator name; example \"sampop32\""}};
const VNCmdParamRow kRemoveMpiRows[] = {{"aliasname", SM_VT_ASTRING, "(required) MIB Implementor name; example \"sammi132\""}};
const VNCmdHelpRecord kRemoveEpiHelp = {"Removes Event Plugin Implementer alias and attributes from INI", nullptr,
                                        kRemoveEpiRows, 1};
const VNCmdHelpRecord kRemovePopHelp = {"Removes Data Populator alias and attributes from INI", nullptr,
                                        kRemovePopRows, 1};
const VNCmdHelpRecord kRemoveMpiHelp = {"Removes SNMP MIB Implementer alias and attributes from INI", nullptr,
                                        kRemoveMpiRows, 1};

// Rows common to the three add commands. The last one has no trailing comma, so each table
// supplies the comma after the macro itself.
#define VANCONF_ADD_COMMON_ROWS                                                                  \
    {"update", SM_VT_BOOLN, "overwrite existing values if TRUE, default is FALSE"},              \
        {"dispatchfn", SM_VT_ASTRING, "the exported dispatch function name"},                    \
        {"startuptype", SM_VT_ASTRING, "startup type, TYPE=(disabled,automatic,manual)"},        \
        {"pathfname", SM_VT_ASTRING, "absolute path and filename of the binary"}
const VNCmdParamRow kAddEpiRows[] = {
    kRemoveEpiRows[0],
    {"displayname", SM_VT_ASTRING, "alias description; example \"Sample EP Implementer\""},
    VANCONF_ADD_COMMON_ROWS,
    {"msgpathfname", SM_VT_ASTRING, "absolute path and filename of the message file"},
};
// The only table with "dependon" and "loadbefore", in line with kPop being the only kind with a
// dependKey.
const VNCmdParamRow kAddPopRows[] = {
    {"aliasname", SM_VT_ASTRING, "(required) Populator name; example \"sampop32\""},
    {"displayname", SM_VT_ASTRING, "alias description; example \"Sample Populator\""},
    VANCONF_ADD_COMMON_ROWS,
    {"dependon", SM_VT_ASTRING, "CSV list of dependent popalias(es)"},
    {"loadbefore", SM_VT_ASTRING, "load before the specified populator alias"},
};
const VNCmdParamRow kAddMpiRows[] = {
    kRemoveMpiRows[0],
    {"displayname", SM_VT_ASTRING, "alias description; example \"Sample MIB Implementer\""},
    VANCONF_ADD_COMMON_ROWS,
};
#undef VANCONF_ADD_COMMON_ROWS
// The add tables differ in length, so their row counts are computed with std::size and follow the
// tables.
const VNCmdHelpRecord kAddEpiHelp = {"Adds Event Plugin Implementer alias and attributes to INI", nullptr,
                                     kAddEpiRows, static_cast<u32>(std::size(kAddEpiRows))};
// AddVAliasEntry writes no line for a parameter that is left out, so the defaults named in this
// text are not put into the INI file by this code.
const VNCmdHelpRecord kAddPopHelp = {"Adds Data Populator alias and attributes to INI",
                                     "When not specified, the defaults for the following are:\n"
                                     "dispatchfn = ALIASNAME_SMPopulatorDispatch\n"
                                     "pathfname = aliasname.so|dll|nlm; and\n"
                                     "displayname = aliasname;\n"
                                     "startup = automatic;",
                                     kAddPopRows, static_cast<u32>(std::size(kAddPopRows))};
const VNCmdHelpRecord kAddMpiHelp = {"Adds SNMP MIB Implementer alias and attributes to INI", nullptr, kAddMpiRows,
                                     static_cast<u32>(std::size(kAddMpiRows))};

// ---- handlers ----
// The alias name a command names; none when it is absent or empty.
const char* AliasParam(s32 n, astring** pp) {
    const astring* alias = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "aliasname", TRUE);
    return (alias != nullptr && *alias != '\0') ? alias : nullptr;
}

// A help request is answered first and returns 0, before any parameter is looked at. After
// validation, a missing or empty alias is allowed and means list all.
s32 ListCmd(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord* pHelp, const VAliasKind& kind) {
    if (VNCmdPrintHelpCmdParamList(pCtl, pHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, pHelp)) return SM_STATUS_BAD_PARAMETER;
    booln details = FALSE;
    if (!vanconf::BoolParam(pCtl, n, pp, "details", FALSE, &details)) return SM_STATUS_BAD_PARAMETER;
    const char* alias = AliasParam(n, pp);
    if (alias != nullptr && RefuseReservedName(pCtl, kind, alias)) return SM_STATUS_BAD_PARAMETER;
    return ListVAliasEntries(pCtl, kind, alias, details);
}

s32 RemoveCmd(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord* pHelp, const VAliasKind& kind) {
    if (VNCmdPrintHelpCmdParamList(pCtl, pHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, pHelp)) return SM_STATUS_BAD_PARAMETER;
    const char* alias = AliasParam(n, pp);
    // Unlike in ListCmd, the alias is required, and an empty one counts as missing.
    if (alias == nullptr || RefuseReservedName(pCtl, kind, alias)) return SM_STATUS_BAD_PARAMETER;
    return RemoveVAliasEntry(pCtl, kind, alias);
}

// The texts accepted for "startuptype", each with the flag bit it sets. AddVAliasEntry turns the
// bit into the text of the kind's row, so what is written does not depend on the case the user
// typed.
const SMEnumNVPair kStartupTypes[] = {
    {"disabled", kFlagDisabled},
    {"automatic", kFlagAutomatic},
    {"manual", kFlagManual},
};

// Collects and checks all parameters in a VAliasEntry first and opens the file only through
// AddVAliasEntry, so a bad parameter is refused without taking the edit lock.
s32 AddCmd(VNCmdControl* pCtl, s32 n, astring** pp, const VNCmdHelpRecord* pHelp, const VAliasKind& kind) {
    if (VNCmdPrintHelpCmdParamList(pCtl, pHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, pHelp)) return SM_STATUS_BAD_PARAMETER;
    VAliasEntry e;
    e.alias = AliasParam(n, pp);
    if (e.alias == nullptr || RefuseReservedName(pCtl, kind, e.alias)) return SM_STATUS_BAD_PARAMETER;
    booln update = FALSE;
    if (!vanconf::BoolParam(pCtl, n, pp, "update", FALSE, &update)) return SM_STATUS_BAD_PARAMETER;
    if (update) e.flags |= kFlagUpdate;
    // Without this parameter no startup bit is set, and a text that is not in the table refuses
    // the whole command.
    if (const astring* type = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "startuptype", TRUE)) {
        const SMEnumNVPair* match = nullptr;
        for (const SMEnumNVPair& t : kStartupTypes)
            if (strcasecmp(type, t.pName) == 0) match = &t;
        if (match == nullptr) return SM_STATUS_BAD_PARAMETER;
        e.flags |= match->value;
    }
    e.displayName = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "displayname", TRUE);
    e.dispatchFn = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "dispatchfn", TRUE);
    e.pathFileName = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "pathfname", TRUE);
    // For other kinds both members stay null, so neither a dependency nor a reordering can result.
    if (kind.dependKey != nullptr) {
        e.dependOn = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "dependon", TRUE);
        e.loadBefore = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "loadbefore", TRUE);
    }
    // The kind is recognised by its address, not its content. This works because kinds are passed
    // by reference from the Cmd functions down; a copy of kEpi would not match.
    if (&kind == &kEpi) e.msgPathFileName = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "msgpathfname", TRUE);
    // Every value is checked before anything is written.
    const std::pair<const char*, const char*> texts[] = {
        {"aliasname", e.alias},        {"displayname", e.displayName}, {"dispatchfn", e.dispatchFn},
        {"pathfname", e.pathFileName}, {"dependon", e.dependOn},       {"loadbefore", e.loadBefore},
        {"msgpathfname", e.msgPathFileName},
    };
    // The alias is also the name of its attribute section.
    if (!vncmdutil::IniNameParam(pCtl, "aliasname", e.alias)) return SM_STATUS_BAD_PARAMETER;
    // The alias passes through both checks, since it is used as a section name and is also stored
    // as the value of its entry key.
    for (const auto& [name, value] : texts)
        if (!vncmdutil::IniTextParam(pCtl, name, value)) return SM_STATUS_BAD_PARAMETER;
    return AddVAliasEntry(pCtl, kind, e);
}

}  // namespace

// In this and the following handlers the help record and the kind have to belong together: the
// record decides which parameters are validated, the kind which file and sections are used.
s32 CmdListEpiAlias(VNCmdControl* pCtl, s32 n, astring** pp) { return ListCmd(pCtl, n, pp, &kListEpiHelp, kEpi); }
s32 CmdListPopAlias(VNCmdControl* pCtl, s32 n, astring** pp) { return ListCmd(pCtl, n, pp, &kListPopHelp, kPop); }
s32 CmdListMpiAlias(VNCmdControl* pCtl, s32 n, astring** pp) { return ListCmd(pCtl, n, pp, &kListMpiHelp, kMpi); }
s32 CmdRemoveEpiAlias(VNCmdControl* pCtl, s32 n, astring** pp) {
    return RemoveCmd(pCtl, n, pp, &kRemoveEpiHelp, kEpi);
}
s32 CmdRemovePopAlias(VNCmdControl* pCtl, s32 n, astring** pp) {
    return RemoveCmd(pCtl, n, pp, &kRemovePopHelp, kPop);
}
s32 CmdRemoveMpiAlias(VNCmdControl* pCtl, s32 n, astring** pp) {
    return RemoveCmd(pCtl, n, pp, &kRemoveMpiHelp, kMpi);
}
// Passes the kEpi object itself, which the address test in AddCmd relies on for "msgpathfname".
s32 CmdAddEpiAlias(VNCmdControl* pCtl, s32 n, astring** pp) { return AddCmd(pCtl, n, pp, &kAddEpiHelp, kEpi); }
s32 CmdAddPopAlias(VNCmdControl* pCtl, s32 n, astring** pp) { return AddCmd(pCtl, n, pp, &kAddPopHelp, kPop); }
s32 CmdAddMpiAlias(VNCmdControl* pCtl, s32 n, astring** pp) { return AddCmd(pCtl, n, pp, &kAddMpiHelp, kMpi); }
