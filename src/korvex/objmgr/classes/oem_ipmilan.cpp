// OEM_QARN_IPMILan: IPMI over LAN. The channel key has no provider row: the
// class's own GetProperty and SetProperty answer for it. getconfig shows it
// and getconfig -f saves it, so that a saved configuration loads back whole.
#include "ipmilan.h"
#include "oem_rows.h"

namespace {

constexpr QualifierEntry kPrivilege[] = {OEM_VALUEMAP("2,3,4"), OEM_VALUES("User,Operator,Admin"),
                                         OEM_END_QUALIFIERS};
constexpr QualifierEntry kCommunity[] = {OEM_MAXLEN("18"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kEncryptionKey[] = {OEM_MAXLEN("40"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemIpmiLanClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("MinPrivilege", CIM_TYPE_UINT8, kPrivilege),
    OEM_PROPERTY("PetCommunityName", CIM_TYPE_STRING, kCommunity),
    OEM_PROPERTY("AlertsEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("EncryptionKey", CIM_TYPE_STRING, kEncryptionKey),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemIpmiLanPropertyTable[] = {
    {"Enabled", IpmiLanEnabled, IpmiLanEnable},
    {"MinPrivilege", IpmiLanGetPrivilege, IpmiLanSetPrivilege},
    {"PetCommunityName", IpmiLanGetPetCommunityName, IpmiLanSetPetCommunityName},
    {"AlertsEnabled", IpmiLanAlertsEnabled, IpmiLanAlertsEnable},
    {nullptr},
};
