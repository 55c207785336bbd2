// The virtual-media methods: the image-server connection (not available
// here), dropping every virtual-media connection and resetting the key. They
// take no input and give no output; each runs under the class's lock.
#include "virtmed.h"

#include <string_view>

#include "base_provider.h"
#include "tracelog.h"
#include "vm.h"

CIM_STATUS MeVirtMedInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                 const char* input, uint32_t outSize, char* out, uint32_t* methodStatus,
                                 const ObjMgrMethodMemory*)
{
    if (path == nullptr || methodStatus == nullptr || record == nullptr || methodName == nullptr ||
        (input != nullptr && input[0] != '\0') || outSize != 0 || out != nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS rc = MeCheckRights(record, AUTH_VIRTUAL_MEDIA); rc != CIM_OK) {
        return rc;
    }
    if (VirtMedAcquireLock() != SYSCORE_OK) {
        return CIM_PROVIDER_BUSY;
    }
    *methodStatus = 0;
    const std::string_view m(methodName);
    CIM_STATUS rc = CIM_OK;
    if (m == "ConnectImageServer") {
        *methodStatus = VirtMedImageServerConnect();
    } else if (m == "DisconnectImageServer") {
        *methodStatus = VirtMedImageServerDisconnect();
    } else if (m == "DisconnectDevices") {
        *methodStatus = VirtMedDisconnectDevices();
    } else if (m == "ResetKey") {
        rc = VirtMedResetKey(methodStatus);
    } else {
        rc = CIM_NOT_SUPPORTED;
    }
    VirtMedReleaseLock();
    return rc;
}
