// vaninst: configures the Vantor's instrumentation. Its command table.
#include "vaninst.hpp"

namespace {

// Ties each command name to its handler and gives the framework this table and the module's name,
// description and version through two functions. A new command needs a row here and a handler with
// the common signature.
CDTEntry cdt[] = {
    {"addlraprotconfig", CmdAddLraProtConfig},
    {"addlrarespconfig", CmdAddLraRespConfig},
    {"clearmemfailures", CmdClearMemFailures},
    {"clearthresholds", CmdClearThresholds},
    {"hello", CMDHello},
    {"removelraprotconfig", CmdRemoveLraProtConfig},
    {"removelrarespconfig", CmdRemoveLraRespConfig},
    {"setmasteruserpw", CmdSetMasterUserPw},
};

const VNCmdModuleInfo kModuleInfo = {"vaninst", "Vantor instrumentation configuration utility", "7.1.0"};

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kModuleInfo; }
