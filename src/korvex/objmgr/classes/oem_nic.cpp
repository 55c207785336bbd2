// OEM_QARN_NIC: the controller's network interface. The monolithic system
// declares 37 properties; the modular one the first 32, its VLAN settings
// read only. The provider table serves both.
#include "nic.h"
#include "oem_rows.h"
#include "teaming.h"

namespace {

constexpr QualifierEntry kReadNoValue[] = {OEM_QUALIFIER("Read", CIM_TYPE_UINT32, ""), OEM_END_QUALIFIERS};
// Speed and Duplex hold a code, 0 or 1, not a rate in megabits; no names are declared for the two
// codes.
constexpr QualifierEntry kFlag01[] = {OEM_MIN("0"), OEM_MAX("1"), OEM_END_QUALIFIERS};
// 576 bytes is the datagram size every IPv4 host must accept, and 1500 is the largest payload of a
// standard Ethernet frame.
constexpr QualifierEntry kMtu[] = {OEM_MIN("576"), OEM_MAX("1500"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kRetransmitMin[] = {OEM_MIN("2"), OEM_MAX("1024"), OEM_END_QUALIFIERS};
// Each range bounds its own property only. A TcpRetransmitMin of 1000 and a TcpRetransmitMax of 8
// both lie within their limits, so the order between the two is not expressed by these qualifiers.
constexpr QualifierEntry kRetransmitMax[] = {OEM_MIN("8"), OEM_MAX("1024"), OEM_END_QUALIFIERS};
// Shared by TcpMsl and ReassTtl.
constexpr QualifierEntry kUpTo200[] = {OEM_MIN("0"), OEM_MAX("200"), OEM_END_QUALIFIERS};
// The IP time-to-live field is eight bits wide, so 255 is its largest value; 0 is excluded.
constexpr QualifierEntry kTtl[] = {OEM_MIN("1"), OEM_MAX("255"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kSrttBase[] = {OEM_MIN("0"), OEM_MAX("256"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kSrttDefault[] = {OEM_MIN("6"), OEM_MAX("384"), OEM_END_QUALIFIERS};
// An 802.1Q tag has a 12-bit VLAN number, 0 to 4095, of which the first and the last are reserved.
constexpr QualifierEntry kVLanId[] = {OEM_MIN("1"), OEM_MAX("4094"), OEM_END_QUALIFIERS};
// The priority field of an 802.1Q tag has three bits, hence 0 to 7.
constexpr QualifierEntry kVLanPriority[] = {OEM_MIN("0"), OEM_MAX("7"), OEM_END_QUALIFIERS};
// The modular system's VLAN settings: "Read" (type 6, "1") first.
#define OEM_NIC_READ_ONE OEM_QUALIFIER("Read", CIM_TYPE_UINT32, "1")
constexpr QualifierEntry kReadFlag[] = {OEM_NIC_READ_ONE, OEM_END_QUALIFIERS};
// Repeats the range of kVLanId, as kReadVLanPriority repeats that of kVLanPriority; a changed
// limit has to be entered in both places.
constexpr QualifierEntry kReadVLanId[] = {OEM_NIC_READ_ONE, OEM_MIN("1"), OEM_MAX("4094"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kReadVLanPriority[] = {OEM_NIC_READ_ONE, OEM_MIN("0"), OEM_MAX("7"), OEM_END_QUALIFIERS};
#undef OEM_NIC_READ_ONE
// The dedicated port, 2, stands between the shared modes 0, 1 and 3, so a comparison such as
// "greater than 0" does not separate shared from dedicated.
constexpr QualifierEntry kMode[] = {
    OEM_VALUEMAP("0,1,2,3"),
    OEM_VALUES("Shared NIC,Shared NIC with Teaming-LOM2,KIV Dedicated NIC,Shared NIC with Teaming-All LOMs"),
    OEM_END_QUALIFIERS};
// The numbers and their order are those of the Linux bonding driver, from 0 for balance-rr to 6
// for balance-alb; reordering the names would break that match.
constexpr QualifierEntry kTeamingMode[] = {
    OEM_VALUEMAP("0,1,2,3,4,5,6"),
    OEM_VALUES("Balance-RR,Active-Backup,Balance XOR,Broadcast,802.3ad,Balance-TLB,Balance-ALB"),
    OEM_END_QUALIFIERS};
// Chooses how a link is watched: TeamingMiiMon holds a value for link status, TeamingArpInterval
// and TeamingArpTarget those for ARP.
constexpr QualifierEntry kPollMode[] = {OEM_VALUEMAP("0,1"), OEM_VALUES("Link Status,ARP"), OEM_END_QUALIFIERS};
// Neither this range nor kMiiMon includes 0; the ARP interval starts at 500, the link check at
// 100.
constexpr QualifierEntry kArpInterval[] = {OEM_MIN("500"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kArpTarget[] = {OEM_MAXLEN("255"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kLacp[] = {OEM_VALUEMAP("0,1"), OEM_VALUES("Slow,Fast"), OEM_END_QUALIFIERS};
// Shared by TeamingDownDelay and TeamingUpDelay; unlike the two monitoring intervals, a delay may
// be 0.
constexpr QualifierEntry kDelay[] = {OEM_MIN("0"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kMiiMon[] = {OEM_MIN("100"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
// 0 stands for no primary; 1 and 2 are their own names.
constexpr QualifierEntry kPrimary[] = {OEM_VALUEMAP("0,1,2"), OEM_VALUES("None,1,2"), OEM_END_QUALIFIERS};

// The rows both definitions share, in declaration order; the VLAN rows take
// their qualifiers as given.
#define OEM_NIC_COMMON_ROWS(vlanFlag, vlanId, vlanPriority)                 \
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),                     \
    OEM_PROPERTY("IPv4Enabled", CIM_TYPE_BOOLEAN, nullptr),                 \
    OEM_PROPERTY("IpAddress", CIM_TYPE_IPV4, nullptr),                      \
    OEM_PROPERTY("SubnetMask", CIM_TYPE_IPV4, nullptr),                     \
    OEM_PROPERTY("Gateway", CIM_TYPE_IPV4, nullptr),                        \
    OEM_PROPERTY("MacAddress", CIM_TYPE_STRING, kReadNoValue),              \
    OEM_PROPERTY("DhcpEnabled", CIM_TYPE_BOOLEAN, nullptr),                 \
    OEM_PROPERTY("Speed", CIM_TYPE_UINT8, kFlag01),                         \
    OEM_PROPERTY("Duplex", CIM_TYPE_UINT8, kFlag01),                        \
    OEM_PROPERTY("MTU", CIM_TYPE_UINT16, kMtu),                             \
    OEM_PROPERTY("AutoNegotiation", CIM_TYPE_BOOLEAN, nullptr),             \
    OEM_PROPERTY("TcpRetransmitMin", CIM_TYPE_UINT32, kRetransmitMin),      \
    OEM_PROPERTY("TcpRetransmitMax", CIM_TYPE_UINT32, kRetransmitMax),      \
    OEM_PROPERTY("TcpMsl", CIM_TYPE_UINT32, kUpTo200),                      \
    OEM_PROPERTY("IpTtl", CIM_TYPE_UINT32, kTtl),                           \
    OEM_PROPERTY("ReassTtl", CIM_TYPE_UINT32, kUpTo200),                    \
    OEM_PROPERTY("SrttBase", CIM_TYPE_UINT32, kSrttBase),                   \
    OEM_PROPERTY("SrttDefault", CIM_TYPE_UINT32, kSrttDefault),             \
    OEM_PROPERTY("IpSubnetsLocal", CIM_TYPE_BOOLEAN, nullptr),              \
    OEM_PROPERTY("VLanEnabled", CIM_TYPE_BOOLEAN, vlanFlag),                \
    OEM_PROPERTY("VLanId", CIM_TYPE_UINT16, vlanId),                        \
    OEM_PROPERTY("VLanPriority", CIM_TYPE_UINT8, vlanPriority),             \
    OEM_PROPERTY("Mode", CIM_TYPE_UINT8, kMode),                            \
    OEM_PROPERTY("TeamingMode", CIM_TYPE_UINT8, kTeamingMode),              \
    OEM_PROPERTY("TeamingPollMode", CIM_TYPE_UINT8, kPollMode),             \
    OEM_PROPERTY("TeamingArpInterval", CIM_TYPE_UINT32, kArpInterval),      \
    OEM_PROPERTY("TeamingArpTarget", CIM_TYPE_STRING, kArpTarget),          \
    OEM_PROPERTY("TeamingLacpRate", CIM_TYPE_UINT8, kLacp),                 \
    OEM_PROPERTY("TeamingDownDelay", CIM_TYPE_UINT32, kDelay),              \
    OEM_PROPERTY("TeamingUpDelay", CIM_TYPE_UINT32, kDelay),                \
    OEM_PROPERTY("TeamingMiiMon", CIM_TYPE_UINT32, kMiiMon),                \
    OEM_PROPERTY("TeamingPrimary", CIM_TYPE_UINT8, kPrimary)

}  // namespace

// The monolithic form: the VLAN rows can be written, and VLanEnabled needs no qualifier. The row
// macro ends without a comma, so the one after its closing parenthesis is required. The five rows
// from NicSelection on belong to this form alone; a property meant for both systems goes into the
// macro instead.
const ClassPropertyEntry oemNicClassProperties[] = {
    OEM_NIC_COMMON_ROWS(nullptr, kVLanId, kVLanPriority),
    OEM_PROPERTY("NicSelection", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("ActiveLOM", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("LOMLinkStatus", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("LOMLinkSpeed", CIM_TYPE_STRING, nullptr),
    OEM_PROPERTY("LOMLinkMode", CIM_TYPE_STRING, nullptr),
    OEM_END_PROPERTIES,
};

// The same rows with the read-only qualifier arrays passed in for the three VLAN properties. The
// macro is expanded here for the last time, which is why it is undefined only after this table.
const ClassPropertyEntry oemNicModularClassProperties[] = {
    OEM_NIC_COMMON_ROWS(kReadFlag, kReadVLanId, kReadVLanPriority),
    OEM_END_PROPERTIES,
};
#undef OEM_NIC_COMMON_ROWS

// The VLAN rows keep their setters because the monolithic system needs them; for the modular one
// the read-only mark is in the class definition, not here. The rows from NicSelection to
// LOMLinkMode have no counterpart in the modular class. They report state and have no setter, like
// MacAddress. A property added to the row macro needs one row here, which then serves both
// systems.
const ProviderPropertyEntry oemNicPropertyTable[] = {
    {"Enabled", NicIsEnabled, NicEnable},
    {"IPv4Enabled", IPv4IsEnabled, IPv4Enable},
    {"IpAddress", NicGetIpAddress, NicSetIpAddress},
    {"SubnetMask", NicGetSubnetMask, NicSetSubnetMask},
    {"Gateway", NicGetGatewayAddress, NicSetGatewayAddress},
    {"MacAddress", NicGetMacAddress, nullptr},
    {"DhcpEnabled", NicIsDhcpEnabled, NicEnableDhcp},
    {"Speed", NicGetSpeed, NicSetSpeed},
    {"Duplex", NicGetDuplex, NicSetDuplex},
    {"MTU", NicGetMtu, NicSetMtu},
    {"AutoNegotiation", NicGetAutoNeg, NicSetAutoNeg},
    {"TcpRetransmitMin", NicGetTcpRetransmitMin, NicSetTcpRetransmitMin},
    {"TcpRetransmitMax", NicGetTcpRetransmitMax, NicSetTcpRetransmitMax},
    {"TcpMsl", NicGetTcpMsl, NicSetTcpMsl},
    {"IpTtl", NicGetIpTtl, NicSetIpTtl},
    {"ReassTtl", NicGetIpReassTtl, NicSetIpReassTtl},
    {"SrttBase", NicGetTcpSrttBase, NicSetTcpSrttBase},
    {"SrttDefault", NicGetTcpSrttDefault, NicSetTcpSrttDefault},
    {"IpSubnetsLocal", NicGetIpLocalSubnets, NicSetIpLocalSubnets},
    {"VLanEnabled", NicVLanEnabled, NicVLanEnable},
    {"VLanId", NicGetVLanId, NicSetVLanId},
    {"VLanPriority", NicGetVLanPriority, NicSetVLanPriority},
    {"Mode", NicGetOperatingMode, NicSetOperatingMode},
    {"TeamingMode", NicGetTeamingMode, NicSetTeamingMode},
    {"TeamingPollMode", NicGetTeamingPollMode, NicSetTeamingPollMode},
    {"TeamingArpInterval", NicGetTeamingArpInterval, NicSetTeamingArpInterval},
    {"TeamingArpTarget", NicGetTeamingArpIpTarget, NicSetTeamingArpIpTarget},
    {"TeamingLacpRate", NicGetTeamingLacpRate, NicSetTeamingLacpRate},
    {"TeamingDownDelay", NicGetTeamingDownDelay, NicSetTeamingDownDelay},
    {"TeamingUpDelay", NicGetTeamingUpDelay, NicSetTeamingUpDelay},
    {"TeamingMiiMon", NicGetTeamingMiiMon, NicSetTeamingMiiMon},
    {"TeamingPrimary", NicGetTeamingPrimary, NicSetTeamingPrimary},
    {"NicSelection", NicGetNicSelection, nullptr},
    {"ActiveLOM", NicGetActiveLOM, nullptr},
    {"LOMLinkStatus", NicGetLOMLinkStatus, nullptr},
    {"LOMLinkSpeed", NicGetLOMLinkSpeed, nullptr},
    {"LOMLinkMode", NicGetLOMLinkMode, nullptr},
    {nullptr},
};
