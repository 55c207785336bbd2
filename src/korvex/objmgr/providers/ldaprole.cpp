// OEM_QARN_LDAP_ROLE: the LDAP role groups 1 to 5; every value is valid to its validator.
#include "keyed.h"
#include "oem_catalogue.h"
#include "validators.h"

namespace {
const ProviderPropertyEntry* Table() { return oemLDAPRoleGroupPropertyTable; }
}  // namespace

const MeKeyedMember meLdapRoleMember = {"ldaprole", "LDAPRoleGroupId", 5,
    "DEBUG: %s [%d]: Invalid LDAP RoleGroupID specifiedin Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MeLDAPRoleGroup, meLdapRoleMember)
ME_KEYED_DEFINE_WRITERS(MeLDAPRoleGroup, meLdapRoleMember)

// Every value of a role group is valid.
CIM_STATUS MeLdapRolePropValidate(ProviderRecord*, const char*, const char*, const char*,
                                  const ProviderPropertyEntry*)
{
    return CIM_OK;
}
