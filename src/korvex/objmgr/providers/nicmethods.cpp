// Methods of the network interface (OEM_QARN_NIC): pings, interface, ARP,
// network and teaming displays. The accessors behind them are not provided
// by this tool, so their status word reads 2.
#include <cstring>

#include "base_provider.h"
#include "lanpef.h"
#include "nic.h"
#include "tracelog.h"

namespace {

// Any one of the named rights.
CIM_STATUS AnyOf(const ProviderRecord* record, uint32_t rights)
{
    if (record->authContext == nullptr) {
        return CIM_ACCESS_DENIED;   // no authority, no right (asserted on entry)
    }
    return (record->authContext->rights & rights) != 0 ? CIM_OK : CIM_ACCESS_DENIED;
}

struct NicMethod {
    const char* name;
    uint32_t rights;   // any one of them
    bool needsInput;
    SyscoreStatus (*accessor)();
};

constexpr NicMethod kNicMethods[] = {
    {"SendPing", AUTH_WRITE | AUTH_DIAGNOSTICS, true, NicSendPing},
    {"Reset", AUTH_READ, false, nullptr},
    {"GetInterfaceInfo", AUTH_WRITE | AUTH_DIAGNOSTICS, false, NicGetInterfaceInfo},
    {"GetArpInfo", AUTH_DIAGNOSTICS, false, NicGetArpInfo},
    {"GetNetworkInfo", AUTH_DIAGNOSTICS, false, NicGetNetStat},
    {"GetTeamingInfo", AUTH_READ, false, NicGetTeamInfo},
};

}  // namespace

CIM_STATUS MeNicInvokeMethod(ProviderRecord* record, const char*, const char* methodName, const char* input,
                             uint32_t, char*, uint32_t* methodStatus, const ObjMgrMethodMemory*)
{
    if (record == nullptr || methodStatus == nullptr || record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        if (record == nullptr || methodStatus == nullptr) {
            return CIM_INVALID_PARAMETER;
        }
    }
    *methodStatus = 0;
    if (methodName == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    for (const NicMethod& method : kNicMethods) {
        if (strcmp(method.name, methodName) != 0) {
            continue;
        }
        if (CIM_STATUS status = AnyOf(record, method.rights); status != CIM_OK) {
            return status;
        }
        if (method.needsInput && (input == nullptr || input[0] == '\0')) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Required input parameter missing for ping\n",
                            TRACE_FILE, __LINE__);
            return CIM_NOT_SUPPORTED;
        }
        if (method.accessor != nullptr) {
            *methodStatus = method.accessor();
        }
        return CIM_OK;
    }
    return CIM_NOT_SUPPORTED;
}
