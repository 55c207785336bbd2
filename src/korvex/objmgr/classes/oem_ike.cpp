// OEM_QARN_Ike: one IKE policy entry per instance, entries 1 to 4; the
// accessors take the entry number. A remote prefix takes up to three characters (prefix lengths
// up to 128).
#include "ike.h"
#include "oem_rows.h"

namespace {

// Gives the three length limits below the string type; undefined after the last of them, so the
// name does not reach the rest of the file.
#define OEM_IKE_MAXLEN(v) OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, v)
// The number selects the entry rather than being a setting of it, hence both key and read only; 0
// lies outside the range.
constexpr QualifierEntry kId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kName[] = {OEM_IKE_MAXLEN("20"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kAddress[] = {OEM_IKE_MAXLEN("40"), OEM_END_QUALIFIERS};
// The limit counts characters, not the value: "64" takes two of them, "128" all three.
constexpr QualifierEntry kPrefix[] = {OEM_IKE_MAXLEN("3"), OEM_END_QUALIFIERS};
#undef OEM_IKE_MAXLEN
// The whole uint16 range except 0.
constexpr QualifierEntry kLifetime[] = {OEM_QUALIFIER("Min", CIM_TYPE_UINT16, "1"),
                                        OEM_QUALIFIER("Max", CIM_TYPE_UINT16, "65535"), OEM_END_QUALIFIERS};
// Without a Min the unsigned type sets the floor, so 0, 1 and 2 are in range. PFSmode and
// Authentication share this array; a new limit for one reaches the other.
constexpr QualifierEntry kMax2[] = {OEM_QUALIFIER("Max", CIM_TYPE_UINT8, "2"), OEM_END_QUALIFIERS};
// Allows 0 and 1, for DHgroup, Encryption and Hash alike.
constexpr QualifierEntry kMax1[] = {OEM_QUALIFIER("Max", CIM_TYPE_UINT8, "1"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemIkeClassProperties[] = {
    OEM_PROPERTY("IKeyExchangeId", CIM_TYPE_UINT8, kId),
    OEM_PROPERTY("FilterPolicyName", CIM_TYPE_STRING, kName),
    OEM_PROPERTY("RemoteAddress", CIM_TYPE_STRING, kAddress),
    OEM_PROPERTY("RemotePrefix", CIM_TYPE_STRING, kPrefix),
    OEM_PROPERTY("SAlifetime", CIM_TYPE_UINT16, kLifetime),
    OEM_PROPERTY("PFSmode", CIM_TYPE_UINT8, kMax2),
    OEM_PROPERTY("DHgroup", CIM_TYPE_UINT8, kMax1),
    OEM_PROPERTY("Authentication", CIM_TYPE_UINT8, kMax2),
    OEM_PROPERTY("Encryption", CIM_TYPE_UINT8, kMax1),
    OEM_PROPERTY("Hash", CIM_TYPE_UINT8, kMax1),
    OEM_END_PROPERTIES,
};

// The two plain accessor columns stay null because a plain accessor has no entry number to work
// with; the fourth column reads an entry and the fifth writes it. IKeyExchangeId has no setter, as
// its key is fixed.
const ProviderPropertyEntry oemIkePropertyTable[] = {
    {"IKeyExchangeId", nullptr, nullptr, IkeGetInstanceID, nullptr},
    {"FilterPolicyName", nullptr, nullptr, IkeGetFrPlyName, IkeSetFrPlyName},
    {"RemoteAddress", nullptr, nullptr, IkeGetRemoteAddr, IkeSetRemoteAddr},
    {"RemotePrefix", nullptr, nullptr, IkeGetRemotePrefix, IkeSetRemotePrefix},
    {"SAlifetime", nullptr, nullptr, IkeGetSaLifetime, IkeSetSaLifetime},
    {"PFSmode", nullptr, nullptr, IkeGetPfsMode, IkeSetPfsMode},
    {"DHgroup", nullptr, nullptr, IkeGetDhGrp, IkeSetDhGrp},
    {"Authentication", nullptr, nullptr, IkeGetAuth, IkeSetAuth},
    {"Encryption", nullptr, nullptr, IkeGetEncryption, IkeSetEncryption},
    {"Hash", nullptr, nullptr, IkeGetHash, IkeSetHash},
    {nullptr},
};
