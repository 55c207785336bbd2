// OEM_QARN_SSAD: the standard-schema role groups 1 to 5.
#include "keyed.h"
#include "oem_catalogue.h"

namespace {
// Ties the property table, the key RoleGroupId and the limit 5 into one record, from which the
// macros define the MeSsad functions.
const ProviderPropertyEntry* Table() { return oemSsadPropertyTable; }
}  // namespace

const MeKeyedMember meSsadMember = {"ssad", "RoleGroupId", 5,
    "DEBUG: %s [%d]: Invalid RoleGroupID specifiedin Object Path: %s\n", Table};

ME_KEYED_DEFINE_READERS(MeSsad, meSsadMember)
ME_KEYED_DEFINE_WRITERS(MeSsad, meSsadMember)
