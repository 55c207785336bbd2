// OEM_QARN_SSAD and OEM_QARN_UserDomain: the directory's standard-schema
// role groups 1 to 5 and the user domains 1 to 40, keyed by their index.
#include "ad.h"
#include "oem_rows.h"

namespace {

// Declares two indexed classes, each with its own class table and accessor table, which share one
// length limit for their texts. Accessors sit in the fourth and fifth row members and belong to a
// property by its name; the two ids have no setter.
constexpr QualifierEntry kRoleGroupId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("5"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kUserDomainId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("40"), OEM_END_QUALIFIERS};
// Three properties use this limit, the role group's name and domain and the user domain's name, so
// a change reaches both classes.
constexpr QualifierEntry kText[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSsadClassProperties[] = {
    OEM_PROPERTY("RoleGroupId", CIM_TYPE_UINT8, kRoleGroupId),
    OEM_PROPERTY("RoleGroupName", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("RoleGroupDomain", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("RoleGroupPrivilge", CIM_TYPE_UINT32, nullptr),
    OEM_END_PROPERTIES,
};

// RoleGroupPrivilge must keep the same spelling here and in the class table, since the name is
// what joins the two rows.
const ProviderPropertyEntry oemSsadPropertyTable[] = {
    {"RoleGroupId", nullptr, nullptr, SsadGetRoleGroupID, nullptr},
    {"RoleGroupName", nullptr, nullptr, SsadGetRoleGroupName, SsadSetRoleGroupName},
    {"RoleGroupDomain", nullptr, nullptr, SsadGetRoleGroupDomain, SsadSetRoleGroupDomain},
    {"RoleGroupPrivilge", nullptr, nullptr, SsadGetRoleGroupPrivilege, SsadSetRoleGroupPrivilege},
    {nullptr},
};

const ClassPropertyEntry oemUdClassProperties[] = {
    OEM_PROPERTY("UserDomainId", CIM_TYPE_UINT8, kUserDomainId),
    OEM_PROPERTY("UserDomainName", CIM_TYPE_STRING, kText),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemUdPropertyTable[] = {
    {"UserDomainId", nullptr, nullptr, UdGetDomainID, nullptr},
    {"UserDomainName", nullptr, nullptr, UdGetDomainName, UdSetDomainName},
    {nullptr},
};
