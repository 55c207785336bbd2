// The keyed providers' key parsing takes any object path. The input is a
// path text; every member parses it (and the user provider's readers). A
// key that parses names exactly the member's key, holds a decimal number
// in range, and formats back to a path that parses to the same index.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "keyed.h"
#include "objpath.h"

namespace {

const MeKeyedMember* const kMembers[] = {&meSsadMember,  &meLdapRoleMember, &meUdMember,
                                         &meAlertMember, &mePetMember,      &mePetIpv6Member,
                                         &meIpSecMember, &meIkeMember,      &mePowerSupplyMember,
                                         &meCsrDataMember};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);
    const char* text = path.c_str();   // stops at the first NUL, as a caller's text would
    for (const MeKeyedMember* member : kMembers) {
        uint8_t index = 0;
        if (MeKeyedGetIndex(*member, text, &index) != CIM_OK) {
            continue;
        }
        Require(index >= 1 && index <= member->maxIndex);
        char again[64];
        std::snprintf(again, sizeof again, "Class.%s=%u", member->keyProperty, index);
        uint8_t back = 0;
        Require(MeKeyedGetIndex(*member, again, &back) == CIM_OK && back == index);
    }
    uint8_t user = 0;
    if (MeUserGetUserId(text, &user) == CIM_OK) {
        Require(user >= 1 && user <= 16);
    }
    char value[8];
    if (MeUserGetKeyValue(text, "UserName", value, sizeof value) == CIM_OK) {
        Require(std::memchr(value, '\0', sizeof value) != nullptr);
    }
    uint32_t number = 0;
    if (MeKeyedReadIndex(text, 40, &number)) {
        Require(number >= 1 && number <= 40 && std::strspn(text, "0123456789") == std::strlen(text));
    }
    return 0;
}
