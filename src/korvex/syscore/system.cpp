#include "system.h"

#include "groupfield.h"

namespace {

constexpr const char* kPowerStatusName = "SystemGetPowerStatus()";

SyscoreStatus Exit(const char* name, SyscoreStatus status)
{
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "EXIT:  [%s] retcode: %d\n", name, static_cast<int>(status));
    return status;
}

}  // namespace

SyscoreStatus SystemGetPowerStatus(char* out, uint16_t size)
{
    TraceLogMessage(TRACE_LEVEL_ENTER_EXIT, "ENTER: [%s]\n", kPowerStatusName);
    if (out == nullptr || size <= 2) {
        return Exit(kPowerStatusName, SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT));
    }
    uint8_t chassis[4] = {};
    if (SYSCORE_KIV_CALL(getChassisStatus, chassis) != 0) {
        return Exit(kPowerStatusName, SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED));
    }
    return Exit(kPowerStatusName, SyscorePutText(SYSCORE_SITE, out, size, (chassis[0] & 0x01) ? "ON" : "OFF"));
}
