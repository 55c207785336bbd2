// clearthresholds: resets the fault thresholds through libsetupinst.
#include <iterator>

#include "setupinst.h"
#include "vaninst.hpp"

namespace {

const VNCmdParamRow kRows[] = {
    {"inifile", SM_VT_ASTRING, "ini file name, default is vaninsvc.ini"},
    {"reboot", SM_VT_BOOLN, "system will be rebooted if TRUE, default is FALSE"},
};
const VNCmdHelpRecord kHelp = {
    "resets the thresholds stored in the BMC .\n",
    "and clears the INI file settings. provides option to reboot after the BMC is reset.\n", kRows,
    static_cast<u32>(std::size(kRows))};

}  // namespace

// reboot is accepted and not acted on: nothing here restarts the system.
s32 CmdClearThresholds(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kHelp)) return SM_STATUS_SUCCESS;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kHelp)) return VNCMD_STATUS_FAILURE;
    const astring* iniFile = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "inifile", TRUE);
    return ICFLClearFaultThresholds(iniFile != nullptr ? iniFile : "vaninsvc.ini");
}
