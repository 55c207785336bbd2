// The command table of the framework's unit tests.

#include "vncmd.h"

namespace {

s32 CmdNothing(VNCmdControl*, s32, astring**) { return 0; }

CDTEntry cdt[] = {
    {"zeta", CmdNothing},
    {"alpha", CmdNothing},
    {"hello", CMDHello},
};

const VNCmdModuleInfo kInfo = {"unittool", "unit test module", "1.0"};

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kInfo; }
