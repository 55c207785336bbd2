// vanconf: the Vantor's configuration utility. Pieces shared by its commands.
#pragma once

#include <string>

#include "vncmd.h"
#include "vncmdfile.h"
#include "vncmdutil.h"

namespace vanconf {

constexpr u32 kMaxPathFileLen = 255;  // path/file name parameters
using vncmdutil::BoolParam;
using vncmdutil::ForEachName;
using vncmdutil::IniPath;
using vncmdutil::kValueSize;
using vncmdutil::ReadIniText;

// Sets, or with remove deletes, one key (none: the whole section) of an INI
// file; prints its own messages on the error stream.
s32 IniSetKeyValue(VNCmdControl* pCtl, const astring* pINIPath, const astring* pSection, const astring* pKey,
                   const astring* pValue, booln overwrite, booln remove);

}  // namespace vanconf

// ---- the commands ----
#define VANCONF_COMMAND(name) s32 name(VNCmdControl* pCtl, s32 numNVPair, astring** ppNVPair)
// SNMP settings
VANCONF_COMMAND(CmdSetTrapThrottle);
VANCONF_COMMAND(CmdSetTrapStartDelay);
VANCONF_COMMAND(CmdSetSmuxPassword);
VANCONF_COMMAND(CmdGetSnmpSetsStatus);
VANCONF_COMMAND(CmdEnableSnmpSets);
VANCONF_COMMAND(CmdDisableSnmpSets);
VANCONF_COMMAND(CmdGetSnmpStatus);
VANCONF_COMMAND(CmdEnableSnmp);
VANCONF_COMMAND(CmdDisableSnmp);
// alias lists
VANCONF_COMMAND(CmdListEpiAlias);
VANCONF_COMMAND(CmdListPopAlias);
VANCONF_COMMAND(CmdListMpiAlias);
VANCONF_COMMAND(CmdAddEpiAlias);
VANCONF_COMMAND(CmdAddPopAlias);
VANCONF_COMMAND(CmdAddMpiAlias);
VANCONF_COMMAND(CmdRemoveEpiAlias);
VANCONF_COMMAND(CmdRemovePopAlias);
VANCONF_COMMAND(CmdRemoveMpiAlias);
// privilege settings
VANCONF_COMMAND(CmdSetSmilReqGlobalRpl);
VANCONF_COMMAND(CmdSetSmilReqTypeRpl);
VANCONF_COMMAND(CmdSetSmilReqSubtypeRpl);
// registrations, INI editing, file access, device events
VANCONF_COMMAND(CmdAddDaReg);
VANCONF_COMMAND(CmdRemoveDaReg);
VANCONF_COMMAND(CmdIniSetData);
VANCONF_COMMAND(CmdIniCopyData);
VANCONF_COMMAND(CmdPrepFileAccess);
VANCONF_COMMAND(CmdDeviceEvt);
VANCONF_COMMAND(CmdPropGetData);
VANCONF_COMMAND(CmdPropSetData);
#undef VANCONF_COMMAND
