// The out-of-band security group (token 0x13): the client address range and
// IP blocking, one fixed record of 19 bytes read through its cache and
// written as it stands with the caller's field mask.
#include "kivext_extcfg.h"

namespace {

const KivExtGroupDef kOobSecurity{
    0x13, 0, 0, sizeof(KivOobSecurity), nullptr, 0,
    [](KivExtPrivateData& e, uint8_t) { return &e.oobSecurity.valid; },
    [](KivExtPrivateData& e, uint8_t) { return reinterpret_cast<uint8_t*>(&e.oobSecurity.record); }};

}  // namespace

extern "C" {

uint32_t getKivOobSecurity(KivIpmi* t, KivOobSecurity* out) {
    return KivExtGroupRead(t, "getKivOobSecurity", kOobSecurity, 0, out);
}

uint32_t setKivOobSecurity(KivIpmi* t, uint16_t mask, const KivOobSecurity* record) {
    return KivExtGroupWrite(t, "setKivOobSecurity", kOobSecurity, 0, mask, record);
}

}  // extern "C"
