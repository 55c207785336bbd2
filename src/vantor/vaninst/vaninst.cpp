// vaninst: configures the Vantor's instrumentation. Its command table.

#include "vncmd.h"

namespace {

CDTEntry cdt[] = {
    {"hello", CMDHello},
};

const VNCmdModuleInfo kModuleInfo = {"vaninst", "Vantor instrumentation configuration utility", "7.1.0"};

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kModuleInfo; }
