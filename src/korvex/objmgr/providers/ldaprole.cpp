// OEM_QARN_LDAP_ROLE: the LDAP role groups 1 to 5; every value is valid to its validator.
#include "keyed.h"
#include "oem_catalogue.h"
#include "validators.h"

namespace {
const ProviderPropertyEntry* Table() { return oemLDAPRoleGroupPropertyTable; }
}  // namespace

const MeKeyedMember meLdapRoleMember = {"ldaprole", "LDAPRoleGroupId", 5,
                          "DEBUG: %s [%d]: Invalid LDAP RoleGroupID specifiedin Object Path: %s\n", Table};

CIM_STATUS MeLDAPRoleGroupGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                         char* out)
{
    return MeKeyedGetProperty(meLdapRoleMember, record, path, propertyName, size, out);
}

CIM_STATUS MeLDAPRoleGroupGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    return MeKeyedGetInstance(meLdapRoleMember, record, path, filter, instance);
}

CIM_STATUS MeLDAPRoleGroupSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    return MeKeyedSetProperty(meLdapRoleMember, record, path, propertyName, value);
}

CIM_STATUS MeLDAPRoleGroupModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    return MeKeyedModifyInstance(meLdapRoleMember.table(), record, path, list, AUTH_WRITE);
}

// Every value of a role group is valid.
CIM_STATUS MeLdapRolePropValidate(ProviderRecord*, const char*, const char*, const char*,
                                  const ProviderPropertyEntry*)
{
    return CIM_OK;
}
