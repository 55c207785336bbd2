// vanconf: configures the Vantor. Its command table.
#include "vanconf.hpp"

namespace {

// Links each command name to the function that runs it, and hands this table and the utility's
// name, description and version to the command framework on request. The data is static, so
// callers have nothing to free. The names are lower case and in alphabetical order; a new command
// needs a row here and a declaration in vanconf.hpp.
CDTEntry cdt[] = {
    {"adddareg", CmdAddDaReg},
    {"addepialias", CmdAddEpiAlias},
    {"addmpialias", CmdAddMpiAlias},
    {"addpopalias", CmdAddPopAlias},
    {"deviceevt", CmdDeviceEvt},
    {"disablesnmp", CmdDisableSnmp},
    {"disablesnmpsets", CmdDisableSnmpSets},
    {"enablesnmp", CmdEnableSnmp},
    {"enablesnmpsets", CmdEnableSnmpSets},
    {"getsnmpsetsstatus", CmdGetSnmpSetsStatus},
    {"getsnmpstatus", CmdGetSnmpStatus},
    {"inicopydata", CmdIniCopyData},
    {"inisetdata", CmdIniSetData},
    {"listepialias", CmdListEpiAlias},
    {"listmpialias", CmdListMpiAlias},
    {"listpopalias", CmdListPopAlias},
    {"prepfileaccess", CmdPrepFileAccess},
    {"propgetdata", CmdPropGetData},
    {"propsetdata", CmdPropSetData},
    {"removedareg", CmdRemoveDaReg},
    {"removeepialias", CmdRemoveEpiAlias},
    {"removempialias", CmdRemoveMpiAlias},
    {"removepopalias", CmdRemovePopAlias},
    {"setsmilreqglobalrpl", CmdSetSmilReqGlobalRpl},
    {"setsmilreqsubtyperpl", CmdSetSmilReqSubtypeRpl},
    {"setsmilreqtyperpl", CmdSetSmilReqTypeRpl},
    {"setsmuxpassword", CmdSetSmuxPassword},
    {"settrapstartdelay", CmdSetTrapStartDelay},
    {"settrapthrottle", CmdSetTrapThrottle},
};

const VNCmdModuleInfo kModuleInfo = {"vanconf", "Vantor configuration utility", "7.1.0"};

}  // namespace

// The array itself is passed on together with pCount, so no row count is kept by hand here.
CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kModuleInfo; }
