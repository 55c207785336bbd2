// vaninst: configures the Vantor's instrumentation. Its command table.
#include <iterator>

#include "vncmd.h"

namespace {

CDTEntry cdt[] = {
    {"hello", CMDHello},
};

const VNCmdModuleInfo kModuleInfo = {"vaninst", "Vantor instrumentation configuration utility", "7.1.0"};

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) {
    if (pCount != nullptr) *pCount = static_cast<s32>(std::size(cdt));
    return cdt;
}

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kModuleInfo; }
