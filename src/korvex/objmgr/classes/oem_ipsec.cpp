// OEM_QARN_IPSec: one IPsec policy entry per instance, entries 1 to 16; the
// accessors take the entry number. A remote prefix takes up to three characters (prefix lengths
// up to 128).
#include "ipsec.h"
#include "oem_rows.h"

namespace {

// Serves the three string limits that follow and is then undefined; the numeric limits further
// down name their own types.
#define OEM_IPSEC_MAXLEN(v) OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, v)
// The key runs from 1, not 0, so the sixteenth and last entry is number 16.
constexpr QualifierEntry kId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("16"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kName[] = {OEM_IPSEC_MAXLEN("20"), OEM_END_QUALIFIERS};
// Shared by RemoteAddress and TunnelAddress. An IPv6 address written as eight groups of four hex
// digits with seven colons takes 32 + 7 = 39 characters and so fits.
constexpr QualifierEntry kAddress[] = {OEM_IPSEC_MAXLEN("40"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kPrefix[] = {OEM_IPSEC_MAXLEN("3"), OEM_END_QUALIFIERS};
#undef OEM_IPSEC_MAXLEN
constexpr QualifierEntry kPort[] = {OEM_QUALIFIER("Min", CIM_TYPE_UINT16, "1"),
                                    OEM_QUALIFIER("Max", CIM_TYPE_UINT16, "65535"), OEM_END_QUALIFIERS};
// Applies to the transport group and the tunnel group alike; widening it for one widens it for the
// other.
constexpr QualifierEntry kGroup[] = {OEM_QUALIFIER("Min", CIM_TYPE_UINT8, "0"),
                                     OEM_QUALIFIER("Max", CIM_TYPE_UINT8, "3"), OEM_END_QUALIFIERS};
// Values and names pair by position, and the values have gaps: 4 is AES-CTR, 8 is HMAC-SHA1, 10 is
// AES-XCBC-MAC and 20 is HMAC-MD5. Never use the value as an index into the names; the sixth name
// belongs to 10, not to 5 or 6.
constexpr QualifierEntry kGroupSetting[] = {
    OEM_QUALIFIER("ValueMap", CIM_TYPE_UINT32, "0,1,2,4,8,10,20"),
    OEM_VALUES("NoEncryption,3DES-CBC,AES-CBC,AES-CTR,HMAC-SHA1,AES-XCBC-MAC,HMAC-MD5"), OEM_END_QUALIFIERS};

}  // namespace

// TransformGroup and TransformGroupSetting have tunnel counterparts with the same types and
// qualifiers, so a change to the permitted settings belongs in kGroup or kGroupSetting, not in the
// rows.
const ClassPropertyEntry oemIPSecClassProperties[] = {
    OEM_PROPERTY("IPSecurityId", CIM_TYPE_UINT8, kId),
    OEM_PROPERTY("FilterPolicyName", CIM_TYPE_STRING, kName),
    OEM_PROPERTY("RemoteAddress", CIM_TYPE_STRING, kAddress),
    OEM_PROPERTY("RemotePrefix", CIM_TYPE_STRING, kPrefix),
    OEM_PROPERTY("ProtocolPort", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("ProtocolPortDirection", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("LocalPort", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("LocalPortDirection", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("RemotePort", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("RemotePortDirection", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("TransformGroup", CIM_TYPE_UINT8, kGroup),
    OEM_PROPERTY("TransformGroupSetting", CIM_TYPE_UINT32, kGroupSetting),
    OEM_PROPERTY("TunnelAddress", CIM_TYPE_STRING, kAddress),
    OEM_PROPERTY("TunnelTransformGroup", CIM_TYPE_UINT8, kGroup),
    OEM_PROPERTY("TunnelTransformGroupSetting", CIM_TYPE_UINT32, kGroupSetting),
    OEM_END_PROPERTIES,
};

// Each row fills the entry-numbered columns, getter fourth and setter fifth, and passes null for
// the plain pair before them. Leaving out those two nulls would move the accessors into the plain
// columns. Only the key IPSecurityId lacks a setter.
const ProviderPropertyEntry oemIpSecPropertyTable[] = {
    {"IPSecurityId", nullptr, nullptr, IPSecGetInstanceID, nullptr},
    {"FilterPolicyName", nullptr, nullptr, IPSecGetFrPlyName, IPSecSetFrPlyName},
    {"RemoteAddress", nullptr, nullptr, IPSecGetRemoteAddr, IPSecSetRemoteAddr},
    {"RemotePrefix", nullptr, nullptr, IPSecGetRemotePrefix, IPSecSetRemotePrefix},
    {"ProtocolPort", nullptr, nullptr, IPSecGetProtocolPort, IPSecSetProtocolPort},
    {"ProtocolPortDirection", nullptr, nullptr, IPSecGetProtocolPortDir, IPSecSetProtocolPortDir},
    {"LocalPort", nullptr, nullptr, IPSecGetLocalPort, IPSecSetLocalPort},
    {"LocalPortDirection", nullptr, nullptr, IPSecGetLocalPortDir, IPSecSetLocalPortDir},
    {"RemotePort", nullptr, nullptr, IPSecGetRemotePort, IPSecSetRemotePort},
    {"RemotePortDirection", nullptr, nullptr, IPSecGetRemotePortDir, IPSecSetRemotePortDir},
    {"TransformGroup", nullptr, nullptr, IPSecGetTrnfmGrp, IPSecSetTrnfmGrp},
    {"TransformGroupSetting", nullptr, nullptr, IPSecGetTrnfmGrpSet, IPSecSetTrnfmGrpSet},
    {"TunnelAddress", nullptr, nullptr, IPSecGetTunnelAddr, IPSecSetTunnelAddr},
    {"TunnelTransformGroup", nullptr, nullptr, IPSecGetTunnelTrnfmGrp, IPSecSetTunnelTrnfmGrp},
    {"TunnelTransformGroupSetting", nullptr, nullptr, IPSecGetTunnelTrnfmGrpSet, IPSecSetTunnelTrnfmGrpSet},
    {nullptr},
};
