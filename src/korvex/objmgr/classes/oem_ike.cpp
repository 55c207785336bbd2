// OEM_QARN_Ike: one IKE policy entry per instance, entries 1 to 4. Its
// accessors come with their own feature; until then every row answers "not
// supported". A remote prefix takes up to three characters (prefix lengths
// up to 128).
#include "oem_rows.h"

namespace {

#define OEM_IKE_MAXLEN(v) OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, v)
constexpr QualifierEntry kId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("4"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kName[] = {OEM_IKE_MAXLEN("20"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kAddress[] = {OEM_IKE_MAXLEN("40"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kPrefix[] = {OEM_IKE_MAXLEN("3"), OEM_END_QUALIFIERS};
#undef OEM_IKE_MAXLEN
constexpr QualifierEntry kLifetime[] = {OEM_QUALIFIER("Min", CIM_TYPE_UINT16, "1"),
                                        OEM_QUALIFIER("Max", CIM_TYPE_UINT16, "65535"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kMax2[] = {OEM_QUALIFIER("Max", CIM_TYPE_UINT8, "2"), OEM_END_QUALIFIERS};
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

const ProviderPropertyEntry oemIkePropertyTable[] = {
    {"IKeyExchangeId", ACCESSOR_NOT_BUILT(IkeGetInstanceID), nullptr},
    {"FilterPolicyName", ACCESSOR_NOT_BUILT(IkeGetFrPlyName), ACCESSOR_NOT_BUILT(IkeSetFrPlyName)},
    {"RemoteAddress", ACCESSOR_NOT_BUILT(IkeGetRemoteAddr), ACCESSOR_NOT_BUILT(IkeSetRemoteAddr)},
    {"RemotePrefix", ACCESSOR_NOT_BUILT(IkeGetRemotePrefix), ACCESSOR_NOT_BUILT(IkeSetRemotePrefix)},
    {"SAlifetime", ACCESSOR_NOT_BUILT(IkeGetSaLifetime), ACCESSOR_NOT_BUILT(IkeSetSaLifetime)},
    {"PFSmode", ACCESSOR_NOT_BUILT(IkeGetPfsMode), ACCESSOR_NOT_BUILT(IkeSetPfsMode)},
    {"DHgroup", ACCESSOR_NOT_BUILT(IkeGetDhGrp), ACCESSOR_NOT_BUILT(IkeSetDhGrp)},
    {"Authentication", ACCESSOR_NOT_BUILT(IkeGetAuth), ACCESSOR_NOT_BUILT(IkeSetAuth)},
    {"Encryption", ACCESSOR_NOT_BUILT(IkeGetEncryption), ACCESSOR_NOT_BUILT(IkeSetEncryption)},
    {"Hash", ACCESSOR_NOT_BUILT(IkeGetHash), ACCESSOR_NOT_BUILT(IkeSetHash)},
    {nullptr},
};
