// The slots of the controller interface table after start-up, one by one:
// each holds the operation of its name when the program links it, and stays
// null when it does not; the empty slots stay empty and slot 289 holds the
// private data.
#include <algorithm>
#include <string>

#include "family_fixture.h"
#include "kivext.h"

// The same weak references the table is filled from.
KIVIPMI_SLOT_LIST(KIVIPMI_WEAK_REF)

namespace {

using families::FamilyTest;

struct Expected {
    uint32_t slot;
    const char* name;
    KivIpmiSlotFn fn;
};

#define KIVIPMI_EXPECTED(n, name) Expected{n, #name, &KivIpmiWeak_##name},
const Expected kExpected[] = {KIVIPMI_SLOT_LIST(KIVIPMI_EXPECTED)};
#undef KIVIPMI_EXPECTED

class SlotFill : public FamilyTest {};

TEST_F(SlotFill, EverySlotHoldsItsOperationOrNothing)
{
    size_t filled = 0;
    for (const Expected& e : kExpected) {
        if (e.slot == KIVIPMI_SLOT_pPrivateData) {
            EXPECT_EQ(T()->slot[e.slot].data, static_cast<void*>(KivIpmiPriv(T())));
            EXPECT_NE(KivIpmiPriv(T()), nullptr);
            continue;
        }
        EXPECT_EQ(T()->slot[e.slot].op, e.fn) << e.slot << " " << e.name;
        filled += e.fn != nullptr;
    }
    for (uint32_t empty : kKivIpmiEmptySlots) EXPECT_EQ(T()->slot[empty].op, nullptr) << empty;
    // Operations this program links.
    auto op = [](const char* name) {
        return std::find_if(std::begin(kExpected), std::end(kExpected),
                            [&](const Expected& e) { return std::string(e.name) == name; })
            ->fn;
    };
    for (const char* linked : {"getSysInfo", "getKivIPv6ExtGroup", "setKivIpv6Group", "getKivDnsDdnsGroup",
                               "setKivSnmpGroup", "getKivNicTeamingGroup", "getLOMStatus", "KcsPtSetDebug",
                               "setKivIPSecGroup", "getKivIkeGroup", "getKivOobSecurity", "getKivAdCfg",
                               "getKivSessionInfo", "kivHardReset", "getKivInfo", "getKivlogRecord", "getKivCsr",
                               "getKivPKSSH", "getKivVMediaSharingGroup", "getKivVmCfg", "getKivCrCfg",
                               "KivSetKivLocalConfigDisable"})
        EXPECT_NE(op(linked), nullptr) << linked;
    EXPECT_EQ(T()->slot[KIVIPMI_SLOT_getKivNicLinkSetGroup].op, reinterpret_cast<KivIpmiSlotFn>(&getKivNicLinkSetGroup));
    EXPECT_GT(filled, 100u);
}

}  // namespace
