// OEM_QARN_LDAP, OEM_QARN_LDAP_ROLE and OEM_QARN_SmartCard: generic LDAP
// logins, its role groups 1 to 5 (keyed by their index) and smart-card
// logons. The bind password is write only: no display reads it.
#include "ldap.h"
#include "oem_rows.h"

namespace {

// Used in two classes: for ServerName and SearchFilter of the login settings and for the DN of a
// role group.
constexpr QualifierEntry kLongText[] = {OEM_MAXLEN("1024"), OEM_END_QUALIFIERS};
constexpr QualifierEntry kText[] = {OEM_MAXLEN("254"), OEM_END_QUALIFIERS};
// The same length as kText, with the write-only mark that sets BindPassword apart from the other
// texts.
constexpr QualifierEntry kPassword[] = {OEM_MAXLEN("254"), OEM_WRITE, OEM_END_QUALIFIERS};
constexpr QualifierEntry kPort[] = {OEM_MIN("1"), OEM_MAX("65535"), OEM_END_QUALIFIERS};
// The role groups count from 1 to 5; the index is the key and cannot be written.
constexpr QualifierEntry kRoleGroupId[] = {OEM_READ, OEM_KEY, OEM_MIN("1"), OEM_MAX("5"), OEM_END_QUALIFIERS};
// Every value from 0 to 511 is in range; 511 has its nine low bits set, and 512 is the first value
// refused by this bound.
constexpr QualifierEntry kRolePrivilege[] = {OEM_MAX("511"), OEM_MIN("0"), OEM_END_QUALIFIERS};
// Three states, so SCLEnabled is a uint8 despite its name. Both 1 and 2 mean enabled; a test for 1
// alone misses the second.
constexpr QualifierEntry kLogon[] = {OEM_VALUEMAP("0,1,2"),
                                     OEM_VALUES("SCL Disabled, SCL Enabled, SCL Enabled with korvex"),
                                     OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemLDAPClassProperties[] = {
    OEM_PROPERTY("Enabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("ServerName", CIM_TYPE_STRING, kLongText),
    OEM_PROPERTY("Port", CIM_TYPE_UINT16, kPort),
    OEM_PROPERTY("BaseDN", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("UserAttribute", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("GroupAttribute", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("GroupAttrIsDN", CIM_TYPE_BOOLEAN, nullptr),
    OEM_PROPERTY("BindDN", CIM_TYPE_STRING, kText),
    OEM_PROPERTY("BindPassword", CIM_TYPE_STRING, kPassword),
    OEM_PROPERTY("SearchFilter", CIM_TYPE_STRING, kLongText),
    OEM_PROPERTY("CertValidationEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

// BindPassword keeps its row with a null getter so that it can still be set. Code that walks this
// table must expect a null in the getter column, not just in the setter column.
const ProviderPropertyEntry oemLDAPPropertyTable[] = {
    {"Enabled", LDAPEnabled, LDAPEnable},
    {"ServerName", LDAPGetServerName, LDAPSetServerName},
    {"Port", LDAPGetPort, LDAPSetPort},
    {"BaseDN", LDAPGetBaseDN, LDAPSetBaseDN},
    {"UserAttribute", LDAPGetUserAttribute, LDAPSetUserAttribute},
    {"GroupAttribute", LDAPGetGroupAttribute, LDAPSetGroupAttribute},
    {"GroupAttrIsDN", LDAPGetGroupAttrIsDN, LDAPSetGroupAttrIsDN},
    {"BindDN", LDAPGetBindDN, LDAPSetBindDN},
    {"BindPassword", nullptr, LDAPSetBindPassword},
    {"SearchFilter", LDAPGetFilter, LDAPSetFilter},
    {"CertValidationEnabled", LDAPGetCertValidationEnabled, LDAPSetCertValidationEnable},
    {nullptr},
};

const ClassPropertyEntry oemLDAPRoleClassProperties[] = {
    OEM_PROPERTY("LDAPRoleGroupId", CIM_TYPE_UINT8, kRoleGroupId),
    OEM_PROPERTY("LDAPRoleGroupDN", CIM_TYPE_STRING, kLongText),
    OEM_PROPERTY("LDAPRoleGroupPrivilege", CIM_TYPE_UINT32, kRolePrivilege),
    OEM_END_PROPERTIES,
};

// Unlike the login settings above, a role group is one of several, so its accessors go into the
// fourth and fifth columns.
const ProviderPropertyEntry oemLDAPRoleGroupPropertyTable[] = {
    {"LDAPRoleGroupId", nullptr, nullptr, LDAPGetRoleGroupID, nullptr},
    {"LDAPRoleGroupDN", nullptr, nullptr, LDAPGetRoleGroupDN, LDAPSetRoleGroupDN},
    {"LDAPRoleGroupPrivilege", nullptr, nullptr, LDAPGetRoleGroupPrivilege, LDAPSetRoleGroupPrivilege},
    {nullptr},
};

const ClassPropertyEntry oemSmartCardClassProperties[] = {
    OEM_PROPERTY("SCLEnabled", CIM_TYPE_UINT8, kLogon),
    OEM_PROPERTY("CRLEnabled", CIM_TYPE_BOOLEAN, nullptr),
    OEM_END_PROPERTIES,
};

// Smart-card logon is a single set of settings, hence the plain getter and setter columns.
const ProviderPropertyEntry oemSmartCardPropertyTable[] = {
    {"SCLEnabled", SCLEnabled, SCLEnable},
    {"CRLEnabled", CRLEnabled, CRLEnable},
    {nullptr},
};
