// OEM_QARN_User: the Kiv's users 1 to 16, keyed by UserID. The password is
// write only: no display reads it.
#include "oem_rows.h"
#include "user.h"

namespace {

// The key property: it selects one of the 16 users, and its provider row has no setter.
constexpr QualifierEntry kUserId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("16"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kName[] = {OEM_MAXLEN("16"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kPassword[] = {OEM_MAXLEN("20"), OEM_WRITE, OEM_END_QUALIFIERS};
// The two lists pair up by position: 2 is User, 3 Operator, 4 Admin and 15 None. An entry added to
// one needs its partner at the same place in the other.
constexpr QualifierEntry kPrivilege[] = {OEM_VALUEMAP("2,3,4,15"), OEM_VALUES("User,Operator,Admin,None"),
                                         OEM_END_QUALIFIERS};

}  // namespace

// LanPrivilege and SerialPrivilege share one value map; KivPrivilege is a 32-bit number without
// one.
const ClassPropertyEntry oemUserClassProperties[] = {
    OEM_PROPERTY("UserID", CIM_TYPE_UINT8, kUserId),
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("UserName", CIM_TYPE_STRING, kName),
    OEM_PROPERTY("Password", CIM_TYPE_STRING, kPassword),
    OEM_PROPERTY("KivPrivilege", CIM_TYPE_UINT32, nullptr),
    OEM_PROPERTY("LanPrivilege", CIM_TYPE_UINT8, kPrivilege),
    OEM_PROPERTY("SerialPrivilege", CIM_TYPE_UINT8, kPrivilege),
    OEM_PROPERTY("SOLEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

// Functions sit in the fourth and fifth fields here, with the second and third null, whereas the
// SSH table fills the second and third. New rows must keep to these positions.
const ProviderPropertyEntry meUserPropertyTable[] = {
    {"UserID", nullptr, nullptr, UserGetUserID, nullptr},
    {"Enabled", nullptr, nullptr, UserEnabled, UserEnable},
    {"UserName", nullptr, nullptr, UserGetName, UserSetName},
    {"Password", nullptr, nullptr, nullptr, UserSetPassword},
    {"KivPrivilege", nullptr, nullptr, UserGetKivPrivilege, UserSetKivPrivilege},
    {"LanPrivilege", nullptr, nullptr, UserGetLanPrivilege, UserSetLanPrivilege},
    {"SerialPrivilege", nullptr, nullptr, UserGetSerialPrivilege, UserSetSerialPrivilege},
    {"SOLEnabled", nullptr, nullptr, UserSolEnabled, UserSolEnable},
    {nullptr},
};
