// OEM_QARN_UserDomain: the user domains 1 to 40.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
// Ties the property table, the key UserDomainId and the limit 40 into one record that the macros
// turn into the MeUd functions.
const ProviderPropertyEntry* Table() { return oemUdPropertyTable; }
}  // namespace

const MeKeyedMember meUdMember = {"userdomain", "UserDomainId", 40,
    "DEBUG: %s [%d]: Invalid RoleGroupID specifiedin Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MeUd, meUdMember)
ME_KEYED_DEFINE_WRITERS(MeUd, meUdMember)
