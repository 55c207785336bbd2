// libhwprobe stand-in: clears failure-mode bits of a memory device object
// of the data manager's model (area vantor_dm). Logged (face hwprobe) and
// answered first by the fault rules (kivctl fault add
// HIPSetObjMemDevFailModeClear status=B).
#pragma GCC visibility push(default)
#include "hwprobe.h"
#pragma GCC visibility pop

#include <cstdio>
#include <string>

#include "dmmodel.hpp"
#include "simstate.hpp"
#include "vantorcall.hpp"

namespace dm = vantorsim::dm;

extern "C" {

s32 HIPSetObjMemDevFailModeClear(const u32* pOID, u32 mask) {
    if (pOID == nullptr) return SM_STATUS_BAD_PARAMETER;
    char maskText[16];
    std::snprintf(maskText, sizeof maskText, "0x%X", mask);
    const kivsim::kiv::Args args{{"oid", std::to_string(*pOID)}, {"mask", maskText}};
    s32 status = 0;
    {
        kivsim::StateLock lock;
        dm::Model m = dm::Load();
        dm::Object* o = dm::Find(m, *pOID);
        uint32_t mode = 0;
        if (const auto fault = vantorsim::TakeFaultStatus("HIPSetObjMemDevFailModeClear", args)) status = *fault;
        else if (o == nullptr || o->type != dm::kTypeMemDevice || !dm::ReadU32(*o, dm::kDeviceFailModeAt, mode))
            status = SM_STATUS_NOT_FOUND;
        else if (!dm::WriteU32(*o, dm::kDeviceFailModeAt, mode & ~mask) || !dm::Save(m))
            status = SM_STATUS_GENERIC_FAILURE;
    }
    kivsim::LogRequest("hwprobe", "HIPSetObjMemDevFailModeClear", args, status);
    return status;
}

}  // extern "C"
