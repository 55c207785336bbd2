// The command table of the framework's unit tests.
#include <iterator>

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

CDTEntry* NVPCmdGetCDT(s32* pCount) {
    if (pCount != nullptr) *pCount = static_cast<s32>(std::size(cdt));
    return cdt;
}

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kInfo; }
