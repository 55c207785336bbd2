// libsetupeng stand-in: the Vantor's SNMP service control over the
// simulation's area vantor_snmp. Nothing on the machine changes. Every call
// is logged (face setupeng) and answered first by the fault rules
// (kivctl fault add ECFLGetSNMPStatus status=12C).
#pragma GCC visibility push(default)
#include "setupeng.h"
#pragma GCC visibility pop

#include <string>
#include <utility>
#include <vector>

#include "simstate.hpp"
#include "vantorarea.hpp"
#include "vantorcall.hpp"

namespace {

using Args = kivsim::kiv::Args;

// One call: a fault rule's status (status=HEX, timeout 3, another kind
// 11), or 301 when the component is not
// installed, or what `act` makes of the area.
template <typename Act>
s32 Call(const char* op, Args args, Act act) {
    s32 status = 0;
    {
        kivsim::StateLock lock;
        const std::optional<int32_t> fault = vantorsim::TakeFaultStatus(op, args);
        vantorsim::AreaValues area = vantorsim::LoadArea(vantorsim::SnmpArea());
        if (fault) {
            status = *fault;
            act(area, false);
        } else if (!vantorsim::Flag(area, "installed")) {
            status = ECFL_STATUS_VANTOR_SNMP_MISSING;
            act(area, false);
        } else {
            act(area, true);
            if (!vantorsim::SaveArea(vantorsim::SnmpArea(), area)) status = 11;
        }
    }
    kivsim::LogRequest("setupeng", op, args, status);
    return status;
}

const char* Bit(bool b) { return b ? "1" : "0"; }

}  // namespace

extern "C" {

s32 ECFLGetSNMPSetsStatus(booln force, booln* pState) {
    if (pState == nullptr) return 11;
    return Call("ECFLGetSNMPSetsStatus", {{"force", Bit(force)}}, [&](vantorsim::AreaValues& a, bool ok) {
        if (ok) *pState = vantorsim::Flag(a, "sets") ? 1 : 0;
    });
}

s32 ECFLEnableSNMPSets(booln force) {
    return Call("ECFLEnableSNMPSets", {{"force", Bit(force)}}, [](vantorsim::AreaValues& a, bool ok) {
        if (ok) a["sets"] = std::string("1");
    });
}

s32 ECFLDisableSNMPSets(booln force) {
    return Call("ECFLDisableSNMPSets", {{"force", Bit(force)}}, [](vantorsim::AreaValues& a, bool ok) {
        if (ok) a["sets"] = std::string("0");
    });
}

s32 ECFLGetSNMPStatus(u16* pPrintFlag, u16* pState) {
    if (pPrintFlag == nullptr || pState == nullptr) return 11;
    return Call("ECFLGetSNMPStatus", {}, [&](vantorsim::AreaValues& a, bool ok) {
        *pPrintFlag = vantorsim::Flag(a, "print") ? 1 : 0;
        if (ok) *pState = vantorsim::Flag(a, "snmp") ? 1 : 0;
    });
}

s32 ECFLEnableSNMP(u16* pPrintFlag) {
    if (pPrintFlag == nullptr) return 11;
    return Call("ECFLEnableSNMP", {}, [&](vantorsim::AreaValues& a, bool ok) {
        *pPrintFlag = vantorsim::Flag(a, "print") ? 1 : 0;
        if (ok) a["snmp"] = std::string("1");
    });
}

s32 ECFLDisableSNMP(u16* pPrintFlag) {
    if (pPrintFlag == nullptr) return 11;
    return Call("ECFLDisableSNMP", {}, [&](vantorsim::AreaValues& a, bool ok) {
        *pPrintFlag = vantorsim::Flag(a, "print") ? 1 : 0;
        if (ok) a["snmp"] = std::string("0");
    });
}

}  // extern "C"
