// Validator of the network interface (OEM_QARN_NIC): masks, unicast
// addresses, and no static address while DHCP assigns it.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "nic.h"
#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

// Decides whether a new address setting for the network interface may be stored.
// MeNicPropertyValidate picks the test by property name: a mask goes to MeNicValidateSubnetMask, a
// gateway or IP address through the first-octet range, and other properties of the class pass
// untested. A value that passes its test then depends on the DHCP state, read last.
CIM_STATUS MeNicValidateSubnetMask(const char* value)
{
    if (value == nullptr || StrIsIpAddress(value) == 0) {
        return CIM_INVALID_PARAMETER;
    }
    uint8_t bytes[4];
    if (StrToIpAddress(value, bytes, sizeof bytes) == 0) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Bytes of 255, at most one partial byte, then zeros; never all ones.
    size_t at = 0;
    while (at < 4 && bytes[at] == 255) {
        ++at;
    }
    if (at == 4) {
        return CIM_INVALID_PARAMETER;
    }
    static constexpr uint8_t kPartial[] = {0, 128, 192, 224, 240, 248, 252, 254};
    // The first byte below 255 must have its one bits at the top: 240 passes, 241 does not. Zero
    // is in the list for masks that end on a byte boundary, such as 255.255.255.0.
    if (std::find(std::begin(kPartial), std::end(kPartial), bytes[at]) == std::end(kPartial)) {
        return CIM_INVALID_PARAMETER;
    }
    for (++at; at < 4; ++at) {
        if (bytes[at] != 0) {
            return CIM_INVALID_PARAMETER;
        }
    }
    return CIM_OK;
}

CIM_STATUS MeNicPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                 const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(className, "OEM_QARN_NIC") != 0) {
        return CIM_INVALID_PARAMETER;
    }
    const bool mask = strcmp(propertyName, "SubnetMask") == 0;
    const bool gateway = strcmp(propertyName, "Gateway") == 0;
    if (!mask && !gateway && strcmp(propertyName, "IpAddress") != 0) {
        return CIM_OK;
    }
    if (mask) {
        if (CIM_STATUS status = MeNicValidateSubnetMask(value); status != CIM_OK) {
            return status;
        }
    } else {
        // Accepted at once, since its zero first octet would fail the range test below; the DHCP
        // state is not read for it.
        if (gateway && strcmp(value, "0.0.0.0") == 0) {
            return CIM_OK;
        }
        if (StrIsIpAddress(value) == 0) {
            return CIM_INVALID_PARAMETER;
        }
        uint8_t bytes[4];
        if (StrToIpAddress(value, bytes, sizeof bytes) == 0) {
            TRACE_ASSERT_FAILED();
            return CIM_INVALID_PARAMETER;
        }
        if (bytes[0] == 0 || bytes[0] == 127 || bytes[0] > 223) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: octet(0) is not valid\n", TRACE_FILE, __LINE__);
            return CIM_INVALID_PARAMETER;
        }
    }
    char dhcp[8] = {};
    // An unknown DHCP state refuses the change rather than counting as off.
    if (NicIsDhcpEnabled(dhcp, sizeof dhcp) != SYSCORE_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Failed to get DHCP Enabled property\n", TRACE_FILE,
                        __LINE__);
        return CIM_FAILED;
    }
    return StrToBoolean(dhcp) != 0 ? CIM_NOT_SUPPORTED : CIM_OK;
}
