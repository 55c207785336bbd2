// Help texts: banner, usage, options footer, and the help of one command
// from its help record.
#include <cstring>
#include <string>
#include <string_view>

#include "vncmdint.hpp"

namespace {

// Turns fixed tables and a command's VNCmdHelpRecord into help text and sends it line by line
// through VNCmdOutf. General help is built up in layers: header and usage first, then the footer,
// with a fixed failure status for the caller to pass on. Command help ends in
// VNCmdPrintHelpCmdParamListForce, whose result tells a command whether help was printed and it
// should return instead of working. CMDHello shows the order a command follows: help, parameter
// check, work.
struct TypeName {
    u32 type;
    const char* name;
};

// Searched by value, not indexed: the numbers have gaps, such as 10 to 12 and 36.
constexpr TypeName kTypeNames[] = {
    {0, "BOOLN"}, {1, "s8"}, {2, "s16"}, {3, "s32"}, {4, "s64"}, {5, "u8"}, {6, "u16"}, {7, "u32"},
    {8, "u64"}, {9, "d64"}, {13, "STRING"}, {14, "USTRING"},
    // Composite types of the parameter rows.
    {33, "BINARY"}, {34, "HEXLIST"}, {35, "DATETIME"}, {37, "IPADDR"}, {38, "MACADDR"}, {39, "OID"},
    {40, "CSVLIST"},
};

constexpr const char* kFooter[] = {
    "",
    "OPTIONS:",
    "  -?                  Display help",
    "  -ts LEVEL           Prepend output with timestamp",
    "  -outc FILE          Redirect stdout to FILE, use -outa to append",
    "  -errc FILE          Redirect stderr to FILE, use -erra to append",
    "  -script FILE        Read commands from FILE",
    "  -maxerrors N        Max number of script errors tolerated before exit",
    "                      Default is (0) continue on all errors",
    "",
    "NOTES:",
    "If \"-ts\" is specified, output is prepended with timestamp depending on given",
    "priority level: 4=low(all output), 3=medium, 2=high, 1=reserved(default).",
    "Type \"command -?\" or \"command=?\" to get a list of available commands.",
    "Type \"command=COMMAND -?\" to get a list of available parameters for COMMAND.",
    "Enclosing quotes must be in Windows/Linux format: param=\"some string\".",
    "A script file should contain a valid command as displayed by the command=?",
    "and its parameters and options on each line. If errors occur while",
    "running the script, return value is SM_STATUS_VNCMD_SCRIPT_ERROR.",
};

// Brief and parameter texts line up 22 characters in: two leading blanks plus 20 here, and two
// blanks, the '=' and kRowColumn's 19 in a parameter row.
constexpr size_t kNameColumn = 20;
constexpr int kRowColumn = 19;
constexpr size_t kLongRowGap = 22;

// The result points into the control block's or the module's string, so it must not outlive them.
// It is empty when neither gives a name.
std::string_view ProgramName(const VNCmdControl* pCtl) {
    std::string_view name;
    if (pCtl != nullptr && pCtl->pProgramName != nullptr) name = pCtl->pProgramName;
    else if (const VNCmdModuleInfo* info = NVPCmdGetModuleInfo()) name = info->pName;
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

const astring* VNCmdTypeName(u32 type) {
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return t.name;
    return "???";
}

void VNCmdPrintHelpHeader(VNCmdControl* pCtl) {
    const VNCmdModuleInfo* info = NVPCmdGetModuleInfo();
    if (info == nullptr) return;
    VNCmdOutf(pCtl, "%s - %s, version %s\n", info->pName, info->pTitle, info->pVersion);
}

void VNCmdPrintHelpUsage(VNCmdControl* pCtl) {
    // The copy gives %s a terminated string even when no name was found and the view has no data
    // behind it.
    const std::string name(ProgramName(pCtl));
    VNCmdOutf(pCtl, "Usage: %s command=COMMAND [PARAMETERS...] [OPTIONS...]\n", name.c_str());
}

void VNCmdPrintHelpHeaderUsage(VNCmdControl* pCtl) {
    VNCmdPrintParamErrMssg(pCtl);
    VNCmdPrintHelpHeader(pCtl);
    VNCmdPrintHelpUsage(pCtl);
}

void VNCmdPrintHelpFooter(VNCmdControl* pCtl) {
    for (const char* line : kFooter) VNCmdOutf(pCtl, "%s\n", line);
}

s32 VNCmdPrintHelp(VNCmdControl* pCtl) {
    VNCmdPrintHelpHeaderUsage(pCtl);
    VNCmdPrintHelpFooter(pCtl);
    return SM_STATUS_BAD_PARAMETER;
}

// Prints only under VNCMD_FLAG_HELP. ModuleRunCmdLine sets that flag after a bad parameter and
// sends the command again, which is how its help appears then.
booln VNCmdPrintHelpCmdParamList(VNCmdControl* pCtl, const VNCmdHelpRecord* pHelp) {
    return VNCmdPrintHelpCmdParamListForce(pCtl, pHelp, FALSE);
}

booln VNCmdPrintHelpCmdParamListForce(VNCmdControl* pCtl, const VNCmdHelpRecord* pHelp, booln force) {
    if (pCtl == nullptr || pHelp == nullptr) return FALSE;
    if (!(pCtl->flags & VNCMD_FLAG_HELP) && !force) return FALSE;

    std::string name(pCtl->command);
    if (name.size() < kNameColumn) name.append(kNameColumn - name.size(), ' ');
    VNCmdOutf(pCtl, "\nCOMMAND:\n");
    VNCmdOutf(pCtl, "  %s%s\n", name.c_str(), pHelp->pBrief != nullptr ? pHelp->pBrief : "");
    VNCmdOutf(pCtl, "\nPARAMETERS:\n");
    if (pHelp->pRows == nullptr) {
        VNCmdOutf(pCtl, "  NONE\n");
    } else {
        for (u32 i = 0; i < pHelp->numRows; ++i) {
            const VNCmdParamRow& row = pHelp->pRows[i];
            const char* type = VNCmdTypeName(row.type);
            // Signed, because name and type can be longer than the column. "port" with "u16"
            // leaves 19 - 4 - 3 = 12 blanks; 24 characters together give -5, and the row takes
            // kLongRowGap instead.
            const long gap = kRowColumn - static_cast<long>(std::strlen(row.pName)) - static_cast<long>(std::strlen(type));
            const size_t blanks = gap > 0 ? static_cast<size_t>(gap) : (gap == 0 ? 0 : kLongRowGap);
            VNCmdOutf(pCtl, "  %s=%s%s%s\n", row.pName, type, std::string(blanks, ' ').c_str(),
                      row.pHelp != nullptr ? row.pHelp : "");
        }
    }
    if (pHelp->pComments != nullptr) VNCmdOutf(pCtl, "\nCOMMENTS:\n%s\n", pHelp->pComments);
    return TRUE;
}

namespace {
const VNCmdHelpRecord kHelloHelp = {"", nullptr, nullptr, 0};
// The module name built into the framework.
constexpr std::string_view kBuiltInModuleName = "vanconf.exe";
}  // namespace

s32 CMDHello(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair) {
    // Help comes before the parameter check, so a second call with the same refused parameters
    // still reaches it.
    if (VNCmdPrintHelpCmdParamList(pCtl, &kHelloHelp)) return SM_STATUS_SUCCESS;
    if (!VNCmdValidateInputParameter(pCtl, numNVPair, ppNVPair, &kHelloHelp)) return SM_STATUS_BAD_PARAMETER;
    // Keeps what stands before the first dot, here "vanconf"; without a dot the whole name stays.
    // The view is not terminated there, hence the explicit length in the print.
    const std::string_view name = kBuiltInModuleName.substr(0, kBuiltInModuleName.find('.'));
    VNCmdOutf(pCtl, "Hello from %.*s\n", static_cast<int>(name.size()), name.data());
    return SM_STATUS_SUCCESS;
}
