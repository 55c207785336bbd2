// OEM_QARN_Korvex: the Kiv's own command-line service.
#include "korvexcli.h"
#include "oem_rows.h"

namespace {

// One range serves both the limit and the current count, so raising the number of sessions past 4
// raises it for both.
constexpr QualifierEntry kSessions[] = {OEM_READ, OEM_MIN("0"), OEM_MAX("4"), OEM_END_QUALIFIERS};
// 0 is out of range, so the timeout cannot be switched off with it.
constexpr QualifierEntry kIdleTimeout[] = {OEM_MIN("10"), OEM_MAX("1920"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemKorvexClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MaxSessions", CIM_TYPE_UINT32, kSessions),
    OEM_PROPERTY("ActiveSessions", CIM_TYPE_UINT32, kSessions),
    OEM_PROPERTY("IdleTimeout", CIM_TYPE_UINT32, kIdleTimeout),
    OEM_END_PROPERTIES,
};

// ActiveSessions is a count to be observed and so has no setter.
const ProviderPropertyEntry oemKorvexPropertyTable[] = {
    {"Enabled", KorvexEnabled, KorvexEnable},
    {"MaxSessions", KorvexGetMaxConnections, KorvexSetMaxConnections},
    {"ActiveSessions", KorvexGetActiveConnections, nullptr},
    {"IdleTimeout", KorvexGetIdleTimeout, KorvexSetIdleTimeout},
    {nullptr},
};
