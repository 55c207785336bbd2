// Validator of the DNS settings (OEM_QARN_DNS).
#include <cctype>
#include <cstring>

#include "strlib.h"
#include "tracelog.h"
#include "validators.h"

// Judges one DNS setting by its property name and only returns a status; nothing is stored. Server
// addresses go from a text test to a test of their first byte, while the two names are checked as
// text and may be empty. A property that no branch names is accepted.
CIM_STATUS MeDnsPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                 const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(className, "OEM_QARN_DNS") != 0) {
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "Server1") == 0 || strcmp(propertyName, "Server2") == 0) {
        if (StrIsIpAddress(value) == 0) {
            return CIM_INVALID_PARAMETER;
        }
        // Accepted before the range test below, which would refuse its first byte 0.
        if (strcmp(value, "0.0.0.0") == 0) {
            return CIM_OK;
        }
        uint8_t bytes[4];
        if (StrToIpAddress(value, bytes, sizeof bytes) == 0) {
            TRACE_ASSERT_FAILED();
            return CIM_INVALID_PARAMETER;
        }
        return bytes[0] == 0 || bytes[0] == 127 || bytes[0] > 223 ? CIM_INVALID_PARAMETER : CIM_OK;
    }
    if (strcmp(propertyName, "KivName") == 0) {
        if (value[0] == '\0') {
            return CIM_OK;
        }
        const bool valid =
            StrIsInCharacterDomain(value, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") != 0 &&
            isalnum(static_cast<unsigned char>(value[0])) != 0;
        return valid ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "DomainName") == 0) {
        return value[0] == '\0' || StrIsDomainName(value) != 0 ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}
