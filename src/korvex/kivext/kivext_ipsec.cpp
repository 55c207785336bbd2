// The IPsec and IKE policy entries (tokens 0x21 and 0x22): indexed groups
// whose index is the entry number, each entry with its own cache. A write of
// one entry makes only that entry read again.
#include "kivext_extcfg.h"

namespace {

using F = KivExtFieldDef;

// Field k carries mask bit 1 << k.
const F kIPSecFields[] = {
    {F::TEXT8, 20}, {F::TEXT8, 40}, {F::U8, 0},  {F::U16, 0}, {F::U8, 0},      {F::U16, 0}, {F::U8, 0},
    {F::U16, 0},    {F::U8, 0},     {F::U8, 0},  {F::U32, 0}, {F::TEXT8, 40},  {F::U8, 0},  {F::U32, 0},
};
const KivExtGroupDef kIPSec{
    0x21, 1, kKivIPSecEntries, sizeof(KivIPSecGroup), kIPSecFields, sizeof kIPSecFields / sizeof kIPSecFields[0],
    [](KivExtPrivateData& e, uint8_t entry) { return &e.ipSecValid[entry]; },
    [](KivExtPrivateData& e, uint8_t entry) { return reinterpret_cast<uint8_t*>(&e.ipSec[entry]); }};

const F kIkeFields[] = {
    {F::TEXT8, 20}, {F::TEXT8, 40}, {F::U8, 0}, {F::U16, 0}, {F::U8, 0},
    {F::U8, 0},     {F::U8, 0},     {F::U8, 0}, {F::U8, 0},
};
const KivExtGroupDef kIke{
    0x22, 1, kKivIkeEntries, sizeof(KivIkeGroup), kIkeFields, sizeof kIkeFields / sizeof kIkeFields[0],
    [](KivExtPrivateData& e, uint8_t entry) { return &e.ikeValid[entry]; },
    [](KivExtPrivateData& e, uint8_t entry) { return reinterpret_cast<uint8_t*>(&e.ike[entry]); }};

}  // namespace

extern "C" {

uint32_t getKivIPSecGroup(KivIpmi* t, uint8_t entry, KivIPSecGroup* out) {
    return KivExtGroupRead(t, "getKivIPSecGroup", kIPSec, entry, out);
}

uint32_t setKivIPSecGroup(KivIpmi* t, uint8_t entry, uint16_t mask, const KivIPSecGroup* record) {
    return KivExtGroupWrite(t, "setKivIPSecGroup", kIPSec, entry, mask, record);
}

uint32_t getKivIkeGroup(KivIpmi* t, uint8_t entry, KivIkeGroup* out) {
    return KivExtGroupRead(t, "getKivIkeGroup", kIke, entry, out);
}

uint32_t setKivIkeGroup(KivIpmi* t, uint8_t entry, uint16_t mask, const KivIkeGroup* record) {
    return KivExtGroupWrite(t, "setKivIkeGroup", kIke, entry, mask, record);
}

}  // extern "C"
