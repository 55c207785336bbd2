// Validator of the directory service's controller and catalogue addresses
// (OEM_QARN_ActiveDirectory).
#include <cstring>

#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

// A foreign class is refused, but a property of the right class that is not one of the six server
// names passes unjudged.
CIM_STATUS MeADPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    if (strcmp(className, "OEM_QARN_ActiveDirectory") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: entering the validation\n", TRACE_FILE, __LINE__);
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    static constexpr const char* kServers[] = {"DomainController1", "DomainController2", "DomainController3",
                                               "GlobalCatalog1",    "GlobalCatalog2",    "GlobalCatalog3"};
    bool server = false;
    for (const char* name : kServers) {
        server = server || strcmp(propertyName, name) == 0;
    }
    const char* verdict = "No Validation";
    CIM_STATUS status = CIM_OK;
    // An empty text skips every test and is accepted, so a server entry may be blank.
    if (server && value[0] != '\0') {
        // The length is tested first, so a single character is refused whatever the address and
        // name tests would say of it.
        if (strlen(value) == 1) {
            verdict = "Less than minimum size";
            status = CIM_INVALID_PARAMETER;
        } else if (StrIsIpAddress(value) != 0) {
            // The formats are tried in turn and the first match settles the verdict; only a text
            // that fails all three is refused.
            verdict = "Valid IPv4";
        } else if (StrIsValidIPv6Address(value) != 0) {
            verdict = "IPV6 validated correctly";
        } else if (StrIsValidDomainName(value) != 0) {
            verdict = "Valid Domain Name";
        } else {
            verdict = "Invalid IP / Domain Name";
            status = CIM_INVALID_PARAMETER;
        }
    }
    // The verdict serves the trace alone; callers get the status.
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s\n", TRACE_FILE, __LINE__, verdict);
    return status;
}
